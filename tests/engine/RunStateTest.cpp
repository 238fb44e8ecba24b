/*
 * Checks how unfinished runs are read from JSON, refused when damaged, and saved, found and
 * removed in the file that holds them. The JSON tests start from kGood, one valid run, and alter
 * it piece by piece, so that a refusal can be traced to the altered piece. The file tests go
 * through LoadSavedRuns, SaveRunState and RemoveRunState, which all work on one path in the data
 * folder. The fixture therefore clears that path and the copies kept aside before each test, and
 * installs a manual clock so that times can be compared exactly.
 */
#include "engine/RunState.h"

#include "data/ListFiles.h"
#include "engine/Refusals.h"
#include "tests/support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A run of two Google and Bing chains over two phrases, as the program writes it.
const QByteArray kGood = "{\"seed\":\"red\",\"language\":\"en:English\",\"country\":\"US\","
                         "\"basePhrases\":[\"red\",\"red x\"],\"options\":{\"sources\":\"Google,Bing\"},"
                         "\"letterCount\":26,\"modifierCount\":3,"
                         "\"google\":{\"phrase\":1,\"letter\":4,\"modifier\":-1},"
                         "\"bing\":{\"phrase\":2,\"letter\":0,\"modifier\":1}}";

// Every match is replaced, so "from" must be specific enough to hit one place: "modifier":1 is
// found only in the Bing chain, as Google's is -1. A text that no longer occurs in kGood fails the
// test, so a case cannot go on with the valid run by mistake.
QByteArray With(const char* from, const char* to)
{
    QByteArray json = kGood;
    json.replace(from, to);
    EXPECT_NE(json, kGood) << from;
    return json;
}

class RunStateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = CClock::SetInstance(&clock);
        QFile::remove(Path());
        for (const QFileInfo& aside : QDir(GetDataFolder()).entryInfoList({S("*.damaged-*")}))
            QFile::remove(aside.absoluteFilePath());
    }
    void TearDown() override { CClock::SetInstance(m_previous); }
    static QString Path() { return GetDataFolder() + kRunStateFileName; }
    // Returns void because the ASSERT macros need it. A failed one leaves this function only, and
    // the calling test goes on. The file is closed on return, so a load that follows sees all the
    // bytes.
    static void WriteFile(const QByteArray& bytes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    CManualClock clock;

private:
    CClock* m_previous = nullptr;
};
}

TEST_F(RunStateFileTest, DamagedRunsAreRefusedWithAReason)
{
    // The unaltered run must load, or the refusals below would prove nothing about the
    // alterations.
    ASSERT_TRUE(RunStateFromJson(kGood).has_value());
    QByteArray deep(2000, '[');
    QByteArray huge = kGood;
    // Put in right after the opening brace, the padding leaves the JSON well formed, so size is
    // what sets this case apart from kGood.
    huge.insert(1, "\"pad\":\"" + QByteArray(17 * 1024 * 1024, 'x') + "\",");
    // The bounds come from the run itself: two base phrases, 27 steps for each (the phrase alone
    // and 26 letters) and three modifiers. Phrase 4, letter 28 and modifier 4 therefore lie
    // outside the walk, although each is a plausible number.
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        // A chain in its modifier lookups with no base phrase to build the address from.
        {"no base phrases", With("[\"red\",\"red x\"]", "[]")},
        {"huge letter count", With("\"letterCount\":26", "\"letterCount\":2147483647")},
        {"negative modifier count", With("\"modifierCount\":3", "\"modifierCount\":-2147483648")},
        {"phrase cursor far out", With("\"phrase\":1", "\"phrase\":2147483647")},
        {"phrase cursor negative", With("\"phrase\":1", "\"phrase\":-1")},
        {"phrase cursor past the walk", With("\"phrase\":1", "\"phrase\":4")},
        {"letter past the walk", With("\"letter\":4", "\"letter\":28")},
        {"modifier past the walk", With("\"modifier\":1", "\"modifier\":4")},
        {"fraction", With("\"letter\":4", "\"letter\":4.5")},
        {"pause not a number", With("\"modifier\":-1", "\"modifier\":-1,\"pausedUntil\":\"soon\"")},
        {"negative pause", With("\"modifier\":-1", "\"modifier\":-1,\"pausedUntil\":-5")},
        {"cut short", kGood.left(kGood.size() / 2)},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"empty", QByteArray()},
        {"seed not a text", With("\"seed\":\"red\"", "\"seed\":7")},
        {"empty seed", With("\"seed\":\"red\"", "\"seed\":\"\"")},
        {"phrase not a text", With("\"red x\"", "null")},
        {"chain not an object", With("\"bing\":{", "\"bing\":[{")},
        {"options not an object", With("\"options\":{\"sources\":\"Google,Bing\"}", "\"options\":7")},
        {"unknown source", With("Google,Bing", "Google,Yahoo")},
        {"asked source without chain", With("Google,Bing", "Google,Bing,Amazon")},
        {"invalid UTF-8", With("\"red x\"", "\"red \xff\xfe\"")},
        {"deep nesting", deep},
        {"17 MB", huge},
        {"runs not a list", "{\"runs\":{}}"},
        {"damaged run in a list", "{\"runs\":[" + With("\"phrase\":1", "\"phrase\":9") + "]}"},
    };
    for (const auto& c : cases) {
        // Declared anew for each case, so a reason left by an earlier refusal cannot pass for this
        // one's.
        QString problem;
        EXPECT_FALSE(RunStateFromJson(c.json, &problem).has_value()) << c.name;
        EXPECT_FALSE(problem.isEmpty()) << c.name;
    }
}

