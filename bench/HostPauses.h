#pragma once
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

// On a virtual machine the host now and then holds a virtual processor for about
// 100 ms, and the guest charges that time to the thread that was on it as if it
// had worked. This watch finds those pauses, so that a benchmark can tell them
// from the measured work: a timer on a processor clock (one thread's or the whole
// process's) rings at the scheduler ticks that clock runs through, a few ms apart
// while the work runs, so a jump of the clock between two rings of more than
// kPauseNs is time charged without work. Of each jump, all but kTicksWorkNs (the
// most that two ticks' worth of real work could be) counts as paused, so the
// pauses are never overstated.
class CHostPauseWatch {
public:
    static constexpr qint64 kPauseNs = 20000000;
    static constexpr qint64 kTicksWorkNs = 8000000;

    // Watches the calling thread's clock, or with wholeProcess the process's. Once.
    static void Start(bool wholeProcess = false)
    {
        s_clock = wholeProcess ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
        struct sigaction action{};
        action.sa_handler = &OnTick;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGRTMIN, &action, nullptr);
        sigevent event{};
        event.sigev_signo = SIGRTMIN;
        if (wholeProcess) {
            event.sigev_notify = SIGEV_SIGNAL;
        } else {
            event.sigev_notify = SIGEV_THREAD_ID;
            event._sigev_un._tid = pid_t(syscall(SYS_gettid));
        }
        timer_t timer{};
        if (timer_create(s_clock, &event, &timer) != 0)
            return;   // no figure for pauses: none are taken off
        const itimerspec everyMs{{0, 1000000}, {0, 1000000}};
        timer_settime(timer, 0, &everyMs, nullptr);
    }
    static qint64 PausedNs() { return s_pausedNs.load(std::memory_order_relaxed); }
    // The watched clock.
    static qint64 CpuNs() { return ClockNs(s_clock); }
    static qint64 ClockNs(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

private:
    static void OnTick(int)
    {
        const qint64 cpu = CpuNs();
        // A process's rings can come on two threads at once: each jump is counted by one.
        const qint64 last = s_lastTickNs.exchange(cpu, std::memory_order_relaxed);
        if (last != 0 && cpu - last > kPauseNs)
            s_pausedNs.fetch_add(cpu - last - kTicksWorkNs, std::memory_order_relaxed);
    }

    static inline clockid_t s_clock = CLOCK_THREAD_CPUTIME_ID;
    static inline std::atomic<qint64> s_lastTickNs{0};
    static inline std::atomic<qint64> s_pausedNs{0};
};
