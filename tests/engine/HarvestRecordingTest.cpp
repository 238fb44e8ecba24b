/*
 * Drives the harvest engine by hand and reads back what the recorder wrote to an SQLite file. The
 * engine hands its lookups to a fake starter that only queues them; a test takes one off the queue
 * and answers it, which can make the engine queue the next. A run closes in two steps: the queue
 * runs empty, then a timer tick reports the end. After that the recorder is flushed and the file
 * is read through the history reader.
 */
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"
#include "engine/RunState.h"
#include "history/HistoryReader.h"
#include "history/HistoryRecorder.h"
#include "http/LookupScheduler.h"
#include "tests/support/ManualClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

// The harvest tells the history of every lookup as it comes back; here through
// the real recorder into a file of the test's own, with a stand-in for the scheduler.
namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class CStarter : public ILookupStarter {
public:
    bool StartLookup(const QString& address, const QString& context, const QString& tag, int, const QString&) override
    {
        running.append({address, context, tag});
        return true;
    }
    // Counts what has not been answered yet, so an entry has to leave the list before its reply is
    // delivered.
    int LookupsInProgress() const override { return int(running.size()); }
    struct SLookup {
        QString address, context, tag;
    };
    QList<SLookup> running;
};

// Items go into the XML as they are, so a text with & or < would break the answer.
QString BingAnswer(const QStringList& items)
{
    QString a = S("<SearchSuggestion><Section>");
    for (const QString& i : items)
        a += S("<Item><Text>") + i + S("</Text></Item>");
    return a + S("</Section></SearchSuggestion>");
}

class HarvestRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSetting(Settings::kGoogleSuggestHost, S("g.test"));
        WriteSetting(Settings::kBingSuggestHost, S("b.test:81"));
        WriteSetting(Settings::kGoogleSuggestFormat, S("auto"));
        // Bing answers in qsml here, which "auto" no longer asks first.
        WriteSetting(Settings::kBingSuggestFormat, S("qsml"));
        // SetInstance hands back the clock it replaces. TearDown has to put that one back, since
        // the fixture's clock dies with the test.
        m_previousClock = CClock::SetInstance(&clock);
        // The run state lies in the shared data folder, not the temporary one, so a file left
        // behind could reach another test.
        QFile::remove(GetDataFolder() + kRunStateFileName);
        recorder = std::make_unique<CHistoryRecorder>(dir.filePath(S("history.sqlite")));
        engine.SetRecorder(recorder.get());
        engine.SetSeedText(S("red shoes"));
    }
    void TearDown() override
    {
        CClock::SetInstance(m_previousClock);
        QFile::remove(GetDataFolder() + kRunStateFileName);
    }

    // Answers the running lookup of a service.
    void Answer(const char* tag, const QString& content, bool success, int status = 0)
    {
        // Searches from the newest lookup back, so with several of one service the last one
        // started is answered.
        for (qsizetype i = starter.running.size() - 1; i >= 0; --i) {
            if (starter.running[i].tag != S(tag))
                continue;
            // Copied and removed before the reply is delivered: OnLookupReply may start the next
            // lookup at once, which appends to this same list.
            const CStarter::SLookup l = starter.running.takeAt(i);
            engine.OnLookupReply(l.context, l.tag, content, QString(), success, SLookupReply{status, {}, QString()});
            return;
        }
        ADD_FAILURE() << "no running " << tag << " lookup";
    }
    // Stop, let the lookups in flight come back empty-handed, and let the timer see the run end.
    void StopAndEnd()
    {
        // The stop comes first, since replies to a run still going could start more lookups and
        // keep the loop below busy.
        engine.StopLookups();
        while (!starter.running.isEmpty()) {
            const CStarter::SLookup l = starter.running.takeFirst();
            engine.OnLookupReply(l.context, l.tag, S("Error: gone"), QString(), false, SLookupReply{});
        }
        EXPECT_TRUE(engine.OnTimerTick(0, {}).runEnded);
    }
    std::vector<SRunRecord> Runs()
    {
        // Flushed before the read, so that the file holds what the recorder was given. The first
        // call opens the database for Counts and ReadRunRows too, so a test calls Runs before
        // them.
        recorder->Flush();
        EXPECT_TRUE(db.IsOpen() || db.Open(dir.filePath(S("history.sqlite"))));
        return HistoryReader::ListRuns(db);
    }
    // The order is asked, answered, failed, refused. A source without a row gives four zeros.
    std::array<int, 4> Counts(qint64 run, const char* source)
    {
        for (const auto& c : HistoryReader::ReadSourceCounts(db, run))
            if (c.source == S(source))
                return {c.asked, c.answered, c.failed, c.refused};
        return {};
    }

    // Declared first and so destroyed last: the folder goes only after the recorder and the
    // database are gone.
    QTemporaryDir dir;
    CManualClock clock;
    CStarter starter;
    CGenericTableData table;
    CHarvestEngine engine{starter, table};
    std::unique_ptr<CHistoryRecorder> recorder;
    CHistoryDatabase db;

