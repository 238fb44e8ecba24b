/*
 * Drives the seed-list dialog, the summary dialog and the main window's list runs through the
 * widgets a user sees. The first group of tests gives the dialog an invented plan, so that the
 * expected texts can be worked out by hand, and measures its verdicts against the seed parser and
 * file reader themselves. The second group runs the whole window against a loopback server with a
 * manual clock in place of the real one. There a test sends a command, then calls RunUntil, which
 * supplies the clock steps and timer calls the engine needs to go on. Unfinished runs are imitated
 * by saving a run state before the window is built.
 */
#include "app/ActivityLog.h"
#include "app/CommandIds.h"
#include "app/MainCommands.h"
#include "app/QuenbrookDlg.h"
#include "app/SeedListDlg.h"
#include "app/SeedSummaryDlg.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTKwListCtrl.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/RunState.h"
#include "http/Clock.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SpinUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
class SeedListDlgTest : public SettingsTest { };

// Ten lookups and a second a seed, so that the figures show what they were made from.
SSeedListPlan TenLookupsASeed(const QStringList& seeds)
{
    // The last figure is in milliseconds: two seeds give {2, 20, 2000}, which the dialog shows as
    // "20 lookups planned, about 2 s".
    return {int(seeds.size()), int(seeds.size()) * 10, qint64(seeds.size()) * 1000};
}

TEST_F(SeedListDlgTest, PastedSeedsAreCountedOrRefusedWithTheReadersMessage)
{
    // A case with counts must be accepted with exactly that text; one without must show the
    // parser's own error, which is why no message is spelled out in the table.
    struct SCase {
        const char* name;
        QString text;
        const char* counts;   // null: the list is refused
    };
    // Seeds are compared after case and spaces are evened out: in the second case "  Red   Shoes "
    // and "RED SHOES" both fall together with "red shoes", which leaves two seeds and two
    // duplicates. Comment lines and blank ones count as neither. A list whose several lines all
    // come down to one seed is expected to be refused, although a single line is accepted. The
    // over-long line is one character past the limit.
    const SCase cases[] = {
        {"plain", QStringLiteral("red shoes\nblue shoes\n"), "2 seeds, 0 duplicates dropped, 20 lookups planned, about 2 s"},
        {"comments, blanks and duplicates after normalising",
         QStringLiteral("# brands\nred shoes\n\n  Red   Shoes \nblue shoes\nRED SHOES\n"),
         "2 seeds, 2 duplicates dropped, 20 lookups planned, about 2 s"},
        {"one seed", QStringLiteral("red shoes"), "1 seed, 0 duplicates dropped, 10 lookups planned, about 1 s"},
        {"empty", QString(), nullptr},
        {"only comments", QStringLiteral("# nothing\n\n"), nullptr},
        {"only duplicates", QStringLiteral("red shoes\nRed Shoes\nred  shoes\n"), nullptr},
        {"control character", QStringLiteral("red shoes\nblue\x01shoes\n"), nullptr},
        {"over-long line", QStringLiteral("red shoes\n") + QString(kLongestSeed + 1, u'x'), nullptr},
    };
    // One dialog serves all the cases, so each also checks that the state of the one before is
    // replaced: "empty" follows "one seed" and must turn the OK button off again.
    CSeedListDlg dlg(TenLookupsASeed);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.SeedsBox()->setPlainText(c.text);
        // Counts at once instead of waiting for the pause after typing, which has a test of its
        // own.
        dlg.Recount();
        const SSeedList read = ParseSeedList(c.text.toUtf8(), false);
        if (c.counts) {
            EXPECT_EQ(dlg.CountsLabel()->text(), QString::fromUtf8(c.counts));
            EXPECT_TRUE(dlg.ErrorLabel()->isHidden());
            EXPECT_TRUE(dlg.OkButton()->isEnabled());
            EXPECT_EQ(dlg.Seeds(), read.seeds);
        } else {
            // Without this check an empty parser error would match an empty label, and the case
            // would pass with no reason shown.
            ASSERT_FALSE(read.error.isEmpty());
            EXPECT_EQ(dlg.ErrorLabel()->text(), read.error);
            EXPECT_FALSE(dlg.ErrorLabel()->isHidden());
            EXPECT_FALSE(dlg.OkButton()->isEnabled());
            // Nothing is planned for a list that cannot run.
            EXPECT_FALSE(dlg.CountsLabel()->text().contains(QStringLiteral("planned")));
            // accept() is called directly, past the disabled button, so the dialog has to refuse
            // the list there too.
            dlg.accept();
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
    }
}

