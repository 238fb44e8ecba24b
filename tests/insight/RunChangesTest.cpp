/*
 * Checks which differences between runs count as new, lost or moved keywords. The first two tests
 * build snapshots in memory and hand them to CompareSnapshots; the last one records two runs in a
 * database file and compares the counts stored there with the changes read back. Changes are
 * compared as lines of text in order, so the order is tested too. One rule runs through the tests:
 * a lookup without an answer says nothing about whether a keyword is gone.
 */
#include "history/HistoryRecorder.h"
#include "insight/RunChanges.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {
struct SLookupCase {
    const char* source;
    const char* query;
    bool answered;   // false: failed or refused
    // The place in this list, counted from 1, is the keyword's position. An empty list with
    // answered set means that the source replied with nothing, which can make keywords lost.
    std::vector<const char*> suggestions;
};

// Texts get the same ids in every snapshot, as in one history file.
qint64 IdOf(const QString& text)
{
    static QHash<QString, qint64> ids;
    // A known text is stored again with the id it has; a new one gets the next number, so the ids
    // run 1, 2, 3. Nothing is ever removed, so the size plus one is always free.
    return *ids.insert(text, ids.value(text, ids.size() + 1));
}

// Turns the short form of the cases into a snapshot, as if the lookups had been read from a
// recorded run.
SRunSnapshot Snapshot(const std::vector<SLookupCase>& lookups)
{
    SRunSnapshot run;
    for (const SLookupCase& l : lookups) {
        // Creates the entry for the source even if the lookup failed, so a run can hold a source
        // without any answers.
        SSourceSnapshot& source = run.sources[QString::fromUtf8(l.source)];
        // The prefix keeps queries apart from keywords: "red a" occurs as both, and the two must
        // not share an id.
        const qint64 query = IdOf(QStringLiteral("q:") + QString::fromUtf8(l.query));
        if (!l.answered)
            continue;
        source.answered.insert(query);
        for (std::size_t i = 0; i < l.suggestions.size(); ++i) {
            const QString keyword = QString::fromUtf8(l.suggestions[i]);
            // A keyword listed by several lookups gets one entry for each query, which lets a move
            // be judged within the same query.
            source.listings[IdOf(keyword)].append({query, int(i + 1)});
            run.keywords.insert(IdOf(keyword), keyword);
        }
    }
    return run;
}

// Writes each change as kind, source, keyword, old position and new position, with "-" for a
// position that does not exist, as in "NEW Google red c - 3".
std::vector<std::string> Texts(const std::vector<SRunChange>& changes)
{
    std::vector<std::string> texts;
    auto position = [](const std::optional<int>& p) { return p ? std::to_string(*p) : std::string("-"); };
    for (const SRunChange& c : changes)
        texts.push_back((ChangeKindText(c.kind) + u' ' + c.source + u' ' + c.keyword).toStdString() + ' '
                        + position(c.oldPosition) + ' ' + position(c.newPosition));
    return texts;
}

struct SCase {
    const char* name;
    std::vector<SLookupCase> before;
    std::vector<SLookupCase> after;
    // The smallest change of position that is reported as a move, in either direction.
    int minMove;
    std::vector<std::string> expected;
};

// With a minimum of 2, "red c" going from 3 to 1 is reported, while "red a" and "red b" slip by
// one place and are not. In the case of the same query, "red a" was at 2 for "red" and at 1 for
// "red a"; only the second query is answered again, with place 3, so the move is 1 to 3. In the
// last case Google answers with an empty list, which makes "red a" lost there although Bing now
// lists it.
const SCase kCases[] = {
    {"listed now, not before, is new",
     {{"Google", "red", true, {"red a", "red b"}}},
     {{"Google", "red", true, {"red a", "red b", "red c"}}},
     2,
     {"NEW Google red c - 3"}},
    {"gone from an answered lookup is lost",
     {{"Google", "red", true, {"red a", "red b", "red c"}}},
     {{"Google", "red", true, {"red a", "red b"}}},
     2,
     {"LOST Google red c 3 -"}},
    {"a failed or refused lookup makes nothing lost",
     {{"Google", "red", true, {"red a"}}, {"Google", "red x", true, {"red xl"}}},
     {{"Google", "red", true, {"red a"}}, {"Google", "red x", false, {}}},
     2,
     {}},
    {"a lookup not asked this time makes nothing lost",
     {{"Google", "red", true, {"red a"}}, {"Google", "red x", true, {"red xl"}}},
     {{"Google", "red", true, {"red a"}}},
     2,
     {}},
    {"gone from one lookup but listed by another is not lost",
     {{"Google", "red", true, {"red a", "red xl"}}},
     {{"Google", "red", true, {"red a"}}, {"Google", "red x", true, {"red xl"}}},
     2,
     {}},
    {"two places up is moved, one is not",
     {{"Google", "red", true, {"red a", "red b", "red c"}}},
     {{"Google", "red", true, {"red c", "red a", "red b"}}},
     2,
     {"MOVED Google red c 3 1"}},
    {"--min-move 3 leaves a move of two alone",
     {{"Google", "red", true, {"red a", "red b", "red c"}}},
     {{"Google", "red", true, {"red c", "red a", "red b"}}},
     3,
     {}},
    {"moved compares places in the answer to the same query",
     {{"Google", "red", true, {"red x", "red a"}}, {"Google", "red a", true, {"red a"}}},
     {{"Google", "red", false, {}}, {"Google", "red a", true, {"red ab", "red ac", "red a"}}},
     2,
     {"NEW Google red ab - 1", "NEW Google red ac - 2", "MOVED Google red a 1 3"}},
    {"each source on its own",
     {{"Google", "red", true, {"red a"}}, {"Bing", "red", true, {"red b"}}},
     {{"Google", "red", true, {}}, {"Bing", "red", true, {"red a", "red b"}}},
     2,
     {"NEW Bing red a - 1", "LOST Google red a 1 -"}},
};
}

