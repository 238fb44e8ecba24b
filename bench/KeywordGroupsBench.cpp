// Keyword groups at harvest scale: the copy the window thread takes of the
// table, the grouping on a worker (by words and by modifier), and the memory
// the grouping needs against the table's own.
#include "data/GenericTableData.h"
#include "insight/KeywordGroups.h"
#include "insight/StopWords.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace {
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Words of 3 to 9 letters; a few are common, most are rare, as in a harvest.
std::vector<QString> MakeVocabulary(int count, std::mt19937& random)
{
    std::vector<QString> words;
    for (int i = 0; i < count; ++i) {
        QString w;
        const int length = 3 + int(random() % 7);
        for (int c = 0; c < length; ++c)
            w += QChar(char16_t(u'a' + random() % 26));
        words.push_back(w);
    }
    return words;
}

// "coffee" with one to three further words (some plural), a modifier before or after
// some of them, positions, Count and Strength, as a harvest leaves the table.
std::unique_ptr<CGenericTableData> MakeHarvest(int rows)
{
    std::mt19937 random(11);
    const std::vector<QString> vocabulary = MakeVocabulary(rows / 10 + 50, random);
    const QStringList modifiers{"how", "what", "for", "with", "vs", "near"};
    std::geometric_distribution<int> pick(20.0 / double(vocabulary.size()));
    auto table = std::make_unique<CGenericTableData>();
    for (int r = 0; r < rows; ++r) {
        QString keyword = QStringLiteral("coffee");
        const int words = 1 + int(random() % 3);
        for (int w = 0; w < words; ++w) {
            keyword += QLatin1Char(' ') + vocabulary[std::size_t(pick(random)) % vocabulary.size()];
            if (random() % 5 == 0)
                keyword += QLatin1Char('s');
        }
        const int modifier = int(random() % 12);
        if (modifier < 2)
            keyword = modifiers[modifier] + QLatin1Char(' ') + keyword;
        else if (modifier < 6)
            keyword += QLatin1Char(' ') + modifiers[modifier];
        table->SetValue(r, QStringLiteral("Keyword"), CVariant::Text(keyword));
        table->SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + random() % 10)));
        if (random() % 2)
            table->SetValue(r, QStringLiteral("Bing"), CVariant::UI1(std::uint8_t(1 + random() % 8)));
        table->SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
        table->SetValue(r, QStringLiteral("Count"), CVariant::I4(1 + int(random() % 40)));
        table->SetValue(r, QStringLiteral("Strength"), CVariant::R4(float(random() % 1000) / 100.0f));
        if (modifier < 3)
            table->SetValue(r, QStringLiteral("Modifier"), CVariant::Text(modifiers[modifier]));
    }
    return table;
}

struct SHarvest {
    explicit SHarvest(int rows)
    {
        const std::size_t before = HeapInUse();
        table = MakeHarvest(rows);
        tableBytes = HeapInUse() - before;
    }
    std::unique_ptr<CGenericTableData> table;
    std::size_t tableBytes = 0;
};

SHarvest& Harvest(int rows)
{
    static std::map<int, std::unique_ptr<SHarvest>> made;
    auto& harvest = made[rows];
    if (!harvest)
        harvest = std::make_unique<SHarvest>(rows);
    return *harvest;
}

// What the window thread does before the worker starts, all at once; the tabs take
// it a slice per turn of the event loop, as BM_GroupingSnapshotSteps shows.
void BM_GroupingSnapshot(benchmark::State& state)
{
    const SHarvest& harvest = Harvest(int(state.range(0)));
    for (auto _ : state) {
        SGroupingInput input = SGroupingInput::FromTable(*harvest.table);
        benchmark::DoNotOptimize(input.rows.data());
    }
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The same copy as the Groups and Map tabs take it: a slice of rows per turn of the
// window's event loop. The time shown is the longest step's CPU time (the first step
// also sets up the copy), the counters the number of steps and their CPU time in all.
void BM_GroupingSnapshotSteps(benchmark::State& state)
{
    const SHarvest& harvest = Harvest(int(state.range(0)));
    const int slice = int(state.range(1));
    double total = 0;
    int steps = 0;
    for (auto _ : state) {
        double longest = 0;
        total = 0;
        steps = 0;
        std::unique_ptr<CGroupingInputCopy> copy;
        for (bool done = false; !done; ++steps) {
            const double start = ThreadCpuSeconds();
            if (!copy)
                copy = std::make_unique<CGroupingInputCopy>(*harvest.table);
            done = copy->CopyRows(slice);
            const double step = ThreadCpuSeconds() - start;
            longest = std::max(longest, step);
            total += step;
        }
        benchmark::DoNotOptimize(copy->Take().rows.data());
        state.SetIterationTime(longest);
    }
    state.counters["steps"] = steps;
    state.counters["total_cpu_ms"] = total * 1e3;
}

// The grouping itself, with the peak of the memory it takes beside the table
// (its copy of the table included), sampled at each step of its progress.
void BM_GroupKeywords(benchmark::State& state)
{
    const SHarvest& harvest = Harvest(int(state.range(0)));
    SGroupingOptions options;
    options.by = state.range(1) ? EGroupBy::kWords : EGroupBy::kModifier;
    options.language = QStringLiteral("en");
    options.seed = QStringLiteral("coffee");
    options.stopWords = DefaultStopWords(options.language);
    options.modifiers = {"how", "what", "for", "with", "vs", "near"};
    std::size_t peak = 0;
    std::size_t groups = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        const SGroupingInput input = SGroupingInput::FromTable(*harvest.table);
        const SGroupingResult result = GroupKeywords(input, options, [&](int) {
            peak = std::max(peak, HeapInUse() - before);
        });
        peak = std::max(peak, HeapInUse() - before);
        groups = result.groups.size();
    }
    state.counters["groups"] = double(groups);
    state.counters["table_MB"] = double(harvest.tableBytes) / 1e6;
    state.counters["grouping_peak_MB"] = double(peak) / 1e6;
    state.counters["peak_per_table"] = double(peak) / double(harvest.tableBytes);
}
}

BENCHMARK(BM_GroupingSnapshot)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The slice is CGroupingSnapshot::kSliceRows (controls/, which this benchmark does not link).
BENCHMARK(BM_GroupingSnapshotSteps)
    ->ArgNames({"rows", "slice"})
    ->Args({1000000, 50000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupKeywords)
    ->ArgNames({"rows", "words"})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