TEST_F(SeedListDlgTest, AnEmptyBoxSaysWhyOnlyOnceTouchedAndLongCountsDoNotWidenTheDialog)
{
    CSeedListDlg fresh(TenLookupsASeed);
    EXPECT_TRUE(fresh.ErrorLabel()->isHidden());   // nothing typed yet is no mistake
    EXPECT_FALSE(fresh.OkButton()->isEnabled());
    // Trying to accept counts as touching the box: the reason that was held back until now must
    // appear.
    fresh.accept();
    EXPECT_FALSE(fresh.ErrorLabel()->isHidden());

    CSeedListDlg dlg(TenLookupsASeed);
    dlg.SeedsBox()->setPlainText(QStringLiteral("a"));
    dlg.Recount();
    // Measured while the label holds a one-seed text. The same figure is expected after the much
    // longer text below, so the label must not pass the width of its text on to the layout.
    const int width = dlg.layout()->minimumSize().width();
    QStringList many;
    // The numbers 0 to 1499 come once and 0 to 499 a second time, so 2000 lines make 1500 seeds
    // and 500 duplicates. The total above 999 also shows the thousands separator.
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("seed number %1").arg(i % 1500);
    dlg.SeedsBox()->setPlainText(many.join(u'\n'));
    dlg.Recount();
    EXPECT_TRUE(dlg.CountsLabel()->text().startsWith(QStringLiteral("1,500 seeds, 500 duplicates dropped")));
    EXPECT_EQ(dlg.layout()->minimumSize().width(), width);
    dlg.SeedsBox()->clear();   // emptied by the user: now it says why
    dlg.Recount();
    EXPECT_FALSE(dlg.ErrorLabel()->isHidden());
}

TEST_F(SeedListDlgTest, TypingRecountsAfterAShortPause)
{
    CSeedListDlg dlg(TenLookupsASeed);
    dlg.SeedsBox()->setPlainText(QStringLiteral("red shoes\nblue shoes"));
    // Recount() is not called here: the seeds can appear only through the dialog's own delayed
    // recount, which needs the events handled during the wait.
    ASSERT_TRUE(SpinUntil([&] { return dlg.Seeds().size() == 2; }));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
}

