#include "history/HistoryRecorder.h"

#include "data/DataFolderLock.h"
#include "history/HistoryDatabase.h"

#include <QFileInfo>

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>

#include <array>
#include <optional>
#include <bit>

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

namespace {
// Kept across runs, so that a seed list or the window's next run finds its texts at
// hand; dropped at a run's start beyond this, so the window's memory stays bounded.
constexpr qsizetype kMaxCachedTexts = 100000;

int DistinctKeywords(const SRunSnapshot& run)
{
    if (run.sources.size() == 1)
        return int(run.sources.first().listings.size());
    QSet<qint64> keywords;
    for (const SSourceSnapshot& source : run.sources)
        for (auto it = source.listings.cbegin(); it != source.listings.cend(); ++it)
            keywords.insert(it.key());
    return int(keywords.size());
}
}

// Everything the recording thread keeps: the connection, the run being recorded
// (what it has listed so far, and what the run before it listed), and the ids of
// texts it has written or read lately.
class CHistoryRecorder::CWriter {
public:
    CWriter(const QString& path, const ProblemFn& problem, const CountChangesFn& countChanges, int busyTimeoutMs,
            const QString& ownerLock)
        : m_problem(problem), m_countChanges(countChanges), m_ownerLock(ownerLock)
    {
        m_db.SetBusyTimeoutMs(busyTimeoutMs);
        if (!m_db.Open(path, CHistoryDatabase::EUse::kRecording)) {
            Report(m_db.Problem());
            return;
        }
        if (!m_db.Notice().isEmpty() && m_problem)
            m_problem(m_db.Notice());
        // A run still "running" now was cut short by a process that is gone: its data folder
        // lock is no longer held by it. A run of another data folder sharing the file goes on.
        if (!m_db.MarkUnfinishedRunsInterrupted(
                [](qint64 pid, const QString& lock) { return CDataFolderLock::IsHeldBy(lock, pid); }))
            LeaveIfDamaged(m_db.LastError());
    }

    enum class EWrite { kWritten, kBusy, kFailed, kClosed };
    // One batch in one transaction. When it fails, everything of it is as if it had never
    // been tried, so that it can be written again.
    EWrite Write(std::deque<SEvent>& events, std::vector<qint64>& endedRuns)
    {
        if (!m_db.IsOpen())
            return EWrite::kClosed;
        if (!m_db.Exec("BEGIN IMMEDIATE")) {
            const int code = sqlite3_extended_errcode(m_db.Handle()) & 0xff;
            m_lastError = m_db.LastError();
            if (!sqlite3_get_autocommit(m_db.Handle()))
                m_db.Exec("ROLLBACK");
            if (LeaveIfDamaged(m_lastError))
                return EWrite::kClosed;
            return code == SQLITE_BUSY || code == SQLITE_LOCKED ? EWrite::kBusy : EWrite::kFailed;
        }
        // Another connection's commit may have pruned texts whose ids are kept here.
        const qint64 version = DataVersion();
        if (version != m_dataVersion) {
            ForgetTexts();
            m_dataVersion = version;
        }
        const qint64 runBefore = m_runId;
        const QMap<QString, SCounts> countsBefore = m_counts;
        const bool wholeBefore = m_runWhole;
        bool ok = true;
        std::vector<qint64> ended;
        for (SEvent& event : events) {
            switch (event.kind) {
            case EKind::kStarted: ok = Start(event.run); break;
            case EKind::kResumed: ok = Resume(event.run); break;
            case EKind::kLookup: ok = Lookup(event); break;
            case EKind::kEnded: ok = End(event.status, ended); break;
            case EKind::kLost: m_runWhole = false; break;
            }
            if (!ok)
                break;
        }
        ok = ok && StoreCounts() && m_db.Exec("COMMIT");
        if (!ok) {
            const int code = sqlite3_extended_errcode(m_db.Handle()) & 0xff;
            m_lastError = m_db.LastError();
            m_db.Exec("ROLLBACK");
            // What the transaction held is gone, and the texts' ids may be too; the run stands
            // where it stood before the batch, and what it has listed is read from the file at its end.
            ForgetTexts();
            m_runId = runBefore;
            m_counts = countsBefore;
            m_runWhole = wholeBefore;
            m_runStale = true;
            m_previousAsOf = -1;
            if (LeaveIfDamaged(m_lastError))
                return EWrite::kClosed;
            return code == SQLITE_BUSY || code == SQLITE_LOCKED ? EWrite::kBusy : EWrite::kFailed;
        }
        m_db.Committed();
        endedRuns.insert(endedRuns.end(), ended.begin(), ended.end());
        return EWrite::kWritten;
    }

