// The map at report sizes: 500 and 5,000 keywords grouped, laid out and drawn
// into the scene, and 500 of them exported as PNG (1x, 4x) and SVG.
#include "bench/BenchMain.h"
#include "controls/KeywordMapScene.h"
#include "data/GenericTableData.h"
#include "insight/MapLayout.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
// Makes a repeatable table of made-up keywords, turns it into the grouping input and times two
// things over it. One benchmark repeats the whole chain of grouping, layout and scene in each
// round; the other builds one scene before the timing starts and only exports it in its loop. Both
// group with the same options and lay out with the seed "tea".
std::shared_ptr<SGroupingInput> MakeHarvest(int rows)
{
    std::mt19937 random(5);
    const QStringList modifiers{"how", "what", "why", "for", "with", "vs", "near", "", "", ""};
    CGenericTableData table;
    for (int r = 0; r < rows; ++r) {
        // Three of the ten entries are empty, so about three rows in ten get no "Modifier" cell.
        // The row number keeps the keywords distinct: row 7 with "how" becomes "tea how leaf7".
        const QString& modifier = modifiers[qsizetype(random() % modifiers.size())];
        table.SetValue(r, "Keyword", CVariant::Text(QStringLiteral("tea %1 leaf%2").arg(modifier).arg(r)));
        if (!modifier.isEmpty())
            table.SetValue(r, "Modifier", CVariant::Text(modifier));
        table.SetValue(r, "Google", CVariant::UI1(std::uint8_t(1 + random() % 10)));
        if (random() % 2)
            table.SetValue(r, "Bing", CVariant::UI1(std::uint8_t(1 + random() % 8)));
        table.SetValue(r, "Count", CVariant::I4(1 + int(random() % 40)));
        // 0.00 to 9.99 in steps of a hundredth.
        table.SetValue(r, "Strength", CVariant::R4(float(random() % 1000) / 100.0f));
    }
    return std::make_shared<SGroupingInput>(SGroupingInput::FromTable(table));
}

SGroupingOptions Grouping()
{
    SGroupingOptions options;
    options.by = EGroupBy::kModifier;
    options.seed = QStringLiteral("tea");
    // The same seven words that MakeHarvest puts into the keywords; a word added there has to be
    // added here too.
    options.modifiers = {"how", "what", "why", "for", "with", "vs", "near"};
    return options;
}

void BM_MapLayoutAndDraw(benchmark::State& state)
{
    const auto input = MakeHarvest(int(state.range(0)));
    SMapOptions map;
    map.seed = QStringLiteral("tea");
    map.limit = int(state.range(0));
    for (auto _ : state) {
        const auto groups = std::make_shared<SGroupingResult>(GroupKeywords(*input, Grouping()));
        const SMapLayout layout = LayoutMap(*input, *groups, map, CKeywordMapScene::Measure());
        // A new scene each round, so filling an empty one is timed, and so is destroying it.
        CKeywordMapScene scene;
        scene.SetMap(input, groups, layout, map);
        benchmark::DoNotOptimize(scene.items().size());
    }
}

// range(1): 0 SVG, else the PNG's scale.
void BM_MapExport(benchmark::State& state)
{
    const auto input = MakeHarvest(500);
    SMapOptions map;
    map.seed = QStringLiteral("tea");
    const auto groups = std::make_shared<SGroupingResult>(GroupKeywords(*input, Grouping()));
    CKeywordMapScene scene;
    scene.SetMap(input, groups, LayoutMap(*input, *groups, map, CKeywordMapScene::Measure()), map);
    const int scale = int(state.range(0));
    for (auto _ : state) {
        const QByteArray bytes = scale == 0 ? MapSvgBytes(scene) : MapPngBytes(scene, scale, false);
        benchmark::DoNotOptimize(bytes.size());
    }
}
}

BENCHMARK(BM_MapLayoutAndDraw)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapExport)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to come before the QApplication, whose constructor chooses Qt's platform plugin.
    UseOffscreenUnlessSet();
    const CBenchHome home;
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
