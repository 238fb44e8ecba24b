// The results table at harvest scale: saving and loading a million-row
// results file against plainly reading its bytes, the loaded table's memory,
// finding rows by keyword, sorting, and printing it as quenbrook-cli show does.
#include "bench/BenchFill.h"
#include "bench/BenchMain.h"
#include "bench/HostPauses.h"
#include "data/ColumnSnapshot.h"
#include "data/FreedMemory.h"
#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/RowSort.h"
#include "engine/HarvestEngine.h"
#include "tools/ResultsOutput.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include <malloc.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <unordered_set>

namespace {
const QString kKeyword = QStringLiteral("Keyword");

// Distinct keywords of 15 to 40 characters, words of letters between spaces.
std::vector<QString> MakeKeywords(int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::unordered_set<QString> seen;
    std::vector<QString> keywords;
    keywords.reserve(std::size_t(count));
    while (int(keywords.size()) < count) {
        const int length = 15 + int(random() % 26);
        QString k;
        k.reserve(length);
        while (k.size() < length) {
            if (!k.isEmpty() && random() % 6 == 0 && k.back() != u' ' && k.size() < length - 1)
                k += u' ';
            else
                k += QChar(char16_t(u'a' + random() % 26));
        }
        if (seen.insert(k).second)
            keywords.push_back(k);
    }
    return keywords;
}

// Filled the way a harvest and a Sort fill it: Keyword, the engine's position
// (unsigned 8-bit, empty when that engine never listed the keyword), SID,
// Count, then Strength for every row.
std::unique_ptr<CGenericTableData> MakeResults(int rows)
{
    auto table = std::make_unique<CGenericTableData>();
    const std::vector<QString> keywords = MakeKeywords(rows, 42);
    std::mt19937 random(7);
    for (int r = 0; r < rows; ++r) {
        const bool google = random() % 10 < 6;
        const bool bing = !google || random() % 10 < 6;
        table->SetValue(r, kKeyword, CVariant::Text(keywords[std::size_t(r)]));
        if (google)
            table->SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + random() % 10)));
        table->SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
        table->SetValue(r, QStringLiteral("Count"), CVariant::I4(1 + int(random() % 40)));
        if (bing)
            table->SetValue(r, QStringLiteral("Bing"), CVariant::UI1(std::uint8_t(1 + random() % 8)));
    }
    for (int r = 0; r < rows; ++r) {
        const CVariant g = table->GetValue(r, QStringLiteral("Google"));
        const CVariant b = table->GetValue(r, QStringLiteral("Bing"));
        float s = 0;
        if (g.Type() == VT_UI1)
            s = float(1.0 / g.AsUI1() + double(0.6f));
        if (b.Type() == VT_UI1)
            s = float(double(s) + 1.0 / b.AsUI1() + 0.5);
        table->SetValue(r, QStringLiteral("Strength"), CVariant::R4(s));
    }
    return table;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A request of a few kilobytes makes the allocator merge the small blocks
// freed since, without handing memory back to the system.
void SettleAllocator()
{
    void* block = std::malloc(4096);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

// What a load is measured against: reading the file's bytes and summing them.
std::uint64_t ReadAndSum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t sum = 0;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()));
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i)
            sum += buffer[std::size_t(i)];
    }
    return sum;
}

