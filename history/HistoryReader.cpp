#include "history/HistoryReader.h"

#include "data/DataFolderLock.h"

#include <sqlite3.h>

namespace {
// A file of an older version, which a reader leaves as it is, names no run's process.
QByteArray RunColumns(const CHistoryDatabase& db)
{
    return QByteArray("id, seed, started, ended, language, country, sources, letters, modifiers, status,"
                      " found, new_count, lost_count, ")
        + (db.OpenedVersion() >= 4 ? "owner_pid, owner_lock" : "NULL, NULL") + " FROM runs";
}

SRunRecord RunFrom(const CStatement& s)
{
    SRunRecord r;
    r.id = s.Int(0);
    r.seed = s.Text(1);
    r.startedMs = s.Int(2);
    if (!s.IsNull(3))
        r.endedMs = s.Int(3);
    r.language = s.Text(4);
    r.country = s.Text(5);
    r.sources = s.Text(6);
    r.letters = s.Text(7);
    r.modifiers = s.Text(8);
    r.status = ERunStatus(s.Int(9));
    r.found = int(s.Int(10));
    if (!s.IsNull(11))
        r.newCount = int(s.Int(11));
    if (!s.IsNull(12))
        r.lostCount = int(s.Int(12));
    // Recorded by a process that is gone (its data folder lock no longer held by it), whatever
    // the file says: every reader sees the same, from any data folder, before anything else opens the file.
    if (r.status == ERunStatus::kRunning && (s.IsNull(13) || !CDataFolderLock::IsHeldBy(s.Text(14), s.Int(13))))
        r.status = ERunStatus::kInterrupted;
    return r;
}

QByteArray RunQuery(const CHistoryDatabase& db, const char* tail)
{
    return QByteArray("SELECT ") + RunColumns(db) + tail;
}

// Several statements read as of one moment, while the window may be writing. Inside a
// transaction of the caller's (the recorder's batch) they read in that one, which must
// not end here.
class CReadTransaction {
public:
    // Autocommit is non-zero only when no transaction is open, which is how a caller's transaction
    // is told apart from one to be started here.
    explicit CReadTransaction(CHistoryDatabase& db)
        : m_db(db), m_own(db.IsOpen() && sqlite3_get_autocommit(db.Handle()) != 0)
    {
        if (m_own)
            m_db.Exec("BEGIN");
    }
    ~CReadTransaction()
    {
        if (m_own)
            m_db.Exec("COMMIT");
    }

private:
    CHistoryDatabase& m_db;
    bool m_own;
};

// Spelled out rather than "IN (1, 2, 4)": SQLite builds a temporary table for a list of more
// than two values, which costs the recorder's look-up of the run before more than the rest of it.
constexpr const char* kComparableStatus = "(b.status = 1 OR b.status = 2 OR b.status = 4)";
}