// A list run is checked as a whole: its seed at its place, its summaries of the seeds before it.
TEST_F(RunStateFileTest, AListRunKeepsItsSeedsPlaceAndSummariesOrIsRefused)
{
    // The run's own seed, "red", stands at index 1 of the list, so there is one summary, for
    // "blue" at index 0.
    const QByteArray list = With("\"modifierCount\":3,", "\"modifierCount\":3,\"seedList\":[\"blue\",\"red\",\"green\"],"
                                                     "\"seedIndex\":1,\"seedSummaries\":[{\"seed\":\"blue\","
                                                     "\"keywords\":4,\"new\":3,\"lookups\":27,\"failed\":1,"
                                                     "\"refused\":2,\"timeMs\":1500,\"status\":1}],");
    const std::optional<SRunState> state = RunStateFromJson(list);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->seedList, (QStringList{S("blue"), S("red"), S("green")}));
    EXPECT_EQ(state->seedIndex, 1);
    ASSERT_EQ(state->seedSummaries.size(), 1u);
    // Each count has a different value, so two fields swapped in reading would show. The stored
    // status 1 reads as kDone.
    EXPECT_EQ(state->seedSummaries[0], (SSeedSummary{S("blue"), 4, 3, 27, 1, 2, 1500, ERunStatus::kDone}));
    // Written and read back unchanged.
    EXPECT_EQ(RunStateFromJson(RunStateJson(*state))->seedSummaries, state->seedSummaries);

    // Index 3 is one past the three seeds. Index 2 is inside the list but names "green" while the
    // run's seed is "red", so a range check alone would let it through.
    const struct {
        const char* name;
        const char* from;
        const char* to;
    } cases[] = {
        {"index past the list", "\"seedIndex\":1", "\"seedIndex\":3"},
        {"negative index", "\"seedIndex\":1", "\"seedIndex\":-1"},
        {"seed not at its place", "\"seedIndex\":1", "\"seedIndex\":2"},
        {"list not an array", "[\"blue\",\"red\",\"green\"]", "\"blue\""},
        {"empty seed in the list", "\"green\"", "\"\""},
        {"summary of another seed", "{\"seed\":\"blue\"", "{\"seed\":\"green\""},
        {"negative count", "\"keywords\":4", "\"keywords\":-4"},
        {"unknown status", "\"status\":1", "\"status\":9"},
    };
    for (const auto& c : cases) {
        QByteArray json = list;
        // With starts from kGood and cannot alter the list run, so the replacement and the check
        // that it changed something are repeated here.
        json.replace(c.from, c.to);
        ASSERT_NE(json, list) << c.name;
        QString problem;
        EXPECT_FALSE(RunStateFromJson(json, &problem).has_value()) << c.name;
        EXPECT_FALSE(problem.isEmpty()) << c.name;
    }
}

TEST_F(RunStateFileTest, PausesAreClampedAndCountsCannotOverflow)
{
    // 1e300 is a valid JSON number far beyond a 64-bit integer. Unlike a negative pause it does
    // not make the run unusable: the pause is cut to the longest one allowed, counted from the
    // manual clock's present.
    const std::optional<SRunState> run =
        RunStateFromJson(With("\"modifier\":-1", "\"modifier\":-1,\"pausedUntil\":1e300"));
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->Chain(EHarvestService::kGoogle).pausedUntilEpochMs, clock.EpochMs() + kLongestPauseMs);
    // Google: the rest of "red x" (27 - 4) and 3 modifiers; Bing: 2 of its 3 modifiers.
    EXPECT_EQ(run->LookupsLeft(), 23 + 3 + 2);
    // Multiplying these counts goes far past the range of int; the result stops at its largest
    // value and does not wrap round to a negative one.
    EXPECT_EQ(LookupsLeftFrom(2147483647, 0, 0, 2147483647, 2147483647), 2147483647);
    // A letter cursor below zero counts as the start of the phrase, which leaves all 10 phrases
    // with 27 steps each. The smallest int is written as a subtraction because 2147483648 does not
    // fit an int literal.
    EXPECT_EQ(LookupsLeftFrom(10, 0, -2147483647 - 1, 26), 10 * 27);
}