void BM_ResultsFile(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto table = MakeResults(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kwsuggestions.bin"));
    CStandardErrorSink sink;
    // The machine is shared: each figure is the best of the runs, taken side
    // by side, so a busy moment does not count against one side only.
    double save = 1e300, bytes = 1e300, load = 1e300, read = 1e300, memory = 0, fileSize = 0;
    for (auto _ : state) {
        // Freeing a million small blocks (the table loaded last time round,
        // the keyword set that built this one) leaves the allocator a debt
        // that the next large allocation pays, whoever makes it: settle it
        // here so it is not counted as saving.
        SettleAllocator();
        QElapsedTimer timer;
        timer.start();
        if (!SaveTableFile(path, *table, &sink))
            state.SkipWithError("save failed");
        save = std::min(save, double(timer.nsecsElapsed()));

        // What the window keeps of the save at a run's end: the file's bytes in memory.
        timer.restart();
        benchmark::DoNotOptimize(TableFileBytes(*table).size());
        bytes = std::min(bytes, double(timer.nsecsElapsed()));

        fileSize = double(QFile(path).size());
        timer.restart();
        benchmark::DoNotOptimize(ReadAndSum(path));
        read = std::min(read, double(timer.nsecsElapsed()));

        auto loaded = std::make_unique<CGenericTableData>();
        const std::size_t before = HeapInUse();
        timer.restart();
        LoadTableFile(path, *loaded, &sink);
        load = std::min(load, double(timer.nsecsElapsed()));
        memory = double(HeapInUse() - before);
        if (loaded->GetRowCount() != rows)
            state.SkipWithError("load lost rows");
    }
    state.counters["save_ms"] = save / 1e6;
    state.counters["window_part_ms"] = bytes / 1e6;
    state.counters["load_ms"] = load / 1e6;
    state.counters["read_sum_ms"] = read / 1e6;
    state.counters["save_x_read"] = save / read;
    state.counters["load_x_read"] = load / read;
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["memory_x_file"] = memory / fileSize;
}
BENCHMARK(BM_ResultsFile)->Arg(1000000)->Iterations(6)->Unit(benchmark::kMillisecond);

// One table per size, kept between runs.
CGenericTableData& SharedResults(int rows)
{
    static std::map<int, std::unique_ptr<CGenericTableData>> tables;
    auto& table = tables[rows];
    if (!table)
        table = MakeResults(rows);
    return *table;
}

// Looks up keywords the table holds, in random order, with texts of their own
// (as a merge builds them from an answer).
void BM_FindRow(benchmark::State& state)
{
    const int rows = int(state.range(0));
    CGenericTableData& table = SharedResults(rows);
    std::mt19937 random(3);
    std::vector<CVariant> probes;
    std::vector<int> expected;
    for (int i = 0; i < 4096; ++i) {
        const int r = int(random() % std::uint32_t(rows));
        probes.push_back(CVariant::Text(table.GetValue(r, kKeyword).TextValue()));
        expected.push_back(r);
    }
    if (table.FindRow(kKeyword, probes[0]) != expected[0])   // also builds the index
        state.SkipWithError("wrong row");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.FindRow(kKeyword, probes[i]));
        i = (i + 1) % probes.size();
    }
}
BENCHMARK(BM_FindRow)->Arg(1000)->Arg(1000000);

// The same at one million rows while the table changes the way a harvest
// changes it: each find is followed by the stores of a merge.
void BM_FindRowWhileMerging(benchmark::State& state)
{
    auto table = MakeResults(int(state.range(0)));
    const std::vector<QString> fresh = MakeKeywords(1 << 16, 99);
    table->FindRow(kKeyword, CVariant::Text(fresh[0]));   // builds the index
    std::size_t i = 0;
    for (auto _ : state) {
        const CVariant keyword = CVariant::Text(fresh[i % fresh.size()]);
        int row = table->FindRow(kKeyword, keyword);
        if (row < 0)
            row = table->GetRowCount();
        table->SetValue(row, kKeyword, keyword);
        table->SetValue(row, QStringLiteral("Google"), CVariant::UI1(1));
        table->SetValue(row, QStringLiteral("SID"), CVariant::I4(row));
        table->SetValue(row, QStringLiteral("Count"), CVariant::I4(int(i)));
        ++i;
    }
}
BENCHMARK(BM_FindRowWhileMerging)->Arg(1000)->Arg(1000000);