TEST(RunChangesTest, ChangeRules)
{
    for (const SCase& c : kCases) {
        const SRunSnapshot before = Snapshot(c.before);
        const SRunSnapshot after = Snapshot(c.after);
        // With the earlier run as the base and the later one as the only run to confirm a loss,
        // this is the plain comparison of two runs.
        EXPECT_EQ(Texts(CompareSnapshots(before, after, &before, {&after}, c.minMove)), c.expected) << c.name;
    }
}

// A loss is reported only if the base run had the keyword and each of the runs after it answered
// the lookup without listing it. The keyword in question is "red b".
TEST(RunChangesTest, ConfirmReportsLostOnlyAfterThatManyAnsweredRunsWithoutIt)
{
    const SRunSnapshot base = Snapshot({{"Google", "red", true, {"red a", "red b"}}});
    const SRunSnapshot without = Snapshot({{"Google", "red", true, {"red a"}}});
    const SRunSnapshot with = Snapshot({{"Google", "red", true, {"red a", "red b"}}});
    const SRunSnapshot failed = Snapshot({{"Google", "red", false, {}}});
    struct SStreak {
        const char* name;
        const SRunSnapshot* first;
        bool lost;
    } const streaks[] = {
        {"two runs without it", &without, true},
        {"back in the run between", &with, false},
        {"the run between failed", &failed, false},
    };
    for (const SStreak& s : streaks) {
        // The first argument is the run just before the latest, not the base. In the first streak
        // both of these lack "red b", so they do not differ, and the loss can be found only by
        // looking back at the base.
        const std::vector<SRunChange> changes = CompareSnapshots(*s.first, without, &base, {s.first, &without}, 2);
        const bool lost = std::any_of(changes.begin(), changes.end(),
                                      [](const SRunChange& c) { return c.kind == EChangeKind::kLost; });
        EXPECT_EQ(lost, s.lost) << s.name;
    }
}

// The counts the runs list shows are worked out without the keywords' texts: they must
// still be those of the changes read in full.
TEST(RunChangesTest, StoredCountsAreThoseOfTheChangesBetweenTheRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // Both runs are recorded with the same description, so the second has the first as its
    // predecessor to be counted against.
    const SRunDescription run{QStringLiteral("red"), QStringLiteral("en:English"), QStringLiteral("US"),
                              QStringLiteral("Google,Bing"), QStringLiteral("a-z"), QString()};
    {
        // The recorder is given the counting function and applies it itself; the test never calls
        // it.
        CHistoryRecorder recorder(path, {}, CountRunChanges);
        const auto list = [](std::initializer_list<const char*> items) {
            QStringList texts;
            for (const char* i : items)
                texts.append(QString::fromUtf8(i));
            return texts;
        };
        recorder.RunStarted(run);
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red"), ELookupOutcome::kAnswered,
                            list({"red a", "red b", "red c"}));
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red"), ELookupOutcome::kAnswered,
                            list({"red a", "red d"}));
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red x"), ELookupOutcome::kAnswered,
                            list({"red x1"}));
        recorder.RunEnded(ERunStatus::kDone);
        recorder.RunStarted(run);
        // Google: b lost, e new, a and c moved; Bing: d lost, f new; red x failed, so x1 is not lost.
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red"), ELookupOutcome::kAnswered,
                            list({"red c", "red e", "red a"}));
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red"), ELookupOutcome::kAnswered,
                            list({"red a", "red f"}));
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red x"), ELookupOutcome::kFailed, {});
        recorder.RunEnded(ERunStatus::kDone);
        // The runs must have reached the file before it is opened below. The block then ends the
        // recorder, so writer and reader do not overlap.
        recorder.Flush();
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(path));
    // The list has the newest run first: index 0 is the second run, index 1 the first.
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 2u);
    // The first run has nothing to be compared with, so its count is absent, which differs from a
    // count of 0.
    EXPECT_FALSE(runs[1].newCount.has_value());
    EXPECT_EQ(runs[0].newCount, 2);
    // "red b" at Google and "red d" at Bing. Counting "red x1" too, whose lookup failed, would
    // give 3.
    EXPECT_EQ(runs[0].lostCount, 2);
    // Takes the older run first; swapped, new and lost would change places.
    const std::vector<SRunChange> changes = ChangesBetween(db, runs[1].id, runs[0].id);
    // Sorted by source and within a source by new, lost and moved. "red a" at Bing stays at 1 and
    // does not appear.
    EXPECT_EQ(Texts(changes), (std::vector<std::string>{"NEW Bing red f - 2", "LOST Bing red d 2 -",
                                                        "NEW Google red e - 2", "LOST Google red b 2 -",
                                                        "MOVED Google red a 1 3", "MOVED Google red c 3 1"}));
}