// After a load the box holds just the seeds that were kept, one to a line, while the label still
// reports the duplicates dropped from the file. The two therefore disagree on purpose until the
// first edit.
TEST_F(SeedListDlgTest, ALoadedFileFillsTheBoxAndKeepsItsDuplicatesCounted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct SCase {
        const char* name;
        const char* text;
        QStringList seeds;
        const char* counts;
    };
    // In the CSV case the heading row is no seed, the first column alone is read, and the quoted
    // comma stays inside "blue, navy shoes". "RED SHOES" is dropped as a duplicate of the first
    // row.
    const SCase cases[] = {
        {"seeds.txt", "red shoes\n# skip\nblue shoes\nred shoes\n", {QStringLiteral("red shoes"), QStringLiteral("blue shoes")},
         "2 seeds, 1 duplicate dropped, 20 lookups planned, about 2 s"},
        {"seeds.csv", "seed,volume\nred shoes,10\n\"blue, navy shoes\",5\nRED SHOES,1\n",
         {QStringLiteral("red shoes"), QStringLiteral("blue, navy shoes")},
         "2 seeds, 1 duplicate dropped, 20 lookups planned, about 2 s"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteUtf8File(path, QString::fromUtf8(c.text)));
        CSeedListDlg dlg(TenLookupsASeed);
        dlg.LoadFile(path);
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoading(); }));
        // Handles what is still queued once loading has ended, so that a late change to the box or
        // labels would show in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.Seeds(), c.seeds);
        EXPECT_EQ(dlg.SeedsBox()->toPlainText(), c.seeds.join(u'\n'));
        EXPECT_EQ(dlg.CountsLabel()->text(), QString::fromUtf8(c.counts));
        EXPECT_TRUE(dlg.OkButton()->isEnabled());
        // An edit makes the box the list again.
        dlg.SeedsBox()->appendPlainText(QStringLiteral("green shoes"));
        // The count now comes from the box: two kept lines and the new one make three seeds, and
        // the duplicate of the file is no longer mentioned.
        dlg.Recount();
        EXPECT_EQ(dlg.Seeds().size(), 3);
        EXPECT_TRUE(dlg.CountsLabel()->text().startsWith(QStringLiteral("3 seeds, 0 duplicates dropped")));
    }
}

TEST_F(SeedListDlgTest, AFileThatCannotBeHarvestedLeavesTheBoxAsItWasAndStartsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files fail for different reasons: one character over the length limit, a control
    // character, and no content. The fourth name in the loop is never written, so it stands for a
    // file that is absent.
    ASSERT_TRUE(WriteUtf8File(dir.filePath(QStringLiteral("long.txt")),
                              QStringLiteral("red shoes\n") + QString(kLongestSeed + 1, u'y')));
    ASSERT_TRUE(WriteUtf8File(dir.filePath(QStringLiteral("control.csv")), QStringLiteral("seed\nred\x07shoes\n")));
    ASSERT_TRUE(WriteUtf8File(dir.filePath(QStringLiteral("empty.txt")), QString()));
    for (const char* name : {"missing.txt", "long.txt", "control.csv", "empty.txt"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        CSeedListDlg dlg(TenLookupsASeed);
        // This text would be accepted by itself, so the disabled OK button at the end can only
        // come from the failed load.
        dlg.SeedsBox()->setPlainText(QStringLiteral("green shoes"));
        dlg.LoadFile(path);
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.SeedsBox()->toPlainText(), QStringLiteral("green shoes"));
        // The reader is asked for the same path, so the expected wording follows the reader; it
        // must not be empty, or a blank label would match.
        const QString error = ReadSeedList(path).error;
        ASSERT_FALSE(error.isEmpty());
        EXPECT_EQ(dlg.ErrorLabel()->text(), error);
        EXPECT_FALSE(dlg.OkButton()->isEnabled());
    }
}

