#pragma once
// Tables and waits the benchmarks of the lists and the window share.
#include "bench/BenchFill.h"
#include "controls/XTListCtrlEx.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

// Runs the event loop until the list's sort or filter on the worker is in.
inline void WaitForListWork(const CXTListCtrlEx& list)
{
    while (list.IsWorking()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
