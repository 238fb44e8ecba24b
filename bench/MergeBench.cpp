// Merging one answer of 10 suggestions into results tables of growing size:
// the cost must stay flat (the keyword find is indexed).
#include "bench/BenchMain.h"
#include "data/GenericTableData.h"
#include "engine/AnswerFormats.h"
#include "engine/HarvestEngine.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {
class CNoLookups : public ILookupStarter {
public:
    bool StartLookup(const QString&, const QString&, const QString&, int, const QString&) override { return true; }
    int LookupsInProgress() const override { return 0; }
};

QString Keyword(int i)
{
    return QStringLiteral("red shoes %1 sale").arg(i);
}

// One table per size and kind, filled once as merges would fill it: a plain run's (Google
// positions), or one of a run that asked every source (a position of each, and their count).
CGenericTableData& TableOf(int rows, bool allSources = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<CGenericTableData>> tables;
    auto& table = tables[{rows, allSources}];
    if (!table) {
        table = std::make_unique<CGenericTableData>();
        for (int r = 0; r < rows; ++r) {
            table->SetValue(r, QStringLiteral("Keyword"), CVariant::Text(Keyword(r)));
            if (allSources) {
                for (const EHarvestService service : kAllServices)
                    table->SetValue(r, ServiceName(service), CVariant::UI1(std::uint8_t((r + int(service)) % 10 + 1)));
            } else {
                table->SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(r % 10 + 1)));
            }
            table->SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
            table->SetValue(r, QStringLiteral("Count"), CVariant::I4(allSources ? kServiceCount : 1));
            if (allSources)
                table->SetValue(r, QStringLiteral("Sources"), CVariant::I4(kServiceCount));
        }
    }
    return *table;
}

// Merges ten suggestions into column again and again: ones the table holds already, spread
// over it, or new ones (appended rows, taken away again outside the timing).
void TimeMerges(benchmark::State& state, CHarvestEngine& engine, CGenericTableData& table, bool known,
                const QString& column)
{
    const int rows = table.GetRowCount();
    QStringList items;
    for (int i = 0; i < 10; ++i)
        items.append(known ? Keyword(int((i * 7919LL * rows / 10 + i) % rows))
                           : QStringLiteral("red shoes new %1").arg(i));
    table.FindRow(QStringLiteral("Keyword"), CVariant::Text(items.first()));   // build the index outside the loop
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.MergeSuggestions(items, column));
        if (!known) {
            state.PauseTiming();
            for (int i = 0; i < items.size(); ++i)
                table.RemoveRow(table.GetRowCount() - 1);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * items.size());
}

void BM_MergeKnownSuggestions(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    CNoLookups lookups;
    CHarvestEngine engine(lookups, table);
    engine.SetSeedText(QStringLiteral("red shoes"));
    TimeMerges(state, engine, table, true, QStringLiteral("Bing"));
}

void BM_MergeNewSuggestions(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    CNoLookups lookups;
    CHarvestEngine engine(lookups, table);
    engine.SetSeedText(QStringLiteral("red shoes"));
    TimeMerges(state, engine, table, false, QStringLiteral("Google"));
}

// One answer of a further source, merged while the run asks every source: each row it touches
// also gets its count of sources. Known suggestions (arg 1) or new ones (arg 0).
void BM_MergeWithEverySource(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)), true);
    CNoLookups lookups;
    CHarvestEngine engine(lookups, table);
    SHarvestOptions options;
    for (const EHarvestService service : kAllServices)
        options.SetAsks(service, true);
    engine.SetOptions(options);
    engine.SetSeedText(QStringLiteral("red shoes"));
    engine.StartAnalysis();   // the run's sources; the lookups it starts go nowhere
    TimeMerges(state, engine, table, state.range(1) != 0, QStringLiteral("Naver"));
}
}

BENCHMARK(BM_MergeWithEverySource)
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeKnownSuggestions)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeNewSuggestions)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    const CBenchHome home;   // starting a run reads the settings
    return RunBenchmarks(argc, argv);
}
