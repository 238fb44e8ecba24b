#pragma once
#include "http/Clock.h"

// A clock for tests: time moves only when someone sleeps or calls Advance.
class CManualClock : public CClock {
public:
    qint64 NowMs() const override { return m_now; }
    // Wall time moves with the steady time.
    qint64 EpochMs() const override { return m_epochAtStart + m_now; }
    void SetEpochMs(qint64 epochMs) { m_epochAtStart = epochMs - m_now; }
    void SleepMs(qint64 ms) override
    {
        if (ms > 0)
            m_now += ms;
        m_slept += ms > 0 ? ms : 0;
    }
    // The time passes at once and fn runs right away, as after a sleep.
    void CallAfterMs(qint64 ms, QObject*, std::function<void()> fn) override
    {
        SleepMs(ms);
        fn();
    }
    void Advance(qint64 ms) { m_now += ms; }
    qint64 Slept() const { return m_slept; }

private:
    qint64 m_now = 1000000;
    qint64 m_slept = 0;
    qint64 m_epochAtStart = 1767225600000 - 1000000;   // 2026-01-01 00:00:00 UTC at the start
};
