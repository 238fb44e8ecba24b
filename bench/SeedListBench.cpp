// A list of 1,000 seeds harvested as one run from the offline suggestion service,
// which answers at once: what a seed costs beyond its lookups (ending it, its run
// in the history, saving the list for a resume, starting the next), whether the
// resident memory stays flat over the list, and that no keyword gets two rows.
#include "bench/BenchMain.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"
#include "history/HistoryRecorder.h"
#include "http/LookupScheduler.h"
#include "tools/SuggestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// Harvests the whole seed list through the real engine, scheduler and history recorder against a
// local suggestion server. A timer on the event loop lets the engine hand its pending lookups to
// the scheduler; the answers come back through CTimedHooks, which passes them to the engine and
// times those that move the list to another seed. Once a tick finds the engine idle the loop ends,
// the rows and seed summaries are checked, and the figures go out as counters.
constexpr int kSeeds = 1000;

// Takes the second number of statm, the resident pages, times the page size in KB: 25,000 pages of
// 4,096 bytes give 100,000. The result is 0 when the file can't be opened or parsed.
qint64 ResidentKb()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return qint64(resident) * (sysconf(_SC_PAGESIZE) / 1024);
}

// Times the handling of each answer; an answer after which the next seed runs is
// the end of a seed, and its handling is what the seed costs beyond its lookups.
class CTimedHooks : public ILookupHooks {
public:
    explicit CTimedHooks(CHarvestEngine& engine) : m_engine(engine) { }
    // Passes the answer on with an empty reply, so that answers arriving by either method are
    // timed in one place.
    bool OnLookupResult(const QString& p1, const QString& p2, const QString& content, const QString& detail,
                        bool success) override
    {
        return OnLookupReply(p1, p2, content, detail, success, SLookupReply());
    }
    bool OnLookupReply(const QString& p1, const QString& p2, const QString& content, const QString& detail,
                       bool success, const SLookupReply& reply) override
    {
        // Read before the engine sees the answer, because handling it may already start the next
        // seed.
        const int seed = m_engine.SeedListProgress().seed;
        QElapsedTimer timer;
        timer.start();
        const bool handled = m_engine.OnLookupReply(p1, p2, content, detail, success, reply);
        if (m_engine.SeedListProgress().seed != seed) {
            // The clock is read before the memory is sampled, so reading /proc does not count as
            // part of the step.
            const qint64 ns = timer.nsecsElapsed();
            worstNs = std::max(worstNs, ns);
            sumNs += ns;
            ++seedSteps;
            // With 1,000 seeds the baseline is taken on reaching seed 100, which keeps the memory
            // of warming up out of the growth figure.
            if (m_engine.SeedListProgress().seed == kSeeds / 10)
                residentAtTenthKb = ResidentKb();
        }
        return handled;
    }
    void OnLookupStatus(const QString& p1, const QString& p2, const QString& text) override
    {
        m_engine.OnLookupStatus(p1, p2, text);
    }
    qint64 worstNs = 0;
    qint64 sumNs = 0;
    int seedSteps = 0;
    qint64 residentAtTenthKb = 0;

private:
    CHarvestEngine& m_engine;
};

void BM_ThousandSeedsOneList(benchmark::State& state)
{
    // "kw1" is completed by "kw1", "kw10", "kw100", ...: the seeds find each other's
    // keywords, which must each stay one row.
    QStringList seeds;
    for (int i = 1; i <= kSeeds; ++i)
        seeds.append(QStringLiteral("kw%1").arg(i));
    CSuggestServer::SOptions options;
    // The seeds are also the keywords the server completes from.
    CSuggestServer server(seeds, options);
    QString problem;
    if (!server.Start(problem)) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    // Sends the Bing lookups to the local server; "bing" is then the only source the run is given.
    WriteSetting(Settings::kBingSuggestHost, QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    SHarvestOptions sources;
    sources.ParseSources(QStringLiteral("bing"), problem);

    for (auto _ : state) {
        // Declared first and so destroyed last: the history database in this folder is closed
        // before the folder is removed.
        QTemporaryDir dir;
        CGenericTableData table;
        CLookupScheduler scheduler;
        CHarvestEngine engine(scheduler, table);
        CTimedHooks hooks(engine);
        // The engine needs the scheduler and the hooks need the engine, so the scheduler can be
        // given its hooks only after all three exist.
        scheduler.SetHooks(&hooks);
        scheduler.SetRequestHeaders([&engine](const QString& tag) { return engine.RequestHeaders(tag); });
        CHistoryRecorder history(dir.filePath(QStringLiteral("history.sqlite")));
        engine.SetRecorder(&history);
        engine.SetOptions(sources);

        QEventLoop loop;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto result = engine.OnTimerTick(table.GetRowCount(), [&](QStringList& pending, const QString& accept) {
                return int(scheduler.ScheduleNextLookup(pending, accept));
            });
            // The end is noticed only at a tick, so wall_ms can include up to about 20 ms of
            // waiting.
            if (!result.busy)
                loop.quit();
        });
        QElapsedTimer wall;
        wall.start();
        // Comes before the loop runs, since a tick that finds the engine idle ends the loop.
        if (!engine.StartSeedList(seeds)) {
            state.SkipWithError("the list did not start");
            return;
        }
        tick.start();
        loop.exec();
        // Taken before the drain and the flush, which therefore count in the benchmark's own time
        // but not in wall_ms.
        const qint64 wallMs = wall.elapsed();
        scheduler.Drain();
        history.Flush();

        QSet<QString> keywords;
        const QString keyword = QString::fromLatin1(ResultColumns::kKeyword);
        for (int r = 0; r < table.GetRowCount(); ++r)
            keywords.insert(table.GetText(r, keyword));
        // The set drops repeats: rows "kw1", "kw10", "kw1" would leave 2 keywords for 3 rows and
        // fail the round.
        if (keywords.size() != table.GetRowCount() || int(engine.SeedSummaries().size()) != kSeeds) {
            state.SkipWithError("duplicate rows, or seeds without a summary");
            return;
        }
        int lookups = 0;
        for (const SSeedSummary& s : engine.SeedSummaries())
            lookups += s.lookups;
        state.counters["seeds"] = kSeeds;
        state.counters["lookups"] = lookups;
        state.counters["rows"] = table.GetRowCount();
        state.counters["wall_ms"] = double(wallMs);
        // Nanoseconds to milliseconds per step: 1,998,000,000 ns over 999 steps is 2 ms. The max
        // avoids dividing by zero when no step was seen.
        state.counters["seed_step_mean_ms"] = hooks.sumNs / 1e6 / std::max(1, hooks.seedSteps);
        state.counters["seed_step_worst_ms"] = hooks.worstNs / 1e6;
        // Sampled while the table, engine and history are still alive, so what they hold is
        // included; negative if the process shrank.
        state.counters["rss_growth_kb_from_seed_100"] = double(ResidentKb() - hooks.residentAtTenthKb);
    }
}
// One round is already a full list. Wall time is used because much of a round is spent waiting for
// ticks and answers, which CPU time would miss.
BENCHMARK(BM_ThousandSeedsOneList)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CBenchHome home;
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