    const QString& LastError() const { return m_lastError; }

    // Said once, whatever fails after.
    void Say(const QString& text)
    {
        if (m_reported || !m_problem)
            return;
        m_reported = true;
        m_problem(text);
    }
    // Said once more when a wait ends in loss, after the first word of it.
    void SayLoss(const QString& text)
    {
        if (m_reportedLoss || !m_problem)
            return;
        m_reportedLoss = true;
        m_problem(text);
    }

    CHistoryDatabase& Db() { return m_db; }

    // A file SQLite found damaged is written no more: the run goes on without it, and
    // the next open reads it whole and keeps it aside if so.
    bool LeaveIfDamaged(const QString& why)
    {
        if (!m_db.SawDamage())
            return false;
        Say(QStringLiteral("The run history %1 is damaged (%2); runs go on without it, and it is checked"
                           " whole when it is next opened (kept aside if so, and a new one started)")
                .arg(m_db.Path(), why));
        m_addLookup.reset();
        m_dataVersionStatement.reset();
        for (std::unique_ptr<CStatement>& statement : m_addObservations)
            statement.reset();
        m_queryStatements.findStatement.reset();
        m_queryStatements.addStatement.reset();
        m_keywordStatements.findStatement.reset();
        m_keywordStatements.addStatement.reset();
        m_db.Close();
        m_runId = 0;
        return true;
    }

private:
    struct SCounts {
        int asked = 0, answered = 0, failed = 0, refused = 0;
    };

    void Report(const QString& why)
    {
        Say(QStringLiteral("The run history could not be written (%1); runs go on without it").arg(why));
    }

    qint64 DataVersion()
    {
        if (!m_dataVersionStatement)
            m_dataVersionStatement = std::make_unique<CStatement>(m_db.Handle(), "PRAGMA data_version");
        const qint64 version = m_dataVersionStatement->Step() ? m_dataVersionStatement->Int(0) : -1;
        m_dataVersionStatement->Reset();
        return version;
    }

    void BeginRun()
    {
        m_counts.clear();
        m_run = SRunSnapshot();
        m_run.runId = m_runId;
        m_runWhole = true;
        m_runStale = false;
        m_runTextsKnown = true;
        if (m_queryIds.size() > kMaxCachedTexts || m_keywordIds.size() > kMaxCachedTexts)
            ForgetTexts();
    }

    void ForgetTexts()
    {
        m_queryIds.clear();
        m_keywordIds.clear();
        m_runsKnown.clear();
        m_runTextsKnown = false;
    }

    // What the comparable run before this one listed: its NEW and LOST at the end are
    // worked out against it, and a harvest of the same seed mostly lists its keywords and
    // asks its queries again, whose ids are read here in one go rather than one by one.
    bool ReadPrevious()
    {
        m_previous.reset();
        m_previousAsOf = m_dataVersion;
        const std::optional<qint64> previous = HistoryReader::PreviousComparableRun(m_db, m_runId);
        if (!previous)
            return true;
        // The window's run of a seed it has just run finds the texts known already.
        const bool known = m_runsKnown.contains(*previous);
        m_previous = HistoryReader::ReadSnapshot(m_db, *previous, !known);
        if (known)
            return true;
        m_runsKnown.insert(*previous);
        for (auto it = m_previous->keywords.cbegin(); it != m_previous->keywords.cend(); ++it)
            m_keywordIds.insert(*it, it.key());
        m_previous->keywords.clear();
        CStatement queries(m_db.Handle(),
                           "SELECT DISTINCT q.id, q.text FROM lookups l JOIN queries q"
                           " ON q.id = l.query_id WHERE l.run_id = ?1");
        queries.Bind(1, *previous);
        while (queries.Step())
            m_queryIds.insert(queries.Text(1), queries.Int(0));
        return !queries.Failed();
    }

