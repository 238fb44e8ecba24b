// Start-up with a results file of 1,000 and 1,000,000 rows: from constructing the main window
// to the results list painted with the loaded rows. "shown_ms" is the part until the window is
// on screen (the file is read in the background meanwhile). The file is read on a worker
// thread, so the CPU time is that of the whole process.
#include "app/QuenbrookDlg.h"
#include "bench/BenchMain.h"
#include "data/FreedMemory.h"
#include "controls/XTKwListCtrl.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {
void WriteResultsFile(int rows)
{
    CGenericTableData table;
    for (int r = 0; r < rows; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("red shoes %1 sale").arg(r)));
        if (r % 3 != 0)
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + r % 10)));
        if (r % 4 != 0)
            table.SetValue(r, QStringLiteral("Bing"), CVariant::UI1(std::uint8_t(1 + r % 7)));
    }
    CStandardErrorSink sink;
    if (!SaveTableToDataFolder(kResultsFileName, table, &sink))
        qFatal("could not write the results file");
}

void BM_StartToFirstPaintedList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    WriteResultsFile(rows);
    double shownMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto dlg = std::make_unique<CQuenbrookDlg>();
        dlg->Initialize();
        dlg->show();
        QCoreApplication::processEvents();
        shownMs += double(clock.nsecsElapsed()) / 1e6;
        while (dlg->IsLoadingResults()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        benchmark::DoNotOptimize(dlg->ResultsList()->viewport()->grab());
        if (dlg->ResultsList()->GetItemCount() != rows)
            state.SkipWithError("the list does not show the loaded rows");
        state.PauseTiming();
        dlg.reset();   // saves the table again: not part of the start
        state.ResumeTiming();
    }
    state.counters["shown_ms"] = benchmark::Counter(shownMs / double(state.iterations()));
}
}

BENCHMARK(BM_StartToFirstPaintedList)
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    KeepFreedMemoryForReuse();   // as the program does
    const CBenchHome home;   // the window's settings go here
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
