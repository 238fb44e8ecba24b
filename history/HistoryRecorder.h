#pragma once
#include "history/HistoryReader.h"
#include "history/RunRecorder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A run's NEW and LOST against the comparable run before it: what the runs list shows.
struct SChangeCounts {
    int added = 0;
    int lost = 0;
};

// How the recorder waits for a history that another program holds locked, or that
// cannot be written for a while (a full disk): each batch that fails is kept and
// tried again every retryEveryMs until giveUpAfterMs have passed since the first
// failure; then its lookups are dropped and their run is marked "incomplete".
struct SRecorderWaits {
    qint64 retryEveryMs = 1000;
    qint64 giveUpAfterMs = 30000;
    int busyTimeoutMs = 250;                  // SQLite's own wait for the lock in each try
    std::function<qint64()> nowMs;            // a steady clock; the real one when unset
    std::function<void(qint64 ms)> sleepMs;   // the real sleep when unset
};

// Records runs into the history on a thread of its own, which owns the
// connection: the harvest hands each fact over and goes on; the thread writes
// what has gathered in one transaction at a time. A write that fails (a full
// disk, a locked file) is reported once through the problem callback and its
// batch is kept and written again (see SRecorderWaits); the run never waits
// for the history. A run of which some lookups never reached the file is
// stored "incomplete" and is never a base of a comparison.
class CHistoryRecorder : public IRunRecorder {
public:
    // Called on the recording thread.
    using ProblemFn = std::function<void(const QString& text)>;
    // Works out a run's NEW and LOST from what the run before it and the run listed (keywords
    // by id only), as the run's end is written. Both are at hand on the recording thread, and
    // the counts go into the same transaction: nothing is read back or written again.
    using CountChangesFn = std::function<SChangeCounts(const SRunSnapshot& previous, const SRunSnapshot& run)>;
    // After a run's end is written: the connection and the run.
    using RunEndedFn = std::function<void(CHistoryDatabase& db, qint64 runId)>;

    // Once the file is open (or found unusable): readers may start then, and never race it to a damaged file.
    using OpenedFn = std::function<void()>;

    // path: the history file (CHistoryDatabase::DefaultPath() in the program). ownerLock:
    // the data folder lock this process holds while it records (a run is live while its
    // process holds it); the lock file of the history's own folder when empty.
    explicit CHistoryRecorder(const QString& path, ProblemFn problem = {}, CountChangesFn countChanges = {},
                              RunEndedFn runEnded = {}, OpenedFn opened = {}, SRecorderWaits waits = {},
                              const QString& ownerLock = QString());
    ~CHistoryRecorder() override;

    void RunStarted(const SRunDescription& run) override;
    void RunResumed(const SRunDescription& run) override;
    void LookupDone(const QString& source, const QString& query, ELookupOutcome outcome,
                    const QStringList& suggestions) override;
    void RunEnded(ERunStatus status) override;

    // Waits until everything handed over so far is written, or given up after the waits
    // (quenbrook-cli before it exits, and tests).
    void Flush();
    // Writes everything handed over so far and closes the file; what is handed over later is
    // dropped. The destructor closes it too.
    void Close();
    // The CPU time the recording thread has used so far: what recording costs the process
    // beside the harvest (the benchmark reads it).
    std::chrono::nanoseconds ThreadCpuTime() const { return std::chrono::nanoseconds(m_threadCpuNs.load()); }

    // A batch is written once this many facts have gathered, or after kBatchMs. Each commit
    // writes the run's unfilled pages again, so a run that waits seconds per answer is better
    // written seldom; what a kill takes with it belongs to a run that is never compared.
    static constexpr std::size_t kBatchSize = 256;
    static constexpr int kBatchMs = 2000;

private:
    // kLost: lookups of the run were dropped here.
    enum class EKind { kStarted, kResumed, kLookup, kEnded, kLost };
    struct SEvent {
        EKind kind;
        SRunDescription run;
        QString source;
        QString query;
        ELookupOutcome outcome = ELookupOutcome::kAnswered;
        QStringList suggestions;
        ERunStatus status = ERunStatus::kDone;
    };
    class CWriter;
    void Post(SEvent event);
    void ThreadMain();
    void WriteUntilQuit();

    QString m_path;
    ProblemFn m_problem;
    CountChangesFn m_countChanges;
    RunEndedFn m_runEnded;
    OpenedFn m_opened;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<SEvent> m_queue;
    std::deque<SEvent> m_held;   // batches that failed, to be written again before the queue
    SRecorderWaits m_waits;
    QString m_ownerLock;
    bool m_writing = false;
    bool m_quit = false;
    bool m_gaveUp = false;   // the batch held lost its lookups: a flush no longer waits for it
    bool m_urgent = false;   // a run's end or a flush waits: write without waiting for the batch to fill
    std::atomic<qint64> m_threadCpuNs{0};
    std::thread m_thread;
};
