#pragma once
#include "history/HistoryDatabase.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// One run as the history lists it.
struct SRunRecord {
    qint64 id = 0;
    QString seed;
    qint64 startedMs = 0;               // epoch milliseconds
    std::optional<qint64> endedMs;      // none while running or when interrupted
    QString language;
    QString country;
    QString sources;                    // "Google,Bing"
    QString letters;
    QString modifiers;
    ERunStatus status = ERunStatus::kRunning;
    int found = 0;                      // distinct keywords the run saw
    std::optional<int> newCount;        // changes against the run before it, once worked out
    std::optional<int> lostCount;

    // Only a run that came to an end counts as a base of a comparison.
    bool IsComparable() const { return status == ERunStatus::kDone || status == ERunStatus::kStopped
                                       || status == ERunStatus::kRefused; }
};

// What one source saw in one run: the base of the change rules.
struct SListing {
    qint64 query = 0;
    int position = 0;
};
struct SSourceSnapshot {
    // keyword id -> the lookups whose answers listed it, in the order they were asked.
    // A keyword's position in a source is its place in the first of them.
    QHash<qint64, QList<SListing>> listings;
    QSet<qint64> answered;                     // queries the source answered in the run
};
struct SRunSnapshot {
    qint64 runId = 0;
    QMap<QString, SSourceSnapshot> sources;    // by source name
    QHash<qint64, QString> keywords;           // keyword id -> text, for those the snapshot holds
};

// One row of a run: a keyword in one source, at its place in the first lookup that listed it.
struct SRunRow {
    QString source;
    QString keyword;
    int position = 0;
    QString query;
};

// One point of a keyword's timeline.
struct STimelinePoint {
    qint64 runId = 0;
    qint64 startedMs = 0;
    QString source;
    int position = 0;
};

// Reading the history. Each function is one short read transaction; errors
// leave an empty answer and the connection's error text.
namespace HistoryReader {
// Newest first; only runs of seed when it is not empty.
std::vector<SRunRecord> ListRuns(CHistoryDatabase& db, const QString& seed = QString());
std::optional<SRunRecord> ReadRun(CHistoryDatabase& db, qint64 runId);
// The comparable runs of the same seed, language and country as runId, up to and
// including it (runId itself even when it is not comparable), newest first, at most count.
std::vector<qint64> ComparableRunsUpTo(CHistoryDatabase& db, qint64 runId, int count);
// The latest comparable run of the same seed, language and country before runId.
std::optional<qint64> PreviousComparableRun(CHistoryDatabase& db, qint64 runId);
// Without texts, the snapshot names its keywords by id only (enough to count changes).
SRunSnapshot ReadSnapshot(CHistoryDatabase& db, qint64 runId, bool texts = true);
std::vector<SRunRow> ReadRunRows(CHistoryDatabase& db, qint64 runId);
// The keyword's position in each source over the runs of the seed, language and country of runId, oldest first.
std::vector<STimelinePoint> ReadTimeline(CHistoryDatabase& db, qint64 runId, const QString& keyword);
// Per source of the run: lookups asked, answered, failed and refused.
struct SSourceCounts {
    QString source;
    int asked = 0, answered = 0, failed = 0, refused = 0;
};
std::vector<SSourceCounts> ReadSourceCounts(CHistoryDatabase& db, qint64 runId);
}

// Writes that are not part of recording a run.
namespace HistoryWriter {
// Removes the runs started before epochMs and what only they used. The number of runs removed, or -1.
int PruneBefore(CHistoryDatabase& db, qint64 epochMs);
}