// Delete Selected of every other row (or every 250th: 4,000 rows, few enough for the
// index to follow them), its Undo, and the first find after each (a merge's): what the
// find index costs the window thread around a delete.
void BM_FindIndexThroughDeleteAndUndo(benchmark::State& state)
{
    auto table = MakeResults(int(state.range(0)));
    std::vector<int> half;
    for (int r = 0; r < table->GetRowCount(); r += int(state.range(1)))
        half.push_back(r);
    const CVariant probe = CVariant::Text(table->GetValue(1, kKeyword).TextValue());   // never taken
    table->FindRow(kKeyword, probe);   // builds the index
    double take = 0, findAfterTake = 0, putBack = 0, findAfterPutBack = 0;
    const auto ms = [](auto since) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
    };
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        CRowArray taken = table->TakeRows(half);
        take += ms(t);
        t = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(table->FindRow(kKeyword, probe));
        findAfterTake += ms(t);
        t = std::chrono::steady_clock::now();
        table->PutBackRows(half, std::move(taken));
        putBack += ms(t);
        t = std::chrono::steady_clock::now();
        if (table->FindRow(kKeyword, probe) != 1)
            state.SkipWithError("wrong row");
        findAfterPutBack += ms(t);
    }
    const double n = double(state.iterations());
    state.counters["take_ms"] = take / n;
    state.counters["find_after_take_ms"] = findAfterTake / n;
    state.counters["put_back_ms"] = putBack / n;
    state.counters["find_after_put_back_ms"] = findAfterPutBack / n;
}
BENCHMARK(BM_FindIndexThroughDeleteAndUndo)->Args({1000000, 2})->Args({1000000, 250})->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state, const QString& column)
{
    auto table = MakeResults(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        table->SortByColumn(QStringLiteral("SID"), false);   // back to the harvest order
        state.ResumeTiming();
        table->SortByColumn(column, true);
    }
}
BENCHMARK_CAPTURE(BM_SortByColumn, Strength, QStringLiteral("Strength"))
    ->Arg(1000000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, Keyword, QStringLiteral("Keyword"))
    ->Arg(1000000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The process's processor time of the sorts below, and of it the host's pauses
// (bench/HostPauses.h): "work_ms" per sort is the first less the second.
class CSortWork {
public:
    void Measure(const std::function<void()>& sort)
    {
        const qint64 cpu = CHostPauseWatch::CpuNs();
        const qint64 paused = CHostPauseWatch::PausedNs();
        sort();
        m_cpuNs += CHostPauseWatch::CpuNs() - cpu;
        m_pausedNs += CHostPauseWatch::PausedNs() - paused;
    }
    void Report(benchmark::State& state) const
    {
        const double sorts = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["work_ms"] = double(m_cpuNs - m_pausedNs) / 1e6 / sorts;
        state.counters["host_pause_ms"] = double(m_pausedNs) / 1e6 / sorts;
    }

private:
    qint64 m_cpuNs = 0;
    qint64 m_pausedNs = 0;
};

// The sorts a heading click and "Sort" hand to a worker, over the column
// copies the list takes first: CPU is the work of every thread together,
// Time the wall time. range(0): rows; range(1): keywords with long shared
// beginnings; range(2): descending.
void BM_KeywordSortOrder(benchmark::State& state)
{
    CGenericTableData table;
    Fill(table, int(state.range(0)), state.range(1) != 0);
    const CColumnSnapshot column(table, kKeyword);
    CSortWork work;
    for (auto _ : state)
        work.Measure([&] { benchmark::DoNotOptimize(SortOrder(column.Cells(), state.range(2) != 0)); });
    work.Report(state);
}
BENCHMARK(BM_KeywordSortOrder)
    ->ArgNames({"rows", "shared", "desc"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 1, 1})
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_StrengthSortOf(benchmark::State& state)
{
    CGenericTableData table;
    Fill(table, int(state.range(0)));
    const QStringList columns = CHarvestEngine::StrengthColumns();
    const CColumnSnapshot google(table, columns[0]);
    const CColumnSnapshot bing(table, columns[1]);
    const CColumnSnapshot yahoo(table, columns[2]);
    CSortWork work;
    for (auto _ : state)
        work.Measure([&] { benchmark::DoNotOptimize(CHarvestEngine::StrengthSortOf(google, bing, yahoo)); });
    work.Report(state);
}
BENCHMARK(BM_StrengthSortOf)
    ->Arg(1000000)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// quenbrook-cli show: formatting every row and writing it (to /dev/null, so
// the figure is the program's own work, not a terminal's or a pipe's).
void BM_ShowResults(benchmark::State& state, EOutputFormat format)
{
    CGenericTableData& table = SharedResults(int(state.range(0)));
    const std::vector<int> rows = OrderRows(table, std::nullopt);
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) {
        state.SkipWithError("no /dev/null");
        return;
    }
    for (auto _ : state)
        if (!WriteResults(sink, table, rows, format))
            state.SkipWithError("write failed");
    std::fclose(sink);
}
BENCHMARK_CAPTURE(BM_ShowResults, tsv, EOutputFormat::kTsv)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowResults, csv, EOutputFormat::kCsv)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowResults, json, EOutputFormat::kJson)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Expressions that backtrack without end over rows of thirty "a" and a "!", where
// all match or none decides: the match limit ends each at its first row (it took
// 16 to 26 s for 1,000 rows before). Stays well under the window's 100 ms.
void BM_FilterTooComplex(benchmark::State& state, const char* expression)
{
    const QStringList rows(int(state.range(0)), QString(30, QLatin1Char('a')) + QLatin1Char('!'));
    const CKeywordFilter filter(QString::fromLatin1(expression));
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(FilteredRows(rows, filter, &error));
    if (error != kExpressionTooComplex)
        state.SkipWithError("the limit was not reached");
}
BENCHMARK_CAPTURE(BM_FilterTooComplex, alternation, "/(a|a)*$/")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterTooComplex, nested, "/(a+)+$/")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterTooComplex, repeated, "/(.*a){25}/")->Arg(1000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();   // the table's memory as the program has it
    CHostPauseWatch::Start(true);
    return RunBenchmarks(argc, argv);
}