namespace HistoryReader {
std::vector<SRunRecord> ListRuns(CHistoryDatabase& db, const QString& seed)
{
    std::vector<SRunRecord> runs;
    const QByteArray sql
        = seed.isEmpty() ? RunQuery(db, " ORDER BY id DESC") : RunQuery(db, " WHERE seed = ?1 ORDER BY id DESC");
    CStatement s(db.Handle(), sql.constData());
    if (!seed.isEmpty())
        s.Bind(1, seed);
    while (s.Step())
        runs.push_back(RunFrom(s));
    return runs;
}

std::optional<SRunRecord> ReadRun(CHistoryDatabase& db, qint64 runId)
{
    CStatement s(db.Handle(), RunQuery(db, " WHERE id = ?1").constData());
    s.Bind(1, runId);
    if (s.Step())
        return RunFrom(s);
    return std::nullopt;
}

// Row a is the run asked about and b the candidates, so an unknown runId gives an empty list. With
// runs 5 (done), 6 (interrupted) and 7 (running) of one seed, language and country, asking for 7
// with count 2 gives 7, 5.
std::vector<qint64> ComparableRunsUpTo(CHistoryDatabase& db, qint64 runId, int count)
{
    std::vector<qint64> ids;
    // SQLite takes a negative LIMIT as no limit at all, so this must be caught before the query.
    if (count <= 0)
        return ids;
    const QByteArray sql
        = QByteArray("SELECT b.id FROM runs a JOIN runs b ON b.seed = a.seed AND b.language = a.language"
                     " AND b.country = a.country WHERE a.id = ?1 AND b.id <= ?1 AND (b.id = ?1 OR ")
        + kComparableStatus + ") ORDER BY b.id DESC LIMIT ?2";
    CStatement s(db.Handle(), sql.constData());
    s.Bind(1, runId).Bind(2, count);
    while (s.Step())
        ids.push_back(s.Int(0));
    return ids;
}

std::optional<qint64> PreviousComparableRun(CHistoryDatabase& db, qint64 runId)
{
    // Two are asked for because the run itself comes first: 7, 5 gives 5, while a first run gives
    // 7 alone and so no previous one.
    const std::vector<qint64> ids = ComparableRunsUpTo(db, runId, 2);
    if (ids.size() == 2 && ids[0] == runId)
        return ids[1];
    return std::nullopt;
}

SRunSnapshot ReadSnapshot(CHistoryDatabase& db, qint64 runId, bool texts)
{
    CReadTransaction transaction(db);
    SRunSnapshot snapshot;
    snapshot.runId = runId;
    {
        // Read separately because an answer without suggestions has no observations, and the join
        // below would drop it. Outcome 0 is kAnswered.
        CStatement s(db.Handle(), "SELECT source, query_id FROM lookups WHERE run_id = ?1 AND outcome = 0");
        s.Bind(1, runId);
        while (s.Step())
            snapshot.sources[s.Text(0)].answered.insert(s.Int(1));
    }
    CStatement s(db.Handle(), texts ? "SELECT l.source, l.query_id, o.keyword_id, o.position, k.text FROM lookups l"
                                      " JOIN observations o ON o.lookup_id = l.id JOIN keywords k ON k.id = o.keyword_id"
                                      " WHERE l.run_id = ?1 ORDER BY l.id, o.position"
                                    : "SELECT l.source, l.query_id, o.keyword_id, o.position FROM lookups l"
                                      " JOIN observations o ON o.lookup_id = l.id WHERE l.run_id = ?1"
                                      " ORDER BY l.id, o.position");
    s.Bind(1, runId);
    // The lookups of a run come source by source in turns: the source's name is looked up once per lookup.
    QString source;
    SSourceSnapshot* current = nullptr;
    while (s.Step()) {
        const QString name = s.Text(0);
        if (!current || name != source) {
            source = name;
            // The pointer is renewed before another source can be added to the map; operator[]
            // finds a source again when its turn comes back.
            current = &snapshot.sources[source];
        }
        const qint64 keyword = s.Int(2);
        // Rows arrive by lookup id, so the first entry of a keyword's list is its earliest lookup.
        current->listings[keyword].append({s.Int(1), int(s.Int(3))});
        if (texts && !snapshot.keywords.contains(keyword))
            snapshot.keywords.insert(keyword, s.Text(4));
    }
    return snapshot;
}

// If lookup 10 lists a keyword at 4 and lookup 12 lists it at 1 for the same source, the row keeps
// position 4 and lookup 10's query.
std::vector<SRunRow> ReadRunRows(CHistoryDatabase& db, qint64 runId)
{
    std::vector<SRunRow> rows;
    QSet<QPair<QString, qint64>> seen;
    CStatement s(db.Handle(), "SELECT l.source, o.keyword_id, k.text, o.position, q.text FROM lookups l"
                              " JOIN observations o ON o.lookup_id = l.id JOIN keywords k ON k.id = o.keyword_id"
                              " JOIN queries q ON q.id = l.query_id WHERE l.run_id = ?1 ORDER BY l.id, o.position");
    s.Bind(1, runId);
    while (s.Step()) {
        const QPair<QString, qint64> key{s.Text(0), s.Int(1)};
        if (seen.contains(key))
            continue;
        seen.insert(key);
        rows.push_back({key.first, s.Text(2), int(s.Int(3)), s.Text(4)});
    }
    return rows;
}

// Takes in runs of whatever status, later ones than runId too. A keyword the history doesn't hold
// makes the subquery NULL, which matches nothing. The sort puts rows of one run and source
// together, so comparing with the last point is enough to drop repeats.
std::vector<STimelinePoint> ReadTimeline(CHistoryDatabase& db, qint64 runId, const QString& keyword)
{
    std::vector<STimelinePoint> points;
    CStatement s(db.Handle(),
                 "SELECT b.id, b.started, l.source, o.position FROM runs a"
                 " JOIN runs b ON b.seed = a.seed AND b.language = a.language AND b.country = a.country"
                 " JOIN lookups l ON l.run_id = b.id JOIN observations o ON o.lookup_id = l.id"
                 " WHERE a.id = ?1 AND o.keyword_id = (SELECT id FROM keywords WHERE text = ?2)"
                 " ORDER BY b.id, l.source, l.id");
    s.Bind(1, runId).Bind(2, keyword);
    while (s.Step()) {
        const qint64 run = s.Int(0);
        const QString source = s.Text(2);
        // The first lookup of the run and source that listed it.
        if (!points.empty() && points.back().runId == run && points.back().source == source)
            continue;
        points.push_back({run, s.Int(1), source, int(s.Int(3))});
    }
    return points;
}

// Reads the totals stored with the run rather than counting its lookups again.
std::vector<SSourceCounts> ReadSourceCounts(CHistoryDatabase& db, qint64 runId)
{
    std::vector<SSourceCounts> counts;
    CStatement s(db.Handle(),
                 "SELECT source, asked, answered, failed, refused FROM run_sources WHERE run_id = ?1 ORDER BY source");
    s.Bind(1, runId);
    while (s.Step())
        counts.push_back({s.Text(0), int(s.Int(1)), int(s.Int(2)), int(s.Int(3)), int(s.Int(4))});
    return counts;
}
}