    bool Start(const SRunDescription& run)
    {
        CStatement s(m_db.Handle(), "INSERT INTO runs(seed, started, language, country, sources, letters, modifiers,"
                                    " status, owner_pid, owner_lock) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9)");
        s.Bind(1, run.seed).Bind(2, QDateTime::currentMSecsSinceEpoch()).Bind(3, run.language).Bind(4, run.country);
        s.Bind(5, run.sources).Bind(6, run.letters).Bind(7, run.modifiers);
        s.Bind(8, qint64(::getpid())).Bind(9, m_ownerLock);
        if (!s.Run())
            return false;
        m_runId = sqlite3_last_insert_rowid(m_db.Handle());
        BeginRun();
        return ReadPrevious();
    }

    bool Resume(const SRunDescription& run)
    {
        CStatement find(m_db.Handle(),
                        "SELECT id FROM runs WHERE seed = ?1 AND language = ?2 AND country = ?3"
                        " AND (status = 2 OR status = 3 OR status = 4) ORDER BY id DESC LIMIT 1");
        find.Bind(1, run.seed).Bind(2, run.language).Bind(3, run.country);
        if (!find.Step())
            return !find.Failed() && Start(run);
        m_runId = find.Int(0);
        BeginRun();
        CStatement reopen(m_db.Handle(),
                          "UPDATE runs SET status = 0, ended = NULL, owner_pid = ?2, owner_lock = ?3 WHERE id = ?1");
        if (!reopen.Bind(1, m_runId).Bind(2, qint64(::getpid())).Bind(3, m_ownerLock).Run())
            return false;
        CStatement counts(m_db.Handle(),
                          "SELECT source, asked, answered, failed, refused FROM run_sources WHERE run_id = ?1");
        counts.Bind(1, m_runId);
        while (counts.Step())
            m_counts[counts.Text(0)]
                = {int(counts.Int(1)), int(counts.Int(2)), int(counts.Int(3)), int(counts.Int(4))};
        if (counts.Failed())
            return false;
        // The run goes on from what its first part listed.
        m_run = HistoryReader::ReadSnapshot(m_db, m_runId, false);
        m_run.runId = m_runId;
        return ReadPrevious();
    }

    // Prepared once for the connection: finding and adding the texts of queries and keywords.
    struct STextStatements {
        const char* find;
        const char* add;
        std::unique_ptr<CStatement> findStatement;
        std::unique_ptr<CStatement> addStatement;
    };

    // The id of a query or keyword text, adding it when new.
    qint64 TextId(QHash<QString, qint64>& cache, STextStatements& statements, const QString& text)
    {
        const auto known = cache.constFind(text);
        if (known != cache.constEnd())
            return *known;
        if (!statements.findStatement) {
            statements.findStatement = std::make_unique<CStatement>(m_db.Handle(), statements.find);
            statements.addStatement = std::make_unique<CStatement>(m_db.Handle(), statements.add);
        }
        CStatement& find = *statements.findStatement;
        qint64 id = find.Bind(1, text).Step() ? find.Int(0) : 0;
        find.Reset();
        if (!id) {
            if (!statements.addStatement->Bind(1, text).Run())
                return 0;
            statements.addStatement->Reset();
            id = sqlite3_last_insert_rowid(m_db.Handle());
        }
        cache.insert(text, id);
        return id;
    }

    bool Lookup(const SEvent& event)
    {
        if (!m_runId)
            return true;   // its run could not be recorded
        SCounts& counts = m_counts[event.source];
        ++counts.asked;
        const bool answered = event.outcome == ELookupOutcome::kAnswered;
        ++(answered ? counts.answered : event.outcome == ELookupOutcome::kFailed ? counts.failed : counts.refused);
        const qint64 query = TextId(m_queryIds, m_queryStatements, event.query);
        if (!query)
            return false;
        if (!m_addLookup)
            m_addLookup = std::make_unique<CStatement>(
                m_db.Handle(), "INSERT INTO lookups(run_id, source, query_id, outcome) VALUES(?1, ?2, ?3, ?4)");
        m_addLookup->Bind(1, m_runId).Bind(2, event.source).Bind(3, query).Bind(4, int(event.outcome));
        if (!m_addLookup->Run())
            return false;
        const qint64 lookup = sqlite3_last_insert_rowid(m_db.Handle());
        // What the run has listed is kept as it is written, as a read of the run would give it.
        SSourceSnapshot* seen = answered || !event.suggestions.isEmpty() ? &m_run.sources[event.source] : nullptr;
        if (answered)
            seen->answered.insert(query);
        const qsizetype count = event.suggestions.size();
        for (qsizetype first = 0; first < count;) {
            int rows = kMaxRowsPerInsert;
            while (rows > count - first)
                rows /= 2;
            CStatement& add = AddObservations(rows);
            add.Bind(1, lookup);
            for (int row = 0; row < rows; ++row) {
                const int position = int(first) + row + 1;
                const qint64 keyword = TextId(m_keywordIds, m_keywordStatements, event.suggestions[position - 1]);
                if (!keyword)
                    return false;
                add.Bind(2 + 2 * row, position).Bind(3 + 2 * row, keyword);
                seen->listings[keyword].append({query, position});
            }
            if (!add.Run())
                return false;
            first += rows;
        }
        return true;
    }

