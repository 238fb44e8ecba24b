#pragma once
#include "history/HistoryReader.h"
#include "history/HistoryRecorder.h"

#include <QString>

#include <optional>
#include <vector>

enum class EChangeKind { kNew, kLost, kMoved };
// "NEW", "LOST", "MOVED"
QString ChangeKindText(EChangeKind kind);

// One change of a keyword in one source between two runs.
struct SRunChange {
    EChangeKind kind = EChangeKind::kNew;
    QString source;
    QString keyword;
    std::optional<int> oldPosition;
    std::optional<int> newPosition;
};

struct SChangeOptions {
    // LOST only after this many runs in a row without the keyword.
    int confirm = 1;
    // MOVED only when the position changed by at least this much.
    int minMove = 2;
};

// The change rules over snapshots, per source, ordered by source, kind and keyword:
// - NEW: listed in after, not in before;
// Positions are a keyword's place in the first lookup that listed it.
// - MOVED: listed in both, and its place in the answer of the same query (the first
//   one asked in before that after also answered with it) changed by at least minMove;
// - LOST: listed in lostBase, then in none of lostStreak (oldest first, the last
//   being after), and in each of them a query whose answer listed it in lostBase
//   was answered again. A failed, refused or unasked lookup never makes LOST.
// With confirm 1, lostBase is before and lostStreak is {after}.
std::vector<SRunChange> CompareSnapshots(const SRunSnapshot& before, const SRunSnapshot& after,
                                         const SRunSnapshot* lostBase,
                                         const std::vector<const SRunSnapshot*>& lostStreak, int minMove);

// The changes from run `before` to run `after` as read from the history. With
// confirm N > 1, LOST looks at the N comparable runs up to after and the run before them.
std::vector<SRunChange> ChangesBetween(CHistoryDatabase& db, qint64 before, qint64 after,
                                       const SChangeOptions& options = {});

// The changes of a run against the comparable run before it (none for the first).
std::vector<SRunChange> ChangesSincePrevious(CHistoryDatabase& db, qint64 runId, const SChangeOptions& options = {});

// The NEW and LOST counts of a run against the run before it: what the runs list
// shows. The recorder works them out as it writes a run's end.
SChangeCounts CountRunChanges(const SRunSnapshot& previous, const SRunSnapshot& run);
