// The run history at the size of a long-watched seed: 1,000 runs of 1,000
// suggestions each (100 lookups of 10), 1,000,000 observations. Measures
// comparing two runs and listing the runs (each with opening the file, as
// quenbrook-cli does), the file's bytes per observation, and what recording
// adds to the CPU time of a harvest's answers.
#include "bench/BenchMain.h"
#include "data/GenericTableData.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"
#include "history/HistoryRecorder.h"
#include "insight/RunChanges.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {
constexpr int kRuns = 1000;
constexpr int kLookupsPerRun = 100;
constexpr int kSuggestionsPerLookup = 10;

const SRunDescription kRun{QStringLiteral("red shoes"), QStringLiteral("en:English"), QStringLiteral("US"),
                           QStringLiteral("Google,Bing"), QStringLiteral("a-z"), QString()};

// Lookup l of run r: ten suggestions that drift a little from run to run, so runs differ.
QStringList Answer(int run, int lookup)
{
    QStringList items;
    for (int i = 0; i < kSuggestionsPerLookup; ++i)
        items.append(QStringLiteral("red shoes %1 %2").arg(lookup).arg((i + run / 7 + (i * run) % 3) % 14));
    return items;
}

QString HistoryPath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("history.sqlite"));
}

// Built once for the whole program.
const QString& BigHistory()
{
    static const QString path = [] {
        const QString p = HistoryPath();
        CHistoryRecorder recorder(p);
        for (int r = 0; r < kRuns; ++r) {
            recorder.RunStarted(kRun);
            for (int l = 0; l < kLookupsPerRun; ++l)
                recorder.LookupDone(l % 2 ? QStringLiteral("Bing") : QStringLiteral("Google"),
                                    QStringLiteral("red shoes %1").arg(l), ELookupOutcome::kAnswered, Answer(r, l));
            recorder.RunEnded(ERunStatus::kDone);
        }
        recorder.Flush();
        return p;
    }();
    return path;
}

void BM_DiffOfTwoRuns(benchmark::State& state)
{
    const QString& path = BigHistory();
    std::size_t changes = 0;
    for (auto _ : state) {
        CHistoryDatabase db;
        if (!db.Open(path)) {
            state.SkipWithError("no history");
            return;
        }
        const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db, kRun.seed);
        changes = ChangesBetween(db, runs[1].id, runs[0].id).size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_DiffOfTwoRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryOfAllRuns(benchmark::State& state)
{
    const QString& path = BigHistory();
    for (auto _ : state) {
        CHistoryDatabase db;
        if (!db.Open(path)) {
            state.SkipWithError("no history");
            return;
        }
        benchmark::DoNotOptimize(HistoryReader::ListRuns(db).size());
    }
    CHistoryDatabase db;
    db.Open(path);
    CStatement count(db.Handle(), "SELECT count(*) FROM observations");
    const double observations = count.Step() ? double(count.Int(0)) : 0;
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    state.counters["observations"] = observations;
    state.counters["bytes_per_observation"] = double(QFileInfo(path).size()) / std::max(observations, 1.0);
}
BENCHMARK(BM_HistoryOfAllRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

class CNoLookups : public ILookupStarter {
public:
    bool StartLookup(const QString&, const QString&, const QString&, int, const QString&) override { return true; }
    int LookupsInProgress() const override { return 0; }
};

QString BingAnswer(const QStringList& items)
{
    QString a = QStringLiteral("<SearchSuggestion><Section>");
    for (const QString& i : items)
        a += QStringLiteral("<Item><Text>") + i + QStringLiteral("</Text></Item>");
    return a + QStringLiteral("</Section></SearchSuggestion>");
}

// One run's answers through the engine (reading, merging, walking), with the
// history recording them or not; process CPU time, the recording thread's included.
void BM_HarvestAnswers(benchmark::State& state)
{
    const bool recording = state.range(0) != 0;
    QTemporaryDir dir;
    std::unique_ptr<CHistoryRecorder> recorder;
    if (recording)
        recorder = std::make_unique<CHistoryRecorder>(dir.filePath(QStringLiteral("history.sqlite")));
    WriteSetting(Settings::kSources, QStringLiteral("Bing"));
    std::vector<QString> answers;
    for (int l = 0; l < kLookupsPerRun; ++l)
        answers.push_back(BingAnswer(Answer(0, l)));
    int run = 0;
    for (auto _ : state) {
        CNoLookups starter;
        CGenericTableData table;
        CHarvestEngine engine(starter, table);
        engine.SetRecorder(recorder.get());
        engine.SetSeedText(QStringLiteral("red shoes"));
        engine.SetOptions(SHarvestOptions::FromSettings());
        engine.StartAnalysis();
        for (const QString& answer : answers)
            engine.OnLookupReply(QStringLiteral("red shoes"), QStringLiteral("BING"), answer, QString(), true,
                                 SLookupReply{200, {}, QString()});
        engine.StopLookups();
        engine.OnTimerTick(0, {});
        if (recorder)
            recorder->Flush();
        ++run;
    }
    state.counters["runs"] = run;
}
BENCHMARK(BM_HarvestAnswers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

int main(int argc, char** argv)
{
    CBenchHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
