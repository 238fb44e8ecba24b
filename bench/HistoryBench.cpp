// The run history at the size of a long-watched seed (bench/BigHistory.h). Measures
// comparing two runs and listing the runs (each with opening the file, as
// quenbrook-cli does), the file's bytes per observation, and what recording
// adds to the CPU time of a harvest's answers and beside the big history.
#include "bench/BenchMain.h"
#include "bench/BigHistory.h"
#include "data/GenericTableData.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"
#include "history/HistoryRecorder.h"
#include "insight/RunChanges.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {
using namespace BigHistory;

// The history at path opened and the runs of the big history's seed, newest first; false
// (the benchmark skipped) when it cannot be opened.
bool OpenWithRuns(benchmark::State& state, const QString& path, CHistoryDatabase& db, std::vector<SRunRecord>& runs)
{
    if (!db.Open(path)) {
        state.SkipWithError("no history");
        return false;
    }
    runs = HistoryReader::ListRuns(db, kRun.seed);
    return true;
}

void BM_DiffOfTwoRuns(benchmark::State& state)
{
    const QString& path = BigHistory::Path();   // built before the timing
    std::size_t changes = 0;
    for (auto _ : state) {
        CHistoryDatabase db;
        std::vector<SRunRecord> runs;
        if (!OpenWithRuns(state, path, db, runs))
            return;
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

// A reader's open of the big history while it is being recorded (its note says "open", not
// "closed"): every page is read before anything is listed. Without the check the open is the
// header only, as BM_HistoryOfAllRuns shows.
void BM_CheckedOpenOfTheBigHistory(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("history.sqlite"));
    if (!QFileInfo::exists(copy) && !QFile::copy(BigHistory::Path(), copy)) {
        state.SkipWithError("no copy of the history");
        return;
    }
    bool checked = false;
    for (auto _ : state) {
        CHistoryDatabase db;
        if (!db.Open(copy)) {
            state.SkipWithError("no history");
            return;
        }
        checked = db.CheckedWholeFile();
    }
    state.counters["checked_whole_file"] = checked ? 1 : 0;
    state.counters["megabytes"] = double(QFileInfo(copy).size()) / 1e6;
}
BENCHMARK(BM_CheckedOpenOfTheBigHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A keyword's positions over all the runs of its seed (the History tab's timeline, read on a worker).
void BM_TimelineOfAKeyword(benchmark::State& state)
{
    const QString& path = BigHistory::Path();
    std::size_t points = 0;
    for (auto _ : state) {
        CHistoryDatabase db;
        std::vector<SRunRecord> runs;
        if (!OpenWithRuns(state, path, db, runs))
            return;
        points = HistoryReader::ReadTimeline(db, runs[0].id, Answer(0, 50).first()).size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_TimelineOfAKeyword)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// What recording one run of 1,000 observations costs beside the big history, as
// quenbrook-cli records it: the file opened, the run written, its NEW and LOST
// worked out against the run before it, the file closed. Process CPU time; a
// harvest of that size takes some 60 ms, and recording should add at most 5% to it.
void BM_RecordRunBesideBigHistory(benchmark::State& state)
{
    const QString& path = BigHistory::Path();
    // A seed of its own, so the runs of the big history stay as the other benchmarks read them.
    SRunDescription run = kRun;
    run.seed = QStringLiteral("blue shoes");
    int r = 0;
    std::chrono::nanoseconds recorderCpu{0};
    for (auto _ : state) {
        CHistoryRecorder recorder(path, CHistoryRecorder::ProblemFn(), CountRunChanges);
        RecordRun(recorder, run, r);
        recorder.Close();
        recorderCpu += recorder.ThreadCpuTime();
        ++r;
    }
    // The recording thread's own part, without the answers this loop makes up.
    state.counters["recorder_ms_per_run"] = std::chrono::duration<double, std::milli>(recorderCpu).count() / std::max(r, 1);
}
BENCHMARK(BM_RecordRunBesideBigHistory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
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