TEST_F(SeedListDlgTest, TheSummaryShowsEachSeedAndCopiesAsTabSeparatedLines)
{
    // Times are given in milliseconds: 65'000 shows as 1:05, 3'200 as 0:03, and 3'723'000 as
    // 1:02:03, the hours appearing only when there are some.
    SSeedSummary done{QStringLiteral("red shoes"), 80, 65, 54, 2, 1, 65'000, ERunStatus::kDone};
    // The status is kDone, yet all 54 lookups failed, so the last column must say "failed". The
    // seed above, with 2 failures in 54, still counts as "done".
    SSeedSummary failed{QStringLiteral("blue shoes"), 0, 0, 54, 54, 0, 3'200, ERunStatus::kDone};
    SSeedSummary stopped{QStringLiteral("green shoes"), 3, 3, 4, 0, 0, 3'723'000, ERunStatus::kStopped};
    CSeedSummaryDlg dlg({done, failed, stopped});
    ASSERT_EQ(dlg.Table()->rowCount(), 3);
    const QString expected = QStringLiteral("Seed\tKeywords\tNew\tLookups\tFailed\tRefused\tTime\tEnded\n"
                                            "red shoes\t80\t65\t54\t2\t1\t1:05\tdone\n"
                                            "blue shoes\t0\t0\t54\t54\t0\t0:03\tfailed\n"
                                            "green shoes\t3\t3\t4\t0\t0\t1:02:03\tstopped\n");
    EXPECT_EQ(dlg.Text(), expected);
    ASSERT_TRUE(dlg.Copy());
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}
}

namespace {
// Answers every lookup at once, each service in its first format, with a suggestion for each seed.
CLoopbackHttpServer::CReply AnswerAtOnce(const CLoopbackHttpServer::SRequest& request)
{
    // The path decides between the XML and the JSON answer. The phrase asked plays no part: each
    // answer holds the suggestions for both seeds, and the continued list below relies on that.
    if (request.target.contains("/complete/search"))
        return CLoopbackHttpServer::CReply::Http(
            200, {"Content-Type: text/xml"},
            "<toplevel><CompleteSuggestion><suggestion data=\"red shoes sale\"/></CompleteSuggestion>"
            "<CompleteSuggestion><suggestion data=\"blue shoes sale\"/></CompleteSuggestion></toplevel>",
            "OK");
    return CLoopbackHttpServer::CReply::Http(200, {"Content-Type: application/json"},
                                             "[\"x\",[\"red shoes sale\",\"blue shoes sale\"]]", "OK");
}

class SeedListWindowTest : public SettingsTest {
protected:
    SeedListWindowTest() : m_server(AnswerAtOnce) { }
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The hosts are stored before a test body builds its window, so its lookups to these two
        // services go to the loopback server from the start.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(m_server.Port());
        WriteSetting(Settings::kGoogleSuggestHost, host);
        WriteSetting(Settings::kBingSuggestHost, host);
        // The pacing between lookups and Google's wait between phrases pass at once.
        m_previousClock = CClock::SetInstance(&m_clock);
    }
    // The windows are locals of the test bodies and are gone by now. The former clock has to come
    // back before the fixture, which owns the manual one, is destroyed, or the global instance
    // would point at a dead object.
    void TearDown() override { CClock::SetInstance(m_previousClock); }
    // Runs the window's timer (and the clock) until done holds.
    bool RunUntil(CQuenbrookDlg& dlg, const std::function<bool()>& done)
    {
        // The answers travel over real sockets, so each round moves the manual clock by one timer
        // period, gives the window its tick, and then tests the condition; the waiting between
        // rounds leaves time for replies to arrive.
        return SpinUntil([&] {
            m_clock.Advance(CQuenbrookDlg::kTimerPeriodMs);
            dlg.OnTimer();
            return done();
        });
    }
    // A list of two seeds saved where the first has one lookup left on each chain.
    static SRunState ListNearlyThroughItsFirstSeed()
    {
        SRunState kept;
        kept.seed = QStringLiteral("red shoes");
        kept.language = QStringLiteral("en:English");
        kept.country = QStringLiteral("US");
        kept.seedList = {QStringLiteral("red shoes"), QStringLiteral("blue shoes")};
        kept.seedIndex = 0;
        kept.basePhrases = {QStringLiteral("red shoes"), QStringLiteral("shoes red")};
        // Phrases count from 0, so 1 is "shoes red", the last of the two. One lookup on each of
        // two chains is what the questions below call "2 lookups left".
        kept.Chain(EHarvestService::kGoogle) = {1, 26, std::nullopt};
        kept.Chain(EHarvestService::kBing) = {1, 26, std::nullopt};
        return kept;
    }

    CManualClock m_clock;
    CClock* m_previousClock = nullptr;
    CLoopbackHttpServer m_server;
};

TEST_F(SeedListWindowTest, AnalyzeListStartsTheListWithTheWindowsMarketAndStopEndsIt)
{
    CFakePrompts prompts;
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    dlg.show();
    // The language and country are chosen before the command, because the list takes its market
    // from these boxes and its plan depends on the language.
    dlg.LanguageBox()->setCurrentText(QStringLiteral("de:German"));
    dlg.CountryBox()->setCurrentText(QStringLiteral("DE"));
    dlg.OnCommand(kAnalyzeList);
    CSeedListDlg* list = dlg.SeedListDialog();
    ASSERT_NE(list, nullptr);
    // The plan is the engine's, with the boxes' language and the harvest options.
    list->SeedsBox()->setPlainText(QStringLiteral("red shoes\nblue shoes\nRed Shoes"));
    list->Recount();
    // Compares the first three comma-separated parts and so leaves out the estimated time.
    EXPECT_EQ(list->CountsLabel()->text().section(u',', 0, 2),
              QStringLiteral("2 seeds, 1 duplicate dropped, %1 lookups planned")
                  .arg(dlg.Engine().PlanSeedList(list->Seeds()).lookups));
    list->accept();
    QCoreApplication::processEvents();

    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(dlg.Engine().IsRunGoingOn());
    EXPECT_EQ(dlg.Engine().LanguageText(), QStringLiteral("de:German"));
    EXPECT_EQ(dlg.Engine().CountryText(), QStringLiteral("DE"));
    EXPECT_TRUE(dlg.ProgressText()->toolTip().contains(QStringLiteral(" lookups, seed 1 of 2")))
        << dlg.ProgressText()->toolTip().toStdString();
    EXPECT_GE(dlg.ResultsList()->FindColumn(QString::fromLatin1(ResultColumns::kSeed)), 0);

    // Escape ends the list after the lookups on their way; the second seed is never asked.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    ASSERT_TRUE(RunUntil(dlg, [&] { return !dlg.Engine().IsRunGoingOn(); }));
    // "blue" occurs in the second seed alone, so a request that holds it would prove that the list
    // went on after the stop.
    for (const CLoopbackHttpServer::SRequest& request : m_server.Requests())
        EXPECT_FALSE(request.target.contains("blue")) << request.target.toStdString();
    ASSERT_NE(dlg.SeedSummaryDialog(), nullptr);
    // One row, not two: a seed that was never started has no place in the summary.
    EXPECT_EQ(dlg.SeedSummaryDialog()->Table()->rowCount(), 1);
    EXPECT_EQ(dlg.SeedSummaryDialog()->Table()->item(0, 0)->text(), QStringLiteral("red shoes"));
    EXPECT_TRUE(dlg.StatusText().startsWith(QStringLiteral("Stopped: "))) << dlg.StatusText().toStdString();
}

TEST_F(SeedListWindowTest, TheContinueQuestionOffersAnUnfinishedListWhichGoesOnAtItsSeed)
{
    // Saved before the window is built, so that the window meets it as a run left over from an
    // earlier session.
    ASSERT_TRUE(SaveRunState(ListNearlyThroughItsFirstSeed()));
    CFakePrompts prompts;
    // The index of the button to press; the order of the buttons is checked below, so 0 is certain
    // to mean "Continue It".
    prompts.choices = {0};   // Continue It
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    dlg.show();
    dlg.KeywordBox()->setEditText(QStringLiteral("green shoes"));
    dlg.OnCommand(kAnalyze);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0],
              QStringLiteral("The list run at \"red shoes\" is unfinished (seed 1 of 2, 2 lookups left in it). "
                             "Continue it instead of starting \"green shoes\", discard it, or keep it for later?"));
    EXPECT_EQ(prompts.choiceButtons[0], (QStringList{QStringLiteral("Continue It"), QStringLiteral("Discard It"),
                                                     QStringLiteral("Keep It for Later")}));
    EXPECT_TRUE(dlg.ProgressText()->toolTip().contains(QStringLiteral("seed 1 of 2")));

    // The first seed's last lookups answer; the list goes on with the second.
    ASSERT_TRUE(RunUntil(dlg, [&] { return dlg.Engine().SeedListProgress().seed == 2; }));
    EXPECT_TRUE(dlg.ProgressText()->toolTip().contains(QStringLiteral("seed 2 of 2")))
        << dlg.ProgressText()->toolTip().toStdString();
    EXPECT_EQ(dlg.ActivityLog()->Lines().filter(QStringLiteral("\tSeed list\tred shoes: ")).size(), 1)
        << dlg.ActivityLog()->Lines().join(u'\n').toStdString();
    // One row for each seed. Waiting for the second row before stopping makes sure that "blue
    // shoes" has found its keyword.
    ASSERT_TRUE(RunUntil(dlg, [&] { return dlg.Results().GetRowCount() == 2; }));
    dlg.OnCommand(kStop);
    ASSERT_TRUE(RunUntil(dlg, [&] { return !dlg.Engine().IsRunGoingOn(); }));

    // Each row names the seed that found it, and the summary names both seeds.
    CGenericTableData& results = dlg.Results();
    for (int row = 0; row < results.GetRowCount(); ++row) {
        const QString keyword = results.GetText(row, QStringLiteral("Keyword"));
        // Chopping the five characters of " sale" turns "red shoes sale" into "red shoes", the
        // seed expected in that row.
        EXPECT_EQ(results.GetText(row, QString::fromLatin1(ResultColumns::kSeed)), keyword.chopped(5))
            << keyword.toStdString();
    }
    CSeedSummaryDlg* summary = dlg.SeedSummaryDialog();
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->Table()->rowCount(), 2);
    // One keyword, one of them new, from two lookups: the last one of each chain. Each answer also
    // held the suggestion for "blue shoes", which must not be counted under this seed.
    EXPECT_TRUE(summary->Text().contains(QStringLiteral("\nred shoes\t1\t1\t2\t0\t0\t")))
        << summary->Text().toStdString();
    EXPECT_EQ(summary->Table()->item(1, 0)->text(), QStringLiteral("blue shoes"));
    // Column 7 is "Ended", the last of the eight. The stop came during this seed, so it is listed
    // as stopped rather than left out.
    EXPECT_EQ(summary->Table()->item(1, 7)->text(), QStringLiteral("stopped"));
}