private:
    CClock* m_previousClock = nullptr;
};
}

TEST_F(HarvestRecordingTest, AnswersFailuresAndRefusalsAreRecordedAndAResumeContinuesTheRun)
{
    ASSERT_TRUE(engine.StartAnalysis());
    Answer("BING", BingAnswer({S("red shoes women"), S("red shoes sale")}), true);   // "red shoes"
    Answer("BING", BingAnswer({S("red shoes adidas")}), true);                       // "red shoes a"
    Answer("GOOGLE", S("Error: timed out"), false);                                  // "red shoes": failed
    StopAndEnd();   // Bing's "red shoes b" failed as the run stopped

    std::vector<SRunRecord> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    const qint64 id = runs[0].id;
    EXPECT_EQ(runs[0].status, ERunStatus::kStopped);
    EXPECT_EQ(runs[0].seed + u'|' + runs[0].language + u'|' + runs[0].country + u'|' + runs[0].sources,
              S("red shoes|en:English|US|Google,Bing"));
    EXPECT_EQ(runs[0].found, 3);
    // Bing was asked for the seed, "a" and "b"; the last failed in StopAndEnd, which makes 2
    // answered and 1 failed. The extra parentheses keep the macro from splitting the array at its
    // commas.
    EXPECT_EQ(Counts(id, "Bing"), (std::array{3, 2, 1, 0}));
    EXPECT_EQ(Counts(id, "Google"), (std::array{1, 0, 1, 0}));
    const std::vector<SRunRow> rows = HistoryReader::ReadRunRows(db, id);
    ASSERT_EQ(rows.size(), 3u);
    // Positions count from 1 within one answer: the run's third keyword is the first one for "red
    // shoes a".
    EXPECT_EQ(rows[2].keyword + u'|' + QString::number(rows[2].position) + u'|' + rows[2].query,
              S("red shoes adidas|1|red shoes a"));

    // The resumed run goes on in the same record; Google refuses this time.
    const SRunState state = engine.CurrentRunState();
    ASSERT_TRUE(engine.ResumeRun(state));
    Answer("GOOGLE", S("Error: 429"), false, 429);
    Answer("BING", BingAnswer({S("red shoes black")}), true);
    StopAndEnd();

    runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, id);
    EXPECT_EQ(runs[0].status, ERunStatus::kStopped);
    EXPECT_EQ(runs[0].found, 4);
    // Counts add up over both parts of the run: the timeout before the stop is the 1 failed, the
    // 429 after it the 1 refused.
    EXPECT_EQ(Counts(id, "Google"), (std::array{2, 0, 1, 1}));
    EXPECT_EQ(Counts(id, "Bing")[1], 3);
}

TEST_F(HarvestRecordingTest, ARunThatEndsOnItsOwnIsDoneAndTheNextRunIsANewRecord)
{
    WriteSetting(Settings::kSources, S("Bing"));
    // The engine was built before this setting was written, so it has to be given its options
    // again.
    engine.SetOptions(SHarvestOptions::FromSettings());
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(engine.StartAnalysis());
        Answer("BING", BingAnswer({}), true);   // nothing for the seed: its letters are skipped
        // Answers whatever is still asked after the seed until the engine starts nothing more. No
        // StopLookups is involved, hence kDone and not kStopped below.
        while (!starter.running.isEmpty())
            Answer("BING", BingAnswer({}), true);
        ASSERT_TRUE(engine.OnTimerTick(0, {}).runEnded);
    }
    WriteSetting(Settings::kSources, S("Google,Bing"));
    const std::vector<SRunRecord> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].status, ERunStatus::kDone);
    EXPECT_EQ(runs[1].status, ERunStatus::kDone);
    // ListRuns gives the newest run first, so the one before runs[0] is runs[1].
    EXPECT_EQ(HistoryReader::PreviousComparableRun(db, runs[0].id), runs[1].id);
}