TEST_F(RunStateFileTest, ADamagedFileIsKeptAsideNamedAndNeverOffered)
{
    // Bing still has modifier lookups to do in this run, and without base phrases there is nothing
    // to build them from.
    const QByteArray damaged = With("[\"red\",\"red x\"]", "[]");
    WriteFile(damaged);
    // Loading has a side effect: the damaged file is moved away from its path, so the next load or
    // save starts without it.
    const SSavedRuns saved = LoadSavedRuns();
    EXPECT_TRUE(saved.runs.empty());
    EXPECT_FALSE(QFileInfo::exists(Path()));
    ASSERT_TRUE(saved.keptAs.contains(S(".damaged-"))) << saved.keptAs.toStdString();
    QFile aside(saved.keptAs);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy holds the same bytes as the damaged file, so nothing of it is lost.
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(saved.DamagedMessage(),
              S("The file of unfinished runs was damaged (the base phrases are missing); it is kept as \"")
                  + saved.keptAs + S("\" and not offered."));
    // Once aside, it is not met again; a second damaged file gets a name of its own.
    EXPECT_TRUE(LoadSavedRuns().keptAs.isEmpty());
    WriteFile("{");
    // The manual clock has not moved since the first load, so a name made from the time alone
    // would be the same again and could cost the first copy.
    const SSavedRuns again = LoadSavedRuns();
    EXPECT_NE(again.keptAs, saved.keptAs);
    EXPECT_TRUE(QFileInfo::exists(saved.keptAs));
    // A save that meets a damaged file says so and keeps the file aside too.
    WriteFile("garbage");
    QString damageMessage;
    // The damage does not make the save fail: the unreadable file is moved aside, the message
    // reports it, and the new file holds just the run being saved.
    ASSERT_TRUE(SaveRunState(*RunStateFromJson(kGood), nullptr, &damageMessage));
    EXPECT_TRUE(damageMessage.startsWith(S("The file of unfinished runs was damaged"))) << damageMessage.toStdString();
    EXPECT_EQ(LoadSavedRuns().runs.size(), 1u);
}

// A run is identified by seed, language and country together, so "red" in English and "red" in
// German are two entries.
TEST_F(RunStateFileTest, EachSeedKeepsItsOwnRun)
{
    SRunState a = *RunStateFromJson(kGood);
    SRunState b = a;
    b.seed = S("blue");
    SRunState aInGerman = a;
    aInGerman.language = S("de:German");
    ASSERT_TRUE(SaveRunState(a));
    ASSERT_TRUE(SaveRunState(b));
    ASSERT_TRUE(SaveRunState(aInGerman));
    // The key stays the same and only progress changes, from letter 4 to 9, so this save must
    // overwrite the first entry and leave three runs, not four.
    a.Chain(EHarvestService::kGoogle).letter = 9;
    ASSERT_TRUE(SaveRunState(a));   // replaces its own entry only
    SSavedRuns saved = LoadSavedRuns();
    ASSERT_EQ(saved.runs.size(), 3u);
    ASSERT_NE(saved.Find(S("red"), S("en:English"), S("US")), nullptr);
    EXPECT_EQ(saved.Find(S("red"), S("en:English"), S("US"))->Chain(EHarvestService::kGoogle).letter, 9);
    EXPECT_NE(saved.Find(S("red"), S("de:German"), S("US")), nullptr);
    // FindSeed goes by the seed alone, without language or country.
    EXPECT_EQ(saved.FindSeed(S("blue"))->seed, S("blue"));

    // Removal needs the full key too: the German run of the same seed stays, which leaves two.
    ASSERT_TRUE(RemoveRunState(S("red"), S("en:English"), S("US")));
    saved = LoadSavedRuns();
    EXPECT_EQ(saved.runs.size(), 2u);
    EXPECT_EQ(saved.Find(S("red"), S("en:English"), S("US")), nullptr);
    ASSERT_TRUE(RemoveRunState(S("blue"), S("en:English"), S("US")));
    ASSERT_TRUE(RemoveRunState(S("red"), S("de:German"), S("US")));
    // Removing the last run deletes the file and does not leave an empty list behind.
    EXPECT_FALSE(QFileInfo::exists(Path()));
}