    // The suggestions of a lookup go in a few statements of many rows rather than one each:
    // most of what a row cost was the statement's own start and end. Statements of 16, 8, 4,
    // 2 and 1 rows: few to prepare for a connection that records one run, few to run.
    static constexpr int kMaxRowsPerInsert = 16;
    CStatement& AddObservations(int rows)
    {
        std::unique_ptr<CStatement>& statement = m_addObservations[std::countr_zero(unsigned(rows))];
        if (!statement) {
            QByteArray sql = "INSERT OR IGNORE INTO observations(lookup_id, position, keyword_id) VALUES";
            for (int row = 0; row < rows; ++row)
                sql += (row ? ", (?1, ?" : "(?1, ?") + QByteArray::number(2 + 2 * row) + ", ?"
                    + QByteArray::number(3 + 2 * row) + ')';
            statement = std::make_unique<CStatement>(m_db.Handle(), sql.constData());
        }
        return *statement;
    }

    bool StoreCounts()
    {
        if (!m_runId)
            return true;
        CStatement s(m_db.Handle(), "INSERT OR REPLACE INTO run_sources(run_id, source, asked, answered, failed, refused)"
                                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            s.Bind(1, m_runId).Bind(2, it.key()).Bind(3, it->asked).Bind(4, it->answered).Bind(5, it->failed);
            if (!s.Bind(6, it->refused).Run())
                return false;
        }
        return true;
    }

    bool End(ERunStatus status, std::vector<qint64>& ended)
    {
        if (!m_runId)
            return true;
        if (!StoreCounts())
            return false;
        // A batch of the run was lost or written again: what it listed is what the file holds.
        if (!m_runWhole || m_runStale) {
            m_run = HistoryReader::ReadSnapshot(m_db, m_runId, false);
            m_run.runId = m_runId;
        }
        CStatement s(m_db.Handle(),
                     "UPDATE runs SET status = ?2, ended = ?3, found = ?4, new_count = ?5,"
                     " lost_count = ?6 WHERE id = ?1");
        // Some of its lookups never reached the file: no base of a comparison, whatever its end.
        if (!m_runWhole)
            status = ERunStatus::kIncomplete;
        s.Bind(1, m_runId).Bind(2, int(status)).Bind(3, QDateTime::currentMSecsSinceEpoch());
        s.Bind(4, DistinctKeywords(m_run)).BindNull(5).BindNull(6);
        if (m_countChanges) {
            // Another process may have recorded a run of the seed since this one began.
            if (m_dataVersion != m_previousAsOf) {
                const std::optional<qint64> previous = HistoryReader::PreviousComparableRun(m_db, m_runId);
                if (previous != (m_previous ? std::optional(m_previous->runId) : std::nullopt))
                    m_previous
                        = previous ? std::optional(HistoryReader::ReadSnapshot(m_db, *previous, false)) : std::nullopt;
            }
            // The first run of a seed has nothing to be new against, and an incomplete one is never compared.
            if (m_previous && m_runWhole) {
                const SChangeCounts counts = m_countChanges(*m_previous, m_run);
                s.Bind(5, counts.added).Bind(6, counts.lost);
            }
        }
        if (!s.Run())
            return false;
        ended.push_back(m_runId);
        if (m_runTextsKnown)
            m_runsKnown.insert(m_runId);
        m_run = SRunSnapshot();
        m_previous.reset();
        m_runId = 0;
        return true;
    }

