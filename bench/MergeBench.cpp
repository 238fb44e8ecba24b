// Merging one answer of 10 suggestions into results tables of growing size:
// the cost must stay flat (the keyword find is indexed).
#include "data/GenericTableData.h"
#include "engine/HarvestEngine.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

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

// One table per size, filled once as merges would fill it.
CGenericTableData& TableOf(int rows)
{
    static std::map<int, std::unique_ptr<CGenericTableData>> tables;
    auto& table = tables[rows];
    if (!table) {
        table = std::make_unique<CGenericTableData>();
        for (int r = 0; r < rows; ++r) {
            table->SetValue(r, QStringLiteral("Keyword"), CVariant::Text(Keyword(r)));
            table->SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(r % 10 + 1)));
            table->SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
            table->SetValue(r, QStringLiteral("Count"), CVariant::I4(1));
        }
    }
    return *table;
}

// Ten suggestions that the table holds already, spread over it.
void BM_MergeKnownSuggestions(benchmark::State& state)
{
    const int rows = int(state.range(0));
    CGenericTableData& table = TableOf(rows);
    CNoLookups lookups;
    CHarvestEngine engine(lookups, table);
    engine.SetSeedText(QStringLiteral("red shoes"));
    QStringList items;
    for (int i = 0; i < 10; ++i)
        items.append(Keyword(int((i * 7919LL * rows / 10 + i) % rows)));
    table.FindRow(QStringLiteral("Keyword"), CVariant::Text(items.first()));   // build the index outside the loop
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.MergeSuggestions(items, QStringLiteral("Bing")));
    state.SetItemsProcessed(state.iterations() * items.size());
}

// Ten new suggestions (appended rows, taken away again outside the timing).
void BM_MergeNewSuggestions(benchmark::State& state)
{
    const int rows = int(state.range(0));
    CGenericTableData& table = TableOf(rows);
    CNoLookups lookups;
    CHarvestEngine engine(lookups, table);
    engine.SetSeedText(QStringLiteral("red shoes"));
    QStringList items;
    for (int i = 0; i < 10; ++i)
        items.append(QStringLiteral("red shoes new %1").arg(i));
    table.FindRow(QStringLiteral("Keyword"), CVariant::Text(items.first()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.MergeSuggestions(items, QStringLiteral("Google")));
        state.PauseTiming();
        for (int i = 0; i < items.size(); ++i)
            table.RemoveRow(table.GetRowCount() - 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items.size());
}
}

BENCHMARK(BM_MergeKnownSuggestions)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeNewSuggestions)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
