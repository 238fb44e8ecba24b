/*
 * Supplies steady time, wall time and two kinds of waiting, reached through one process-wide
 * pointer that starts at the real clock and can be swapped.
 */
#include "http/Clock.h"

#include <QTimer>

#include <chrono>
#include <thread>

qint64 CClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CClock::SleepMs(qint64 ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CClock::CallAfterMs(qint64 ms, QObject* context, std::function<void()> fn)
{
    // A negative wait counts as 0, so fn still runs from the event loop and not inside this call.
    QTimer::singleShot(std::chrono::milliseconds(qMax<qint64>(0, ms)), context, std::move(fn));
}

qint64 CClock::EpochMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
CClock g_realClock;
CClock* g_clock = &g_realClock;
}

CClock& CClock::Instance()
{
    return *g_clock;
}

CClock* CClock::SetInstance(CClock* clock)
{
    CClock* previous = g_clock;
    g_clock = clock ? clock : &g_realClock;
    return previous;
}