    CHistoryDatabase m_db;
    ProblemFn m_problem;
    CountChangesFn m_countChanges;
    bool m_reported = false;
    bool m_reportedLoss = false;
    QString m_ownerLock;
    QString m_lastError;
    qint64 m_dataVersion = 0;   // as of this connection's last batch
    qint64 m_runId = 0;
    SRunSnapshot m_run;
    bool m_runWhole = false;   // no lookup of the run was dropped
    bool m_runStale = false;   // m_run may not hold what the file holds: a batch was tried and rolled back
    std::optional<SRunSnapshot> m_previous;
    qint64 m_previousAsOf = 0;   // the data version it was read at
    QMap<QString, SCounts> m_counts;
    QHash<QString, qint64> m_queryIds;
    QHash<QString, qint64> m_keywordIds;
    QSet<qint64> m_runsKnown;       // runs whose queries and keywords the two above hold
    bool m_runTextsKnown = false;   // and the run being recorded, when it ends
    STextStatements m_queryStatements{"SELECT id FROM queries WHERE text = ?1", "INSERT INTO queries(text) VALUES(?1)",
                                      nullptr, nullptr};
    STextStatements m_keywordStatements{"SELECT id FROM keywords WHERE text = ?1",
                                        "INSERT INTO keywords(text) VALUES(?1)", nullptr, nullptr};
    std::unique_ptr<CStatement> m_addLookup;
    std::unique_ptr<CStatement> m_dataVersionStatement;
    std::array<std::unique_ptr<CStatement>, std::bit_width(unsigned(kMaxRowsPerInsert))> m_addObservations;
};

CHistoryRecorder::CHistoryRecorder(const QString& path, ProblemFn problem, CountChangesFn countChanges,
                                   RunEndedFn runEnded, OpenedFn opened, SRecorderWaits waits, const QString& ownerLock)
    : m_path(path), m_problem(std::move(problem)), m_countChanges(std::move(countChanges)),
      m_runEnded(std::move(runEnded)), m_opened(std::move(opened)), m_waits(std::move(waits)), m_ownerLock(ownerLock)
{
    if (m_ownerLock.isEmpty() && !path.isEmpty())
        m_ownerLock = CDataFolderLock::LockPathOf(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    if (!m_waits.nowMs)
        m_waits.nowMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    if (!m_waits.sleepMs)
        m_waits.sleepMs = [](qint64 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_writing = true;   // until the thread has opened the file
    m_thread = std::thread([this] { ThreadMain(); });
}

CHistoryRecorder::~CHistoryRecorder()
{
    Close();
}

void CHistoryRecorder::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CHistoryRecorder::Post(SEvent event)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        m_queue.push_back(std::move(event));
        if (m_queue.back().kind == EKind::kEnded)
            m_urgent = true;
        wake = m_urgent || m_queue.size() >= kBatchSize;
    }
    if (wake)
        m_wake.notify_one();
}

void CHistoryRecorder::RunStarted(const SRunDescription& run)
{
    Post({EKind::kStarted, run, {}, {}, ELookupOutcome::kAnswered, {}, ERunStatus::kRunning});
}

void CHistoryRecorder::RunResumed(const SRunDescription& run)
{
    Post({EKind::kResumed, run, {}, {}, ELookupOutcome::kAnswered, {}, ERunStatus::kRunning});
}

void CHistoryRecorder::LookupDone(const QString& source, const QString& query, ELookupOutcome outcome,
                                  const QStringList& suggestions)
{
    Post({EKind::kLookup, {}, source, query, outcome, suggestions, ERunStatus::kRunning});
}

void CHistoryRecorder::RunEnded(ERunStatus status)
{
    Post({EKind::kEnded, {}, {}, {}, ELookupOutcome::kAnswered, {}, status});
}

void CHistoryRecorder::Flush()
{
    std::unique_lock lock(m_mutex);
    m_urgent = true;
    m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_queue.empty() && (m_held.empty() || m_gaveUp) && !m_writing; });
}

namespace {
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}

void CHistoryRecorder::ThreadMain()
{
    WriteUntilQuit();
    // The file is closed by now: its last fold of the journal counts too.
    m_threadCpuNs.store(ThreadCpuNs());
}

