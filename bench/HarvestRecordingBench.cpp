// What recording the run history costs a real harvest: seeds harvested from four
// sources of the offline suggestion service (quenbrook-suggestd on 127.0.0.1, real
// HTTP lookups through the scheduler, the engine and the table as quenbrook-cli
// runs them), with the history recorded and without. The time is the process's
// CPU time (every thread: the HTTP jobs' and the recorder's included); the
// service runs in a process of its own and is not counted.
//
// The machine's load moves the whole process's figures by several percent from run to
// run, more than recording costs. Two counters read the cost where it is spent instead:
// recorder_ms_per_run is the recording thread's own CPU time per harvest (opening,
// writing, NEW/LOST, closing), and recorder_pct is that time against the rest of the
// process's in the same harvests. Interleave the arms, repeat them and read the medians:
//   build/bench/harvest_recording_bench --benchmark_repetitions=15
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line; --benchmark_filter='recording:[01]/delay:0' keeps the quenbrook-cli
// arm and the one without history).
#include "bench/BenchMain.h"
#include "bench/BigHistory.h"
#include "bench/OfflineService.h"
#include "data/GenericTableData.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"
#include "history/HistoryRecorder.h"
#include "http/LookupScheduler.h"
#include "insight/RunChanges.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>

#include <time.h>

namespace {
// Seeds of the service's phrase list, each a harvest of some hundred lookups per source.
const QStringList kSeeds = {QStringLiteral("red"),   QStringLiteral("garden"),  QStringLiteral("yoga"),
                            QStringLiteral("water"), QStringLiteral("winter"),  QStringLiteral("tea"),
                            QStringLiteral("phone"), QStringLiteral("running")};
constexpr int kTickMs = 50;

std::chrono::nanoseconds ProcessCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// One harvest of seed as quenbrook-cli runs it: the timer applies the stop rule and
// starts the deferred lookups until the run is idle. Its lookups and their failures.
std::pair<int, int> Harvest(const QString& seed, IRunRecorder* recorder)
{
    CGenericTableData table;
    CLookupScheduler scheduler;
    CHarvestEngine engine(scheduler, table);
    scheduler.SetRequestHeaders([&engine](const QString& tag) { return engine.RequestHeaders(tag); });
    scheduler.SetHooks(&engine);
    engine.SetSeedText(seed);
    engine.SetWaitThroughPauses(false);
    engine.SetOptions(SHarvestOptions::FromSettings());
    engine.SetRecorder(recorder);
    if (!engine.StartAnalysis())
        return {0, 0};
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const CHarvestEngine::STickResult result
            = engine.OnTimerTick(table.GetRowCount(), [&](QStringList& pending, const QString& acceptType) {
                  return int(scheduler.ScheduleNextLookup(pending, acceptType));
              });
        if (!result.busy)
            loop.quit();
        else if (result.postStop)
            QTimer::singleShot(0, &loop, [&engine] { engine.StopLookups(); });
    });
    tick.start(kTickMs);
    loop.exec();
    scheduler.Drain();
    const SRunProgress progress = engine.RunProgress();
    return {progress.Done(), progress.Failed()};
}

void BM_HarvestOfSeeds(benchmark::State& state)
{
    // 0: no history; 1: opened for each harvest, as quenbrook-cli does; 2: opened once for
    // all of them, as the window does; 3: as 1, in a history that already holds 1,000,000
    // observations (opening, closing and NEW/LOST must not grow with it).
    const int recording = int(state.range(0));
    COfflineService service(int(state.range(1)));
    if (service.Port() == 0) {
        state.SkipWithError("quenbrook-suggestd did not start");
        return;
    }
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(service.Port());
    for (const auto& setting : {Settings::kBingSuggestHost, Settings::kDuckDuckGoSuggestHost,
                                Settings::kAmazonSuggestHost, Settings::kWikipediaSuggestHost})
        WriteSetting(setting, host);
    WriteSetting(Settings::kSources, QStringLiteral("Bing,DuckDuckGo,Amazon,Wikipedia"));
    // One history for every repetition: from the second on, each run has one before it to compare with.
    static QTemporaryDir dir;
    int lookups = 0, failed = 0;
    // Each run's NEW and LOST counts are worked out on the recorder's thread, as the program does.
    const QString path = recording == 3 ? BigHistory::Path() : dir.filePath(QStringLiteral("history.sqlite"));
    const auto open
        = [&] { return std::make_unique<CHistoryRecorder>(path, CHistoryRecorder::ProblemFn(), CountRunChanges); };
    // The window's recorder is open before the harvests, as it is from the window's start.
    std::unique_ptr<CHistoryRecorder> window;
    if (recording == 2) {
        window = open();
        window->Flush();
    }
    std::chrono::nanoseconds recorderCpu{0};
    std::chrono::nanoseconds processCpu{0};
    for (auto _ : state) {
        const std::chrono::nanoseconds processStart = ProcessCpuTime();
        const std::chrono::nanoseconds windowStart = window ? window->ThreadCpuTime() : std::chrono::nanoseconds(0);
        lookups = failed = 0;
        for (const QString& seed : kSeeds) {
            std::unique_ptr<CHistoryRecorder> cli;
            if (recording == 1 || recording == 3)
                cli = open();
            CHistoryRecorder* recorder = cli ? cli.get() : window.get();
            const auto [done, failures] = Harvest(seed, recorder);
            if (cli) {
                cli->Close();
                recorderCpu += cli->ThreadCpuTime();
            } else if (window) {
                window->Flush();
            }
            lookups += done;
            failed += failures;
        }
        if (window)
            recorderCpu += window->ThreadCpuTime() - windowStart;
        processCpu += ProcessCpuTime() - processStart;
    }
    const double runs = double(state.iterations()) * double(kSeeds.size());
    state.counters["recorder_ms_per_run"] = std::chrono::duration<double, std::milli>(recorderCpu).count() / runs;
    const auto rest = processCpu - recorderCpu;
    state.counters["recorder_pct"] = rest.count() > 0 ? 100.0 * double(recorderCpu.count()) / double(rest.count()) : 0.0;
    state.counters["lookups"] = lookups;
    state.counters["failed"] = failed;
}
}

// A service that answers at once shows what recording costs a harvest's own work; one that
// takes a while per answer, as the real ones do, spreads a run over many of the recorder's batches.
BENCHMARK(BM_HarvestOfSeeds)
    ->ArgNames({"recording", "delay"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({0, 40})
    ->Args({1, 40})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    const CBenchHome home;
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