namespace HistoryWriter {
int PruneBefore(CHistoryDatabase& db, qint64 epochMs)
{
    // No index orders the observations by keyword: with foreign keys on, SQLite would look
    // through all of them for each keyword removed. The rows go children first instead.
    if (!db.Exec("PRAGMA foreign_keys = OFF"))
        return -1;
    // Stays -1 until the commit succeeds, so 0 means that nothing was old enough.
    int removed = -1;
    if (db.Exec("BEGIN IMMEDIATE")) {
        // Each step finds its rows through tables that a later step empties, so runs must go last.
        // Runs with status 0 are still being recorded and stay, however old.
        const char* const steps[] = {
            "DELETE FROM observations WHERE lookup_id IN (SELECT l.id FROM lookups l JOIN runs r ON r.id = l.run_id"
            " WHERE r.started < ?1 AND r.status <> 0)",
            "DELETE FROM lookups WHERE run_id IN (SELECT id FROM runs WHERE started < ?1 AND status <> 0)",
            "DELETE FROM run_sources WHERE run_id IN (SELECT id FROM runs WHERE started < ?1 AND status <> 0)",
            "DELETE FROM runs WHERE started < ?1 AND status <> 0",
        };
        bool ok = true;
        for (const char* sql : steps) {
            CStatement s(db.Handle(), sql);
            // After a failure the remaining steps are skipped, and the rollback below undoes the
            // earlier ones.
            ok = ok && s.Bind(1, epochMs).Run();
        }
        // sqlite3_changes tells of the latest completed delete only, here the one on runs. It must
        // be read before the texts are deleted, or it would count those instead.
        const int runs = ok ? sqlite3_changes(db.Handle()) : 0;
        ok = ok && db.Exec("DELETE FROM keywords WHERE id NOT IN (SELECT keyword_id FROM observations);"
                           "DELETE FROM queries WHERE id NOT IN (SELECT query_id FROM lookups);");
        // A COMMIT that fails can leave the transaction open, so that case is rolled back as well.
        if (ok && db.Exec("COMMIT"))
            removed = runs;
        else
            db.Exec("ROLLBACK");
    }
    db.Exec("PRAGMA foreign_keys = ON");
    return removed;
}
}