namespace {
// A batch given up: its runs' starts and ends are kept (they are few, and say what became of
// each run), each stretch of its lookups becomes one mark that the run lost some.
template <class TEvent, class TKind>
std::deque<TEvent> WithoutLookups(std::deque<TEvent>& batch, TKind lookup, TKind lost)
{
    std::deque<TEvent> kept;
    for (TEvent& event : batch) {
        if (event.kind != lookup)
            kept.push_back(std::move(event));
        else if (kept.empty() || kept.back().kind != lost)
            kept.push_back(TEvent{lost, {}, {}, {}, {}, {}, {}});
    }
    return kept;
}
}

void CHistoryRecorder::WriteUntilQuit()
{
    using EWrite = CWriter::EWrite;
    CWriter writer(m_path, m_problem, m_countChanges, m_waits.busyTimeoutMs, m_ownerLock);
    if (m_opened)
        m_opened();
    m_threadCpuNs.store(ThreadCpuNs());
    std::unique_lock lock(m_mutex);
    m_writing = false;
    m_idle.notify_all();
    std::optional<qint64> failingSince;   // the first failure of the batch held
    for (;;) {
        if (m_held.empty())
            m_wake.wait_for(lock, std::chrono::milliseconds(kBatchMs),
                            [this] { return m_quit || m_urgent || m_queue.size() >= kBatchSize; });
        m_urgent = false;
        if (m_queue.empty() && m_held.empty()) {
            if (m_quit)
                return;
            continue;
        }
        // What failed before goes first, and with it what came since.
        std::deque<SEvent> batch;
        batch.swap(m_held);
        for (SEvent& event : m_queue)
            batch.push_back(std::move(event));
        m_queue.clear();
        m_writing = true;
        lock.unlock();
        std::vector<qint64> ended;
        const EWrite result = writer.Write(batch, ended);
        bool gaveUp = false;
        if (result == EWrite::kWritten) {
            failingSince.reset();
            for (const qint64 run : ended)
                if (m_runEnded && writer.Db().IsOpen())
                    m_runEnded(writer.Db(), run);
        } else if (result == EWrite::kBusy || result == EWrite::kFailed) {
            const qint64 now = m_waits.nowMs();
            if (!failingSince) {
                failingSince = now;
                writer.Say(result == EWrite::kBusy
                               ? QStringLiteral("The run history is busy (another program is writing to it); the run's "
                                                "lookups are kept and written when it is free (waiting up to %1 s)")
                                     .arg(m_waits.giveUpAfterMs / 1000)
                               : QStringLiteral("The run history could not be written (%1); the run's lookups are kept "
                                                "and written again (for up to %2 s)")
                                     .arg(writer.LastError())
                                     .arg(m_waits.giveUpAfterMs / 1000));
            }
            if (now - *failingSince >= m_waits.giveUpAfterMs) {
                writer.SayLoss(QStringLiteral("The run history could not be written for %1 s (%2); lookups of the run "
                                              "were not recorded, and it is kept as \"incomplete\", never compared")
                                   .arg(m_waits.giveUpAfterMs / 1000)
                                   .arg(writer.LastError()));
                batch = WithoutLookups(batch, EKind::kLookup, EKind::kLost);
                // What is left is small; it is tried again after each wait, until the recorder closes.
                failingSince = now;
                gaveUp = true;
            }
            lock.lock();
            m_gaveUp = m_gaveUp || gaveUp;
            if (!(m_quit && m_gaveUp))
                m_held = std::move(batch);
            const bool wait = !m_held.empty();
            // Not writing while it waits: a flush after giving up returns meanwhile.
            m_writing = false;
            m_idle.notify_all();
            lock.unlock();
            if (wait)
                m_waits.sleepMs(m_waits.retryEveryMs);
        }
        // kClosed: the file is not written any more, and what was handed over is dropped.
        writer.LeaveIfDamaged(writer.Db().LastError());
        m_threadCpuNs.store(ThreadCpuNs());
        lock.lock();
        if (!writer.Db().IsOpen())
            m_held.clear();
        if (result == EWrite::kWritten)
            m_gaveUp = false;
        m_writing = false;
        m_idle.notify_all();
    }
}
