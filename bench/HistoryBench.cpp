// The run history at the size of a long-watched seed (bench/BigHistory.h). Measures
// comparing two runs and listing the runs (each with opening the file, as
// quenbrook-cli does), the file's bytes per observation, and what recording
// adds to the CPU time of a harvest's answers.
#include "bench/BenchMain.h"
#include "bench/BigHistory.h"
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
using namespace BigHistory;

void BM_DiffOfTwoRuns(benchmark::State& state)
{
    const QString& path = BigHistory::Path();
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
    const QString& path = BigHistory::Path();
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
