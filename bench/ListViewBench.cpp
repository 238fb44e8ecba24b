// The results list over tables of 1,000 and 1,000,000 rows: showing a
// screenful, scrolling to the last row and growing by a row must cost the same
// at both sizes (the view asks only for the cells it shows); a heading-click
// sort of a million rows by "Keyword" and a change of the filter box's text
// over a million rows (at most 150 ms) and the "This run" toggle (at most 100 ms) are timed whole.
#include "bench/BenchMain.h"
#include "data/FreedMemory.h"
#include "bench/BenchTables.h"
#include "controls/ListFilterBox.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "data/GenericTableData.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
const QString kResultsSpec = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");

// Row counts above 10,000,000 stand for the shared-stems table of that count less 10,000,000.
constexpr int kSharedStems = 10000000;

CGenericTableData& TableOf(int rows)
{
    static std::map<int, std::unique_ptr<CGenericTableData>> tables;
    auto& table = tables[rows];
    if (!table) {
        table = std::make_unique<CGenericTableData>();
        if (rows > kSharedStems)
            Fill(*table, rows - kSharedStems, true);
        else
            Fill(*table, rows);
    }
    return *table;
}

std::unique_ptr<CXTKwListCtrl> ShownList(CGenericTableData& table)
{
    auto list = std::make_unique<CXTKwListCtrl>();
    list->SetSectionName(QString());   // keep the benchmark out of the settings
    list->AttachTable(&table, kResultsSpec);
    list->GetHeaderCtrl()->SetFitting(true);
    list->resize(800, 600);
    list->show();
    QApplication::processEvents();
    return list;
}

// A new list over the table, shown with its first screenful. Qt's row header
// keeps one record per row, so this part grows with the row count.
void BM_AttachAndShow(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    for (auto _ : state) {
        auto list = ShownList(table);
        list->viewport()->repaint();
        benchmark::DoNotOptimize(list->GetItemCount());
    }
}

// Painting the screenful that is shown: only its cells are asked for.
void BM_PaintScreenful(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    for (auto _ : state)
        list->viewport()->repaint();
}

void BM_ScrollToLastRowAndBack(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    for (auto _ : state) {
        list->scrollToBottom();
        list->viewport()->repaint();
        list->scrollToTop();
        list->viewport()->repaint();
    }
    const QModelIndex last = list->indexAt(QPoint(60, list->viewport()->height() - 2));
    list->scrollToBottom();
    QApplication::processEvents();
    state.counters["lastShown"] = list->indexAt(QPoint(60, list->viewport()->height() - 2)).row() + 1;
    benchmark::DoNotOptimize(last);
}

void BM_AppendRowAndRefresh(benchmark::State& state)
{
    CGenericTableData table;
    Fill(table, int(state.range(0)));
    auto list = ShownList(table);
    int row = table.GetRowCount();
    for (auto _ : state) {
        table.SetValue(row, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("new keyword %1").arg(row)));
        table.SetValue(row, QStringLiteral("SID"), CVariant::I4(row));
        ++row;
        list->RefreshItemCount();
        list->viewport()->repaint();
    }
}

void BM_SelectAllAndInvert(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    for (auto _ : state) {
        list->SelectAllRows();
        list->InvertSelection();
        list->viewport()->repaint();
    }
}

// One click on the "Keyword" heading: the table's sort, the row count and a repaint.
void BM_HeadingClickSortByKeyword(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    const int keyword = list->FindColumn(QStringLiteral("Keyword"));
    for (auto _ : state) {
        state.PauseTiming();
        table.SortByColumn(QStringLiteral("SID"), false);   // back to the random merge order
        list->SortByColumn(0, true);                        // some other column sorted last
        state.ResumeTiming();
        emit list->horizontalHeader()->sectionClicked(keyword);
        WaitForListWork(*list);
        list->viewport()->repaint();
    }
}

// Typing a new filter text into the list's filter box: the filter over every
// row, the rows shown and a repaint. Each round changes the text, as typing does.
// Kind 0: words and an exclusion; 1: a regular expression; 2: words while every
// row is selected (the selection is carried over to the rows that stay shown).
void BM_FilterBoxChange(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    CListFilterBox box(list.get());
    const QStringList texts = state.range(1) == 1
        ? QStringList{QStringLiteral("/ a[b-e]/"), QStringLiteral("/ ab|c$/"), QStringLiteral("/^red shoes [k-z]/")}
        : QStringList{QStringLiteral("ab"), QStringLiteral("shoes ab -c"), QStringLiteral("RED e -x -y")};
    qsizetype next = 0;
    std::int64_t shown = 0;
    for (auto _ : state) {
        if (state.range(1) == 2) {
            state.PauseTiming();
            list->SelectAllRows();
            state.ResumeTiming();
        }
        box.setText(texts[next++ % texts.size()]);
        box.ApplyFilter();
        WaitForListWork(*list);
        list->viewport()->repaint();
        shown += list->GetItemCount();
    }
    state.counters["shownRows"] = double(shown) / double(std::max<std::int64_t>(1, state.iterations()));
    box.setText(QString());
    box.ApplyFilter();
}

// "This run" on and off: the latest run's stamp found over every row, its rows shown, a repaint.
void BM_ThisRunToggle(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    auto list = ShownList(table);
    CListFilterBox box(list.get());
    bool on = false;
    for (auto _ : state) {
        on = !on;
        box.SetLatestRunOnly(on);
        list->viewport()->repaint();
    }
    box.SetLatestRunOnly(false);
    state.counters["shownRows"] = double(list->GetItemCount());
}

// The table's sort alone, for comparison.
void BM_TableSortByKeyword(benchmark::State& state)
{
    CGenericTableData& table = TableOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        table.SortByColumn(QStringLiteral("SID"), false);
        state.ResumeTiming();
        table.SortByColumn(QStringLiteral("Keyword"), true);
    }
}
}

BENCHMARK(BM_AttachAndShow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreenful)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToLastRowAndBack)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendRowAndRefresh)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllAndInvert)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// 11000000: the shared-stems table of 1,000,000 rows.
BENCHMARK(BM_HeadingClickSortByKeyword)->Arg(1000000)->Arg(11000000)->Iterations(3)->Unit(benchmark::kMillisecond);
// The filter shares a million rows out among the cores: the time is the wall
// clock's, the CPU time that of all threads.
BENCHMARK(BM_FilterBoxChange)
    ->ArgsProduct({{1000, 1000000}, {0, 1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSortByKeyword)->Arg(1000000)->Arg(11000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThisRunToggle)->Arg(1000)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    KeepFreedMemoryForReuse();   // as the program does
    const CBenchHome home;   // the lists read and write their sections here
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
