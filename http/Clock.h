#pragma once
#include <QtGlobal>

#include <functional>

class QObject;

// Every wait that the program makes on purpose (host pacing, the Google pause,
// time-outs of the scheduler) asks this clock, so tests can run them in no time.
class CClock {
public:
    virtual ~CClock() = default;
    // Milliseconds on a steady clock (not wall time).
    virtual qint64 NowMs() const;
    // Blocks the calling thread for ms milliseconds.
    virtual void SleepMs(qint64 ms);
    // Calls fn from the calling thread's event loop once ms milliseconds have
    // passed, unless context is gone by then: a wait that leaves the thread free.
    virtual void CallAfterMs(qint64 ms, QObject* context, std::function<void()> fn);
    // Wall time in milliseconds since 1970 (UTC): for deadlines that outlive the
    // program and for dates that servers send.
    virtual qint64 EpochMs() const;

    // The clock in use; tests may replace it with SetInstance.
    static CClock& Instance();
    // Sets the clock in use (nullptr restores the real one); returns the previous one.
    static CClock* SetInstance(CClock* clock);
};