// The history and the base phrases get the suggestions as the table keeps them: a control
// character from a server would otherwise reach a terminal through diff, and the services
// through the next queries.
TEST_F(HarvestRecordingTest, SuggestionsAreRecordedAndExtendTheBasePhrasesWithTheirControlCharactersCleaned)
{
    // The escape character becomes a space while the printable "[31m" behind it stays: "red shoes
    // [31m sale".
    const QString esc = S("red shoes\x1b[31m sale");
    // Two control characters in a row leave a single space: "red shoes bell".
    const QString bell = S("red shoes\a\abell");
    // Added as a QChar, since fromUtf8 on a C string would end at the zero.
    const QString nul = S("red shoes") + QChar(u'\0') + S("nul");
    const QString nonCharacter = S("red shoes \xEF\xBF\xBE");   // U+FFFE: no control character, kept
    ASSERT_TRUE(engine.StartAnalysis());
    // XML 1.0 does not allow the escape character, yet the suggestion has to come through, cleaned
    // rather than lost.
    Answer("GOOGLE", S("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"") + esc
                         + S("\"/></CompleteSuggestion></toplevel>"),
           true);
    Answer("BING", BingAnswer({bell, nul, nonCharacter}), true);
    for (const QString& phrase : engine.BasePhrases())
        EXPECT_FALSE(std::any_of(phrase.cbegin(), phrase.cend(), [](QChar c) { return c.unicode() < 0x20; }))
            << phrase.toStdString();
    // Shows that the suggestion did become a base phrase; the loop above would also pass if it had
    // been dropped.
    EXPECT_TRUE(engine.BasePhrases().contains(S("red shoes [31m sale")));
    StopAndEnd();

    const std::vector<SRunRecord> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    QStringList stored;
    for (const SRunRow& row : HistoryReader::ReadRunRows(db, runs[0].id))
        stored.append(row.keyword);
    // Sorted on both sides, as the order of the rows is not what is compared.
    stored.sort();
    QStringList inTable;
    for (int row = 0; row < table.GetRowCount(); ++row)
        inTable.append(table.GetValue(row, S("Keyword")).TextValue());
    inTable.sort();
    QStringList expected{S("red shoes [31m sale"), S("red shoes \xEF\xBF\xBE"), S("red shoes bell"),
                         S("red shoes nul")};
    expected.sort();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored, inTable);
}

TEST_F(HarvestRecordingTest, ARunWhoseEveryLookupFailedIsFailedAndNoBaseline)
{
    WriteSetting(Settings::kSources, S("Bing"));
    engine.SetOptions(SHarvestOptions::FromSettings());
    ASSERT_TRUE(engine.StartAnalysis());
    Answer("BING", BingAnswer({S("red shoes women")}), true);
    while (!starter.running.isEmpty())
        Answer("BING", BingAnswer({}), true);
    ASSERT_TRUE(engine.OnTimerTick(0, {}).runEnded);
    EXPECT_FALSE(engine.LastRunFailed());

    ASSERT_TRUE(engine.StartAnalysis());
    while (!starter.running.isEmpty())
        Answer("BING", S("Error: Could not resolve host"), false);
    ASSERT_TRUE(engine.OnTimerTick(0, {}).runEnded);
    // LastRunFailed follows the latest run: false after the first one, which had answers, and true
    // now.
    EXPECT_TRUE(engine.LastRunFailed());
    WriteSetting(Settings::kSources, S("Google,Bing"));

    const std::vector<SRunRecord> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].status, ERunStatus::kFailed);
    EXPECT_FALSE(runs[0].IsComparable());
    EXPECT_EQ(RunStatusText(runs[0].status), S("failed"));
}