TEST_F(SeedListWindowTest, AnalyzeListOfAnUnfinishedListAsksToContinueItAndNoStartsItAfresh)
{
    const SRunState kept = ListNearlyThroughItsFirstSeed();
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        // Saved anew in each round, since the round before has continued or discarded the run.
        ASSERT_TRUE(SaveRunState(kept));
        CFakePrompts prompts;
        prompts.answer = answer;
        CQuenbrookDlg dlg;
        dlg.Commands().SetPrompts(&prompts);
        dlg.show();
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
        dlg.OnCommand(kAnalyzeList);
        ASSERT_NE(dlg.SeedListDialog(), nullptr);
        // The very seeds of the unfinished run, in the same order, so that the question is about
        // continuing this list. accept() follows without a recount, so it has to read the box for
        // itself.
        dlg.SeedListDialog()->SeedsBox()->setPlainText(kept.seedList.join(u'\n'));
        dlg.SeedListDialog()->accept();
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_EQ(prompts.questions[0],
                  QStringLiteral("Continue the unfinished list run at \"red shoes\" (seed 1 of 2, 2 lookups left in "
                                 "it)?\n\nNo starts a new run and discards the unfinished one."));
        ASSERT_TRUE(dlg.Engine().IsRunGoingOn());
        // Yes goes on at the first seed's last lookups; No starts the list at its first lookup.
        EXPECT_EQ(dlg.Engine().Cursor(EHarvestService::kBing).phrase, answer == QMessageBox::Yes ? 1 : 0);
        EXPECT_EQ(dlg.Engine().SeedListProgress().seed, 1);
        dlg.OnCommand(kStop);
        ASSERT_TRUE(RunUntil(dlg, [&] { return !dlg.Engine().IsRunGoingOn(); }));
        RemoveRunState(kept);
    }
}
}
