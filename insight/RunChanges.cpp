/*
 * Turns two runs into a list of NEW, LOST and MOVED changes. CompareSnapshots holds the rules and
 * works on snapshots alone; ChangesBetween reads them from the history and picks the base and the
 * streak that decide LOST, and ChangesSincePrevious first finds the run to compare with.
 * CountRunChanges goes through the same comparison, so its totals agree with the list. LOST is
 * judged apart from the other kinds and may start from a run older than before.
 */
#include "insight/RunChanges.h"

#include <algorithm>

QString ChangeKindText(EChangeKind kind)
{
    switch (kind) {
    case EChangeKind::kNew: return QStringLiteral("NEW");
    case EChangeKind::kLost: return QStringLiteral("LOST");
    case EChangeKind::kMoved: return QStringLiteral("MOVED");
    }
    return QString();
}

namespace {
// Shared empty snapshot for a source that a run does not have, so SourceOf can return a reference
// and its callers need no special case.
const SSourceSnapshot kNoSource;

const SSourceSnapshot& SourceOf(const SRunSnapshot& run, const QString& source)
{
    const auto it = run.sources.constFind(source);
    return it == run.sources.constEnd() ? kNoSource : *it;
}

// Absent from the source's answers, and at least one of the queries that listed it was answered again without it.
bool ConfirmedAbsent(const SSourceSnapshot& run, qint64 keyword, const QList<SListing>& listed)
{
    if (run.listings.contains(keyword))
        return false;
    return std::any_of(listed.cbegin(), listed.cend(),
                       [&](const SListing& listing) { return run.answered.contains(listing.query); });
}

// The places of a keyword in the first query, in the old run's order, that listed it in both runs.
std::optional<std::pair<int, int>> SameQueryPositions(const QList<SListing>& old, const QList<SListing>& now)
{
    // The old run's order decides: with old places 3 in query 7 and 1 in query 9, and new places 4
    // in query 9 and 5 in query 7, the result is 3 and 5.
    for (const SListing& was : old)
        for (const SListing& is : now)
            if (is.query == was.query)
                return std::pair{was.position, is.position};
    return std::nullopt;
}
}

std::vector<SRunChange> CompareSnapshots(const SRunSnapshot& before, const SRunSnapshot& after,
                                         const SRunSnapshot* lostBase,
                                         const std::vector<const SRunSnapshot*>& lostStreak, int minMove)
{
    std::vector<SRunChange> changes;
    QStringList sources = before.sources.keys() + after.sources.keys();
    // A source found only in the base must be visited too, or its lost keywords would go
    // unreported.
    if (lostBase)
        sources += lostBase->sources.keys();
    sources.removeDuplicates();
    for (const QString& source : std::as_const(sources)) {
        const SSourceSnapshot& old = SourceOf(before, source);
        const SSourceSnapshot& now = SourceOf(after, source);
        for (auto it = now.listings.cbegin(); it != now.listings.cend(); ++it) {
            const auto was = old.listings.constFind(it.key());
            const QString keyword = after.keywords.value(it.key());
            if (was == old.listings.constEnd()) {
                changes.push_back({EChangeKind::kNew, source, keyword, std::nullopt, it->first().position});
                continue;
            }
            const auto positions = SameQueryPositions(*was, *it);
            // The floor of 1 keeps unmoved keywords out when minMove is 0 or less; with minMove 2,
            // going from 3 to 5 counts and from 3 to 4 does not.
            if (positions && std::abs(positions->first - positions->second) >= std::max(minMove, 1))
                changes.push_back({EChangeKind::kMoved, source, keyword, positions->first, positions->second});
        }
        // all_of is true for an empty streak, so without this check every keyword of the base
        // would count as lost.
        if (!lostBase || lostStreak.empty())
            continue;
        const SSourceSnapshot& base = SourceOf(*lostBase, source);
        for (auto it = base.listings.cbegin(); it != base.listings.cend(); ++it) {
            const bool lost = std::all_of(lostStreak.cbegin(), lostStreak.cend(), [&](const SRunSnapshot* run) {
                return ConfirmedAbsent(SourceOf(*run, source), it.key(), *it);
            });
            if (lost)
                changes.push_back(
                    {EChangeKind::kLost, source, lostBase->keywords.value(it.key()), it->first().position, std::nullopt});
        }
    }
    std::sort(changes.begin(), changes.end(), [](const SRunChange& a, const SRunChange& b) {
        if (a.source != b.source)
            return a.source < b.source;
        if (a.kind != b.kind)
            return int(a.kind) < int(b.kind);
        return a.keyword < b.keyword;
    });
    return changes;
}

std::vector<SRunChange> ChangesBetween(CHistoryDatabase& db, qint64 before, qint64 after, const SChangeOptions& options)
{
    const SRunSnapshot old = HistoryReader::ReadSnapshot(db, before);
    const SRunSnapshot now = HistoryReader::ReadSnapshot(db, after);
    const int confirm = std::max(options.confirm, 1);
    if (confirm == 1)
        return CompareSnapshots(old, now, &old, {&now}, options.minMove);
    // The last N comparable runs up to after, and the run before them as the base of LOST.
    const std::vector<qint64> ids = HistoryReader::ComparableRunsUpTo(db, after, confirm + 1);
    // With too few runs a loss cannot be confirmed: the null base switches LOST off, while NEW and
    // MOVED are still reported.
    if (int(ids.size()) < confirm + 1)
        return CompareSnapshots(old, now, nullptr, {}, options.minMove);
    std::vector<SRunSnapshot> runs;
    runs.reserve(ids.size());
    // Walked backwards to get the oldest run first. For confirm 2 that gives three runs: the base,
    // then a streak of two that ends with after. The two snapshots already read are reused.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        runs.push_back(*it == before ? old : *it == after ? now : HistoryReader::ReadSnapshot(db, *it));
    std::vector<const SRunSnapshot*> streak;
    // Pointers into runs are taken only once it has stopped growing, since growth could move its
    // elements.
    for (std::size_t i = 1; i < runs.size(); ++i)
        streak.push_back(&runs[i]);
    return CompareSnapshots(old, now, &runs.front(), streak, options.minMove);
}

std::vector<SRunChange> ChangesSincePrevious(CHistoryDatabase& db, qint64 runId, const SChangeOptions& options)
{
    const std::optional<qint64> previous = HistoryReader::PreviousComparableRun(db, runId);
    if (!previous)
        return {};
    return ChangesBetween(db, *previous, runId, options);
}

SChangeCounts CountRunChanges(const SRunSnapshot& previous, const SRunSnapshot& run)
{
    SChangeCounts counts;
    // minMove has no effect on the totals, as MOVED is not counted.
    for (const SRunChange& change : CompareSnapshots(previous, run, &previous, {&run}, SChangeOptions().minMove)) {
        counts.added += change.kind == EChangeKind::kNew;
        counts.lost += change.kind == EChangeKind::kLost;
    }
    return counts;
}
