/*
 * Drives the main window through its commands, widgets and timer, and checks the screen, the
 * stored settings and the files left on disk. The plain tests need just the settings fixture; the
 * run tests add a local server that stands in for Google and Bing and holds requests until the
 * test answers them. Such a run goes from StartRun to AnswerAll, then spins until no lookup is in
 * progress, and often calls OnTimer by hand, because a tick is what turns finished lookups into an
 * ended run. Windows often live in an inner block or a smart pointer, so that their destruction,
 * which also saves, happens before the results are read back.
 */
#include "app/QuenbrookDlg.h"
#include "app/ActivityLog.h"
#include "app/ResultsSaver.h"
#include "app/CommandIds.h"
#include "app/HarvestOptionsDlg.h"
#include "app/MainCommands.h"
#include "app/MainMenus.h"
#include "app/MainTemplate.h"
#include "controls/InputKeywordList.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ListFiles.h"
#include "data/SafeWrite.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/ListFiles.h"
#include "engine/RunState.h"
#include "history/HistoryReader.h"
#include "http/Clock.h"
#include "tests/support/ManualClock.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SpinUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// For reads that need a default of their own or the raw text, which ReadSetting does not offer.
const QString kSettings = QStringLiteral("Settings");

class QuenbrookDlgTest : public SettingsTest { };

TEST_F(QuenbrookDlgTest, ControlsStandAtTheirTemplatePlaces)
{
    CQuenbrookDlg dlg;
    // Dialog units scale with the font, so the expected pixels are worked out from this window's
    // own font and the test holds on machines with other fonts.
    const QSize base = DialogBaseUnits(dlg.font());
    // The template itself drives the loop, so a control added there is checked without touching
    // this test. Items with id -1 cannot be looked up by id and are passed over, as are pictures.
    for (const SDialogItem& item : MainDialogTemplate().items) {
        if (item.id == -1 || item.kind == SDialogItem::kPicture)
            continue;
        QWidget* control = dlg.GetDlgItem(item.id);
        ASSERT_NE(control, nullptr) << item.id;
        const QRect expected = MapDialogRect(item.rect, base);
        EXPECT_EQ(control->pos(), expected.topLeft()) << item.id;
        // Height is left out of the comparison: a control may be taller or shorter than its
        // template rectangle and still pass.
        EXPECT_EQ(control->width(), expected.width()) << item.id;
    }
    EXPECT_EQ(dlg.size(), MapDialogRect(QRect(0, 0, 379, 313), base).size());
}

TEST_F(QuenbrookDlgTest, SetUpFillsTheBoxesTabsAndButtons)
{
    CQuenbrookDlg dlg;
    // The constructor alone makes the controls, as the placement test shows; this call comes
    // before the checks of titles, boxes and tabs. Tests that show the window do without it.
    dlg.Initialize();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quenbrook"));
    // The count is asserted before the entries are read, and the first and last entries then pin
    // the order of the list.
    ASSERT_EQ(dlg.LanguageBox()->count(), 6);
    EXPECT_EQ(dlg.LanguageBox()->currentText(), QStringLiteral("en:English"));
    EXPECT_EQ(dlg.LanguageBox()->itemText(5), QStringLiteral("nl:Dutch"));
    ASSERT_EQ(dlg.CountryBox()->count(), 11);
    EXPECT_EQ(dlg.CountryBox()->currentText(), QStringLiteral("US"));
    EXPECT_EQ(dlg.CountryBox()->itemText(10), QStringLiteral("-"));
    EXPECT_EQ(dlg.KeywordBox()->SectionName(), QStringLiteral("Base keywords"));
    EXPECT_EQ(dlg.KeywordBox()->HistoryLimit(), 100);
    EXPECT_TRUE(dlg.KeywordBox()->TrimFlag());
    ASSERT_EQ(dlg.Tabs()->count(), 5);
    EXPECT_EQ(dlg.Tabs()->tabText(0), QStringLiteral("Analyzer"));
    EXPECT_EQ(dlg.Tabs()->tabText(1), QStringLiteral("My Keywords"));
    EXPECT_EQ(dlg.Tabs()->tabText(2), QStringLiteral("Groups"));
    EXPECT_EQ(dlg.Tabs()->tabText(3), QStringLiteral("Map"));
    EXPECT_EQ(dlg.Tabs()->tabText(4), QStringLiteral("History"));
    EXPECT_EQ(dlg.Tabs()->currentIndex(), 0);
    EXPECT_EQ(dlg.GetDlgItem(kResultsList), static_cast<QWidget*>(dlg.ResultsList()));
    EXPECT_EQ(dlg.ResultsList()->GetSectionName(), QStringLiteral("Analyse"));
    EXPECT_EQ(dlg.MyKeywordsList()->GetSectionName(), QStringLiteral("My Keywords"));
    EXPECT_EQ(dlg.ResultsList()->GetColumnCount(), 6);
    EXPECT_TRUE(dlg.ResultsList()->IsKeywordFill());
    for (int id : {kAnalyze, kWipe, kStop, kConfig, kCopy, kExport, kSort, kMore, kAppAbout, kAppTray, kAppExit})
        EXPECT_FALSE(dlg.Button(id)->icon().isNull()) << id;
    // Stop has its icon from the start but stays disabled, because no run is going on.
    EXPECT_FALSE(dlg.Button(kStop)->isEnabled());
    EXPECT_TRUE(dlg.Timer()->isActive());
    // Two seconds between ticks is long for a test, which is why the others call OnTimer directly
    // instead of waiting.
    EXPECT_EQ(dlg.Timer()->interval(), 2000);
}

TEST_F(QuenbrookDlgTest, ResizingMovesAndStretchesTheAnchoredControls)
{
    CQuenbrookDlg dlg;
    dlg.show();
    // Lets the events of the first show settle, so that the rectangles recorded next are final.
    QCoreApplication::processEvents();
    auto geometry = [&](int id) { return dlg.GetDlgItem(id)->geometry(); };
    const QList<int> ids{kTab, kAppExit, kKeyword, kSort, kCounter, kGroup, kAnalyze, kBanner, kLogo};
    // The rectangles before the resize are the reference, so the expectations below are pure
    // differences and do not depend on the font.
    QHash<int, QRect> before;
    for (int id : ids)
        before[id] = geometry(id);
    // Width and height grow by different amounts, so a control that follows the wrong direction is
    // noticed.
    dlg.resize(dlg.size() + QSize(100, 60));
    QCoreApplication::processEvents();

    // adjusted(0, 0, 100, 60) moves just the right and bottom edges, so the control grows in
    // place, while translated moves it with its size unchanged. The tabs stretch both ways and the
    // exit button keeps to the bottom right corner.
    EXPECT_EQ(geometry(kTab), before[kTab].adjusted(0, 0, 100, 60));
    EXPECT_EQ(geometry(kAppExit), before[kAppExit].translated(100, 60));
    EXPECT_EQ(geometry(kKeyword), before[kKeyword].adjusted(0, 0, 100, 0));
    EXPECT_EQ(geometry(kAnalyze), before[kAnalyze].translated(100, 0));
    // The group does both: it moves right by 100 and becomes 60 taller.
    EXPECT_EQ(geometry(kGroup), before[kGroup].translated(100, 0).adjusted(0, 0, 0, 60));
    EXPECT_EQ(geometry(kBanner), before[kBanner].adjusted(0, 0, 100, 0));
    EXPECT_EQ(geometry(kSort), before[kSort]);
    EXPECT_EQ(geometry(kCounter), before[kCounter]);
    EXPECT_EQ(geometry(kLogo), before[kLogo]);
    // The status line is computed from the window's size. In a window of 700 by 500 it is at (12,
    // 478), 640 wide and 18 high, which leaves 48 pixels free on the right and 4 below.
    EXPECT_EQ(dlg.StatusLine()->geometry(), QRect(12, dlg.height() - 22, dlg.width() - 60, 18));
}

TEST_F(QuenbrookDlgTest, FirstStartStoresTheListColoursLaterStartsLeaveThem)
{
    SRowColors results, mine;
    {
        // Constructing the window is enough to store the colours; it is neither initialised nor
        // shown. The block ends it before the entries are read.
        CQuenbrookDlg first;
        results = first.ResultsList()->GetOddRowColors();
        mine = first.MyKeywordsList()->GetSpecialRowColors();
    }
    // The default of -1 stands for a missing entry, so a match shows that the colour was really
    // written.
    EXPECT_EQ(GetProfileInt(QString::fromLatin1(Settings::kResultsListSection), Settings::kRowBackOdd.Entry(), -1),
              int(results.back));
    EXPECT_EQ(GetProfileInt(QString::fromLatin1(Settings::kResultsListSection), Settings::kRowTextOdd.Entry(), -1),
              int(results.text));
    EXPECT_EQ(
        GetProfileInt(QString::fromLatin1(Settings::kMyKeywordsListSection), Settings::kRowBackSpecial.Entry(), -1),
        int(mine.back));
    // All six colours must have an entry, not just the one compared above.
    for (const SIntSetting& color : {Settings::kRowTextOdd, Settings::kRowTextEven, Settings::kRowTextSpecial,
                                     Settings::kRowBackOdd, Settings::kRowBackEven, Settings::kRowBackSpecial})
        EXPECT_NE(GetProfileInt(QString::fromLatin1(Settings::kMyKeywordsListSection), color.Entry(), -1), -1)
            << color.entry;

    // Later starts leave the colours the user chose (the lists write their own when they go).
    WriteProfileInt(QString::fromLatin1(Settings::kResultsListSection), Settings::kRowBackOdd.Entry(), 0x123456);
    {
        CQuenbrookDlg second;
        // Read while the window is still alive: once it goes, its lists write their colours, and
        // the value would no longer tell what the start did.
        EXPECT_EQ(GetProfileInt(QString::fromLatin1(Settings::kResultsListSection), Settings::kRowBackOdd.Entry(), -1),
                  0x123456);
    }
}

TEST_F(QuenbrookDlgTest, GooglePacingIsBackAtOneSecondAtEveryStart)
{
    // A wait of 9 seconds is left in the settings to show that a start overwrites it and does not
    // merely fill in a missing entry.
    WriteProfileInt(QStringLiteral("suggestqueries.google.com"), Settings::kConnectionMinWait.Entry(), 9);
    WriteSetting(Settings::kStopLookupsAtCount, 500);
    {
        CQuenbrookDlg dlg;
        // The limit of 500 is read as it was stored: the start resets the pacing, not the user's
        // other settings.
        EXPECT_EQ(dlg.StopAtCount(), 500);
    }
    EXPECT_EQ(GetProfileInt(QStringLiteral("suggestqueries.google.com"), Settings::kConnectionMinWait.Entry(), 0), 1);
    EXPECT_EQ(GetProfileInt(QStringLiteral("suggestqueries.google.com"), Settings::kConnectionMaxWait.Entry(), 0), 1);

    // The pacing entries are filed under the host's name, so another suggestion host means another
    // section, which must get its one second as well.
    WriteSetting(Settings::kGoogleSuggestHost, QStringLiteral("127.0.0.1:8123"));
    {
        CQuenbrookDlg dlg;
    }
    EXPECT_EQ(GetProfileInt(QStringLiteral("127.0.0.1:8123"), Settings::kConnectionMaxWait.Entry(), 0), 1);
}

TEST_F(QuenbrookDlgTest, IdleTimerTickSetsButtonsAndCounter)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    // Stands in for a tick of the two second timer; it sets the buttons by what is on the current
    // list and whether a run is going on.
    dlg.OnTimer();
    EXPECT_TRUE(dlg.Button(kAnalyze)->isEnabled());
    EXPECT_FALSE(dlg.Button(kStop)->isEnabled());
    // With no rows there is nothing to sort or wipe, so Analyze is the one button of these four
    // that is enabled.
    EXPECT_FALSE(dlg.Button(kSort)->isEnabled());
    EXPECT_FALSE(dlg.Button(kWipe)->isEnabled());
    EXPECT_EQ(dlg.Counter()->text(), QStringLiteral("0 Keywords"));
}

TEST_F(QuenbrookDlgTest, EscapeKeepsTheWindowTheCloseButtonEndsIt)
{
    CQuenbrookDlg dlg;
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.Button(kAppExit)->click();
    // With no run in progress and no close question set, the window ends within the click itself,
    // without waiting for events.
    EXPECT_TRUE(dlg.HasEnded());
}

TEST_F(QuenbrookDlgTest, TheCloseQuestionIsAskedOnlyWhenTheUserClosesAndANoKeepsTheWindow)
{
    CQuenbrookDlg dlg;
    dlg.show();
    // One answer for each expected question: the first keeps the window, the second lets it go.
    // Escape must not use one up, or the order would shift.
    QList<bool> answers{false, true};
    int asked = 0;
    dlg.SetCloseQuestion([&] {
        ++asked;
        return answers.takeFirst();
    });
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(asked, 0);
    dlg.Button(kAppExit)->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dlg.HasEnded());
    dlg.Button(kAppExit)->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dlg.HasEnded());
}

TEST_F(QuenbrookDlgTest, AnalyzeWithTheClearWordEmptiesTheHistory)
{
    // The history is stored as a count and numbered entries, so both are written before the window
    // is made and loads them.
    WriteProfileInt(QString::fromLatin1(Settings::kKeywordHistorySection), Settings::kHistoryCount.Entry(), 1);
    WriteProfileString(QString::fromLatin1(Settings::kKeywordHistorySection), QStringLiteral("1"),
                       QStringLiteral("red shoes"));
    CQuenbrookDlg dlg;
    dlg.Initialize();
    // Makes sure that the entry was loaded, since an empty box at the end would otherwise prove
    // nothing.
    ASSERT_EQ(dlg.KeywordBox()->count(), 1);
    dlg.KeywordBox()->setEditText(QStringLiteral("<Clear>"));
    dlg.OnCommand(kAnalyze);
    EXPECT_EQ(dlg.KeywordBox()->count(), 0);
    // The default of -1 shows that the count is kept as an entry holding 0 and is not just
    // removed.
    EXPECT_EQ(GetProfileInt(QString::fromLatin1(Settings::kKeywordHistorySection), Settings::kHistoryCount.Entry(), -1),
              0);
}
}

namespace {
// A suggestion server on 127.0.0.1 that holds every request until the test lets it answer.
class CHeldServer {
public:
    CHeldServer()
    {
        // Port 0 lets the system choose a free port, so tests do not collide; Host() reports the
        // one that was given.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Several connections may be waiting by the time the signal is handled, so they are
            // taken until none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                m_held.append(socket);
        });
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Counts accepted connections, whose requests may not have arrived in full yet; Request waits
    // for the rest when the text is needed.
    int Held() const { return int(m_held.size()); }
    // The request lines of the held requests.
    QStringList RequestLines()
    {
        QStringList lines;
        // The request line is all that comes before the first carriage return. It holds the path
        // and query, by which a test tells the services and markets apart.
        for (QTcpSocket* socket : m_held)
            lines.append(QString::fromLatin1(Request(socket).split('\r').first()));
        return lines;
    }
    // Answers what is held at this moment. An answer may lead to further lookups on new
    // connections, so tests with a run still open call this again and again until no lookup is in
    // progress.
    void AnswerAll()
    {
        for (QTcpSocket* socket : m_held) {
            // Each service in its first format: an answer of another shape would make it switch formats.
            const bool google = Request(socket).contains("/complete/search");
            // Both formats carry the same suggestion, "red shoes sale", so two answers merge into
            // a single result row.
            socket->write(google ? "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<toplevel><CompleteSuggestion>"
                                   "<suggestion data=\"red shoes sale\"/></CompleteSuggestion></toplevel>"
                                 : "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n"
                                   "[\"red shoes\",[\"red shoes sale\"]]");
            // The answers give no content length, so the end of the connection marks the end of
            // the body. Qt sends the bytes still waiting before it closes.
            socket->disconnectFromHost();
        }
        // The sockets belong to the server object, so the list just forgets them.
        m_held.clear();
    }

private:
    // The whole request first: closing on unread bytes resets the connection.
    QByteArray Request(QTcpSocket* socket)
    {
        // Reading takes the bytes out of the socket, so they are kept here: RequestLines may look
        // at a request that AnswerAll has to examine again later.
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        // An empty line ends the headers, and these requests are read no further than that. The
        // wait is up to two seconds for each new piece; after a timeout the part received so far
        // is returned.
        while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(2000))
            request += socket->readAll();
        return request;
    }

    QTcpServer m_server;
    QList<QTcpSocket*> m_held;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

// The status as the file holds it, not as a reader derives it from the run's process.
int QueryStatus(CHistoryDatabase& db, qint64 run)
{
    CStatement s(db.Handle(), "SELECT status FROM runs WHERE id = ?1");
    // Gives -1 when the history has no run with this id, which keeps a missing row apart from a
    // stored status.
    return s.Bind(1, run).Step() ? int(s.Int(0)) : -1;
}

// Points both suggestion hosts at the held server, so a run stays in progress exactly as long as
// the test wants.
class QuenbrookDlgRunTest : public QuenbrookDlgTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, so that the host entries below go into the settings it has
        // set up.
        QuenbrookDlgTest::SetUp();
        WriteSetting(Settings::kGoogleSuggestHost, m_server.Host());
        WriteSetting(Settings::kBingSuggestHost, m_server.Host());
    }
    // A failed assertion here leaves just this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void StartRun(CQuenbrookDlg& dlg)
    {
        dlg.show();
        dlg.KeywordBox()->setEditText(QStringLiteral("red shoes"));
        dlg.OnCommand(kAnalyze);
        // The lookups count as in progress as soon as the command returns, while their connections
        // reach the server later, with the events that the spin handles.
        ASSERT_EQ(dlg.LookupsInProgress(), 2);   // one Bing and one Google lookup
        ASSERT_TRUE(SpinUntil([&] { return m_server.Held() == 2; }));
    }
    // A member of the fixture, so it outlives the windows, which are local to the test bodies.
    CHeldServer m_server;
};

TEST_F(QuenbrookDlgRunTest, EscapeStopsTheRunAndKeepsTheWindow)
{
    CQuenbrookDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    EXPECT_TRUE(dlg.Button(kStop)->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Stopping drops the lookups that were waiting at once, but the two already sent still run
    // until the server answers them.
    EXPECT_TRUE(dlg.Engine().IsStopped());
    EXPECT_FALSE(dlg.Engine().HasPendingLookups());
    EXPECT_FALSE(dlg.Button(kStop)->isEnabled());

    m_server.AnswerAll();
    // Wait for the answers to be handled first: the checks below are about what happens after the
    // last lookup has ended.
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
    QTest::qWait(200);   // a close request, if one was posted, would have come by now
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.HasEnded());
    EXPECT_EQ(dlg.Results().GetRowCount(), 1);   // answers already on their way are merged
    EXPECT_EQ(m_server.Held(), 0);               // and ask for nothing more
}

TEST_F(QuenbrookDlgRunTest, ProgressShowsDuringTheRunAndItsSummaryStaysUntilTheNextRun)
{
    // Declared before the window, which is given a pointer to it, so it is destroyed after the
    // window.
    CFakePrompts prompts;
    prompts.answer = QMessageBox::No;   // the next run does not continue the stopped one
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    EXPECT_TRUE(dlg.ProgressBar()->isVisible());
    EXPECT_EQ(dlg.ProgressBar()->value(), 0);
    // The 27 lookups are the phrase alone and the phrase with each letter from a to z, so 2 x 27 =
    // 54 per service and 108 for both.
    EXPECT_EQ(dlg.ProgressBar()->maximum(), 108);   // two base phrases, 27 lookups each, both services
    EXPECT_TRUE(dlg.ProgressText()->toolTip().startsWith(QStringLiteral("Google 0/54, Bing 0/54 lookups")))
        << dlg.ProgressText()->toolTip().toStdString();

    // Stop comes before the answers, so they bring no further lookups and the count below stays at
    // exactly 2.
    dlg.OnCommand(kStop);
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
    EXPECT_EQ(dlg.ProgressBar()->value(), 2);
    EXPECT_EQ(dlg.Results().GetRowCount(), 1) << dlg.ProgressText()->toolTip().toStdString();
    // The last answer does not end the run by itself; the next tick notices that nothing is left,
    // writes the summary and hides the progress.
    dlg.OnTimer();   // the run has ended
    // Both services returned the same phrase, hence one keyword found from two lookups.
    const QString summary = QStringLiteral("Stopped: 1 found (1 new), 1 keywords, 2 lookups");
    EXPECT_EQ(dlg.StatusText(), summary) << dlg.StatusText().toStdString();
    EXPECT_FALSE(dlg.ProgressBar()->isVisible());
    EXPECT_FALSE(dlg.ProgressText()->isVisible());
    QCoreApplication::processEvents();   // the Sort the timer posted is no command of the user's
    // A second tick after the posted Sort has run: neither of them may wipe the summary.
    dlg.OnTimer();
    EXPECT_EQ(dlg.StatusText(), summary);

    // Commands, ticks and the mouse over the rows leave it: the hint is the rows' tooltip.
    dlg.OnCommand(kSelectAll);
    dlg.OnTimer();
    EXPECT_EQ(dlg.StatusText(), summary);
    CXTKwListCtrl* list = dlg.ResultsList();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // A tooltip event carries the position twice, in the viewport's coordinates and on the screen.
    // It is sent to the viewport, which is where the rows are drawn.
    QHelpEvent hover(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_EQ(list->ToolTipAt(row.center()), CQuenbrookDlg::ListHint());
    EXPECT_EQ(dlg.StatusText(), summary);

    // The next run starts without the last one's summary (Google's pacing may hold its lookup back).
    dlg.OnCommand(kAnalyze);
    // The run counts as going on from the command itself, even if no request has reached the
    // server yet.
    EXPECT_TRUE(dlg.Engine().IsRunGoingOn());
    EXPECT_TRUE(dlg.StatusText().isEmpty()) << dlg.StatusText().toStdString();
    dlg.OnCommand(kStop);
    // Compared with the lookups in progress rather than with a fixed 2, because a lookup held back
    // by the pacing may never be sent after Stop.
    ASSERT_TRUE(SpinUntil([&] { return m_server.Held() == dlg.LookupsInProgress(); }));
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
}

TEST_F(QuenbrookDlgRunTest, ResultsAreSavedEveryFiveMinutesOfARunAndWhenItEnds)
{
    // This clock moves when told to, so the interval can be tested to the millisecond without
    // waiting for it.
    CManualClock clock;
    CClock* previous = CClock::SetInstance(&clock);
    // Puts the previous clock back on any way out, a failed assertion included. Declared after the
    // clock and before the window, so the window goes first, then the clock is exchanged, and then
    // the manual one is destroyed.
    auto restore = qScopeGuard([&] { CClock::SetInstance(previous); });
    const QString path = GetDataFolder() + kResultsFileName;
    // Gives -1 while the file is missing or cannot be loaded, so it can be polled while the save
    // is under way.
    auto savedRows = [&] {
        CGenericTableData table;
        return LoadTableFile(path, table, nullptr) ? table.GetRowCount() : -1;
    };
    CQuenbrookDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.Results().GetRowCount() == 1; }));
    dlg.OnTimer();
    // One millisecond short of the interval a tick must not save; the single millisecond added
    // below reaches the limit.
    clock.Advance(CQuenbrookDlg::kAutosaveMs - 1);
    dlg.OnTimer();
    EXPECT_FALSE(QFileInfo::exists(path));
    clock.Advance(1);
    dlg.OnTimer();
    // Written beside the window.
    EXPECT_TRUE(SpinUntil([&] { return savedRows() == 1; }));

    // The end of the run writes what came in since, without waiting for the window to close.
    QFile::remove(path);
    // The earlier file has just been removed, so one that turns up from here on comes from the end
    // of the run.
    dlg.OnCommand(kStop);
    // The first answers led to further lookups, which may connect after an AnswerAll has passed,
    // so it is repeated in the loop.
    ASSERT_TRUE(SpinUntil([&] {
        m_server.AnswerAll();
        return dlg.LookupsInProgress() == 0;
    }));
    // This tick ends the run and so starts the save that is checked below.
    dlg.OnTimer();
    ASSERT_FALSE(dlg.Engine().IsRunGoingOn());
    // Compared with the table's present count, since the follow-up answers may have changed it.
    EXPECT_TRUE(SpinUntil([&] { return savedRows() == dlg.Results().GetRowCount(); }));
}

// A device that holds its first write back until released, as a slow disk does.
class CHeldDevice : public QIODevice {
public:
    // Keeps references, so the file and the flag must outlive the device. It opens itself, ready
    // for writing.
    CHeldDevice(QIODevice& file, std::atomic<bool>& released) : m_file(file), m_released(released)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    // For writing only: any read reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Blocks the thread that writes, so the flag must be set from another one. Once it is set,
        // this and later writes pass straight through to the file.
        while (!m_released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_file.write(data, size);
    }

private:
    QIODevice& m_file;
    std::atomic<bool>& m_released;
};

// The window closes while the run's end is still being written: the close waits for that
// write, then saves what came in since, which the older bytes never overwrite.
TEST_F(QuenbrookDlgRunTest, ClosingWhileTheRunsEndIsWrittenLosesNothing)
{
    const QString path = GetDataFolder() + kResultsFileName;
    // Atomic because the flag and the counter are shared between the window's thread, the
    // releasing thread and the writing that goes on beside the window.
    std::atomic<bool> released = false;
    std::atomic<int> writes = 0;
    // Only the results file: the settings and the history are written meanwhile too.
    SetWriteInterposer([&](QIODevice& file) -> std::unique_ptr<QIODevice> {
        const auto* named = qobject_cast<QFileDevice*>(&file);
        // Returning null leaves a write to the file itself. The name is tested with contains, so a
        // file name that merely includes the results file's name is caught too.
        if (!named || !named->fileName().contains(kResultsFileName))
            return nullptr;
        // The first write sees 0 and is held; the second sees 1 and goes through. That lets the
        // close's own save finish normally.
        if (writes++ == 0)
            return std::make_unique<CHeldDevice>(file, released);
        return nullptr;
    });
    // The interposer refers to variables of this test, so it must not stay installed after they
    // are gone.
    auto restore = qScopeGuard([] { SetWriteInterposer({}); });
    // Declared outside the window's block, because the thread is started inside it and joined
    // after the window has gone.
    std::thread releaser;
    {
        CQuenbrookDlg dlg;
        ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
        dlg.OnCommand(kStop);
        ASSERT_TRUE(SpinUntil([&] {
            m_server.AnswerAll();
            return dlg.LookupsInProgress() == 0;
        }));
        dlg.OnTimer();   // the run has ended: its rows go to the saver
        // The whole case depends on the first write being stuck at this point, so anything else
        // ends the test.
        ASSERT_TRUE(dlg.ResultsSaver()->IsWriting());
        // Added after the run's end was handed to the saver, so this row can reach the file just
        // through the save made by the close.
        dlg.Results().SetValue(dlg.Results().AddRow(), QStringLiteral("Keyword"), CVariant::Text(u"added later"));
        // The held write goes on a moment after the close has begun.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
        });
    }
    // A thread must be joined before its object is destroyed, or the program is terminated.
    releaser.join();
    CGenericTableData saved;
    ASSERT_TRUE(LoadTableFile(path, saved, nullptr));
    // The row was added at the end, so it must be found at the last index of the saved table.
    EXPECT_EQ(saved.FindRow(QStringLiteral("Keyword"), CVariant::Text(u"added later")), saved.GetRowCount() - 1);
    // Exactly two writes: the end of the run and the close.
    EXPECT_EQ(writes, 2);
}

// A file that cannot be opened gives the same empty array as an empty one, so callers compare with
// contents that are not empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Count runs 0 to 4 over and over, so rows 0, 5 and 10 share the value 0. Sorting by it therefore
// really moves rows, which the saver test needs.
void FillKeywords(CGenericTableData& table, int rows)
{
    for (int r = 0; r < rows; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("red shoes %1").arg(r)));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(r % 5));
    }
}

// A big table's file is made a part at a time between the window's events: the same bytes as
// at once, of the table as it stands when rows moved meanwhile, and a save dropped before it
// was written leaves the previous file.
TEST_F(QuenbrookDlgTest, ATablesFileMadeBetweenEventsHasTheBytesOfOneMadeAtOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("results.bin"));
    CGenericTableData table;
    FillKeywords(table, 1000);
    // Known earlier contents, to show that a dropped save leaves the file untouched.
    ASSERT_TRUE(WriteFileSafely(path, QByteArray("previous"), nullptr));
    CResultsSaver saver(nullptr, 100);

    saver.SaveTable(path, table);
    // SaveTable has merely begun: no event has been handled yet, so the saver is busy but has
    // nothing to write.
    EXPECT_TRUE(saver.IsBusy());
    EXPECT_FALSE(saver.IsWriting());
    // Finish drops a save whose bytes are not ready. The events handled afterwards must not bring
    // it back.
    saver.Finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(saver.IsBusy());
    EXPECT_EQ(FileBytes(path), QByteArray("previous"));

    int written = 0;
    // Counts the calls, so a report that came twice would show as well as one that never came.
    saver.SaveTable(path, table, [&](bool ok, const QString& message) {
        EXPECT_TRUE(ok) << message.toStdString();
        ++written;
    });
    // Lets part of the file be made before the rows are sorted, so bytes taken from the old order
    // must not end up beside ones from the new order.
    QCoreApplication::processEvents();
    table.SortByColumn(QStringLiteral("Count"), true);
    ASSERT_TRUE(SpinUntil([&] { return written == 1; }));
    EXPECT_FALSE(saver.IsBusy());
    EXPECT_EQ(FileBytes(path), TableFileBytes(table));

    // A newer save of the same file (a run's end during a close) tells who waited for the older one.
    saver.SaveTable(path, table, [&](bool ok, const QString&) { written += ok ? 1 : 100; });
    // Changes the table between the two saves, so the file must show the value of the newer one.
    table.SetValue(0, QStringLiteral("Count"), CVariant::I4(42));
    // This save has no callback of its own. The earlier callback must still be called, taking the
    // count from 1 to 2; a failure would add 100 and the wait below would never be met.
    saver.SaveTable(path, table);
    ASSERT_TRUE(SpinUntil([&] { return written == 2; }));
    EXPECT_EQ(FileBytes(path), TableFileBytes(table));
}

// A close with a big table keeps the window answering while the rows are saved; what the user
// changes meanwhile is saved too.
TEST_F(QuenbrookDlgTest, ACloseWithABigTableSavesBesideTheWindowAndLosesNothing)
{
    const QString path = GetDataFolder() + kResultsFileName;
    // Held by pointer, so the test can destroy the window and then look at the file it leaves.
    auto dlg = std::make_unique<CQuenbrookDlg>();
    dlg->Initialize();
    dlg->show();
    // Exactly the limit: this many rows are already enough for the close to save beside the
    // window.
    FillKeywords(dlg->Results(), CQuenbrookDlg::kCloseSaveBesideRows);
    dlg->RefreshItemCount();

    dlg->close();
    // close() has returned but the window is still there, because it goes when the save is
    // finished.
    EXPECT_TRUE(dlg->isVisible());
    // Row 7 held 7 % 5 = 2 until now; 99 can reach the file just if the change made during the
    // save is picked up.
    dlg->Results().SetValue(7, QStringLiteral("Count"), CVariant::I4(99));
    ASSERT_TRUE(SpinUntil([&] { return !dlg->isVisible(); }));
    // Taken before the window is destroyed, since the table goes with it.
    const QByteArray expected = TableFileBytes(dlg->Results());
    dlg.reset();
    EXPECT_EQ(FileBytes(path), expected);
    CGenericTableData saved;
    ASSERT_TRUE(LoadTableFile(path, saved, nullptr));
    EXPECT_EQ(saved.GetValue(7, QStringLiteral("Count")).AsI4(), 99);
}

TEST_F(QuenbrookDlgRunTest, TheActivityLogTakesTheLookupsTextsAndThisRunShowsTheLatestRunsRows)
{
    CQuenbrookDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    // An older run's row, stamped before this run.
    dlg.Results().SetValue(0, QStringLiteral("Keyword"), CVariant::Text(u"red shoes old"));
    // An early date puts the row before the start of this run, which is how the toggle below tells
    // the two rows apart.
    dlg.Results().SetValue(0, QStringLiteral("Last Seen"), CVariant::Date(1.0));
    dlg.RefreshItemCount();
    m_server.AnswerAll();
    // The old row and the one suggestion that both services returned.
    ASSERT_TRUE(SpinUntil([&] { return dlg.Results().GetRowCount() == 2; }));
    // What the lookups said went to the log, not to the status line.
    const QStringList log = dlg.ActivityLog()->Lines();
    EXPECT_FALSE(log.isEmpty());
    for (const QString& line : log)
        EXPECT_EQ(line.count(u'\t'), 2) << line.toStdString();   // time, source, text
    // The tabs on both sides make this match the source field and not a text that happens to
    // mention the service.
    EXPECT_TRUE(log.filter(QStringLiteral("\tGoogle\t")).size() > 0) << log.join(u'\n').toStdString();
    EXPECT_FALSE(dlg.StatusText().contains(QStringLiteral("Request sent"))) << dlg.StatusText().toStdString();

    dlg.ThisRunToggle()->setChecked(true);
    // The toggle filters the view and not the data: the list shows one row while the counter still
    // knows of two.
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 1);
    EXPECT_EQ(dlg.ResultsList()->GetItemText(0, dlg.ResultsList()->FindColumn(QStringLiteral("Keyword"))),
              QStringLiteral("red shoes sale"));
    EXPECT_EQ(dlg.Counter()->text(), QStringLiteral("1 of 2 Keywords"));
    dlg.ThisRunToggle()->setChecked(false);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 2);

    // Answering led to further lookups, so the run is stopped and the late ones are answered as
    // they arrive.
    dlg.OnCommand(kStop);
    ASSERT_TRUE(SpinUntil([&] {
        m_server.AnswerAll();
        return dlg.LookupsInProgress() == 0;
    }));
}

TEST_F(QuenbrookDlgRunTest, ARunTakesTheLanguageAndCountryAsLastTransferred)
{
    CQuenbrookDlg dlg;
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    dlg.LanguageBox()->setCurrentText(QStringLiteral("de:German"));
    dlg.CountryBox()->setCurrentText(QStringLiteral("DE"));
    dlg.OnCommand(kOpenGoogle);   // no row selected: it only transfers the boxes
    // Changing the boxes does not reach the engine by itself; a command copies them over, even one
    // that does nothing else here.
    EXPECT_EQ(dlg.Engine().LanguageText(), QStringLiteral("de:German"));
    // The two requests held now were sent with the old choice. Their answers let the next lookups
    // start, and those carry the new one.
    m_server.AnswerAll();
    // Bing's next letter asks the German market.
    ASSERT_TRUE(SpinUntil([&] { return m_server.Held() >= 1; }));
    bool german = false;
    ASSERT_TRUE(SpinUntil([&] {
        // Both parts must be in the same line, the path for the service and the market for the
        // country. The result is kept across rounds of the spin, so one match is enough.
        for (const QString& line : m_server.RequestLines())
            german = german
                || (line.contains(QStringLiteral("osjson.aspx")) && line.contains(QStringLiteral("market=de-DE")));
        return german;
    })) << m_server.RequestLines().join(u'\n').toStdString();
    dlg.OnCommand(kStop);
    // Google's next lookup may still be on its way to the server: answer it too when it comes.
    ASSERT_TRUE(SpinUntil([&] {
        m_server.AnswerAll();
        return dlg.LookupsInProgress() == 0;
    }));
}

TEST_F(QuenbrookDlgTest, LanguageAndCountryAreRememberedBetweenStarts)
{
    {
        // The first window is gone at the end of its block, so the second can know the choice from
        // the settings alone.
        CQuenbrookDlg dlg;
        dlg.Initialize();
        dlg.LanguageBox()->setCurrentText(QStringLiteral("fr:French"));
        dlg.CountryBox()->setCurrentText(QStringLiteral("CA"));
    }
    {
        CQuenbrookDlg dlg;
        dlg.Initialize();
        EXPECT_EQ(dlg.LanguageBox()->currentText(), QStringLiteral("fr:French"));
        EXPECT_EQ(dlg.CountryBox()->currentText(), QStringLiteral("CA"));
    }
    // An entry the boxes do not hold gives their first one.
    WriteSetting(Settings::kLanguage, QStringLiteral("xx:Nowhere"));
    CQuenbrookDlg dlg;
    dlg.Initialize();
    EXPECT_EQ(dlg.LanguageBox()->currentText(), QStringLiteral("en:English"));
    // Each box falls back by itself: the unknown language does not touch the stored country.
    EXPECT_EQ(dlg.CountryBox()->currentText(), QStringLiteral("CA"));
}

// The run the close cut short is kept in the history as "stopped", not left "running".
TEST_F(QuenbrookDlgRunTest, ClosingWaitsForTheLookupsInProgressAndKeepsTheRunStopped)
{
    // Held by pointer, so the window can be destroyed before its history is opened again.
    auto dlg = std::make_unique<CQuenbrookDlg>();
    ASSERT_NO_FATAL_FAILURE(StartRun(*dlg));
    // Two lookups are still held by the server, so the close can only be asked for here; the
    // window goes once they have ended.
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    // Gives a premature end time to show itself while nothing has been answered.
    QTest::qWait(150);
    EXPECT_FALSE(dlg->HasEnded());
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg->HasEnded(); }));
    EXPECT_EQ(dlg->LookupsInProgress(), 0);
    dlg.reset();
    CHistoryDatabase history;
    ASSERT_TRUE(history.Open(CHistoryDatabase::DefaultPath())) << history.Problem().toStdString();
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(history);
    ASSERT_FALSE(runs.empty());
    // The record must be the run started above, or the status below would say nothing about it.
    EXPECT_EQ(runs.front().seed, QStringLiteral("red shoes"));
    EXPECT_EQ(QueryStatus(history, runs.front().id), int(ERunStatus::kStopped));
}

TEST_F(QuenbrookDlgRunTest, AnalyzeOffersToContinueTheUnfinishedRunOfTheSameSeed)
{
    SRunState kept;
    kept.seed = QStringLiteral("red shoes");
    kept.language = QStringLiteral("en:English");
    kept.country = QStringLiteral("US");
    kept.basePhrases = {QStringLiteral("red shoes"), QStringLiteral("shoes red"), QStringLiteral("red shoes sale")};
    // Google is at the fourth lookup of the first phrase, Bing at the start of the third. With 27
    // lookups per phrase, Google has 81 - 3 = 78 left and Bing 81 - 54 = 27, which makes the 105
    // in the question.
    kept.Chain(EHarvestService::kGoogle) = {0, 3, std::nullopt};
    kept.Chain(EHarvestService::kBing) = {2, 0, std::nullopt};
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        // Saved anew in each round, because the run of the round before has replaced or advanced
        // it.
        ASSERT_TRUE(SaveRunState(kept));
        CFakePrompts prompts;
        prompts.answer = answer;
        CQuenbrookDlg dlg;
        dlg.Commands().SetPrompts(&prompts);
        dlg.show();
        // The previous round's window saved its rows: Analyze waits for them to load.
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
        dlg.KeywordBox()->setEditText(QStringLiteral("red shoes"));
        dlg.OnCommand(kAnalyze);
        // Asserted before the question is read by its index.
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_EQ(prompts.questions[0],
                  QStringLiteral("Continue the unfinished run for \"red shoes\" (105 lookups left)?\n\nNo starts a "
                                 "new run and discards the unfinished one."));
        EXPECT_EQ(dlg.LookupsInProgress(), 2);
        const CHarvestEngine& engine = dlg.Engine();
        if (answer == QMessageBox::Yes) {
            // Exactly where it stopped: Google at "red shoes+c", Bing at the third phrase alone.
            EXPECT_EQ(engine.BasePhrases(), kept.basePhrases);
            EXPECT_EQ(engine.Cursor(EHarvestService::kGoogle).letter, 3);
            EXPECT_EQ(engine.Cursor(EHarvestService::kBing).phrase, 2);
            // Going on does not use the kept run up: it stays stored while the run is going.
            EXPECT_TRUE(LoadRunState().has_value());
        } else {
            // A fresh run; the kept one is dropped for the new run's start.
            EXPECT_EQ(engine.BasePhrases(), (QStringList{QStringLiteral("red shoes"), QStringLiteral("shoes red")}));
            EXPECT_EQ(engine.Cursor(EHarvestService::kGoogle).letter, 0);
            // The new run stores its own state at its start, so there is still a kept run, but
            // with the two fresh phrases instead of the three old ones.
            ASSERT_TRUE(LoadRunState().has_value());
            EXPECT_EQ(LoadRunState()->basePhrases, engine.BasePhrases());
        }
        // Both requests must be at the server before AnswerAll, which is called just once in this
        // round.
        ASSERT_TRUE(SpinUntil([&] { return m_server.Held() == 2; }));
        dlg.OnCommand(kStop);
        m_server.AnswerAll();
        ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
    }
    // Another seed: the unfinished run may go on, be discarded, or wait for its seed.
    CFakePrompts prompts;
    // The position of the chosen button, here "Keep It for Later" in the list checked below.
    prompts.choices = {2};
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
    dlg.KeywordBox()->setEditText(QStringLiteral("blue shoes"));
    dlg.OnCommand(kAnalyze);
    ASSERT_EQ(prompts.questions.size(), 1);
    // Compared up to the bracket, because the number of lookups left depends on how far the last
    // round came.
    EXPECT_TRUE(prompts.questions[0].startsWith(QStringLiteral("The run for \"red shoes\" is unfinished (")))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(prompts.choiceButtons[0], (QStringList{QStringLiteral("Continue It"), QStringLiteral("Discard It"),
                                                     QStringLiteral("Keep It for Later")}));
    EXPECT_EQ(dlg.Engine().SeedText(), QStringLiteral("blue shoes"));
    dlg.OnCommand(kStop);
    ASSERT_TRUE(SpinUntil([&] { return m_server.Held() == 2; }));
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
    // Both runs are kept, each under its own seed.
    const SSavedRuns saved = LoadSavedRuns();
    EXPECT_NE(saved.FindSeed(QStringLiteral("red shoes")), nullptr);
    EXPECT_NE(saved.FindSeed(QStringLiteral("blue shoes")), nullptr);
}

TEST_F(QuenbrookDlgRunTest, ResumeListsEveryKeptRunToChooseFromTheInterruptedOneAmongThem)
{
    // Builds a run with one base phrase and both services at the same letter, so the letter alone
    // decides how much is left.
    auto run = [](const char* seed, int letter) {
        SRunState state;
        state.seed = QString::fromUtf8(seed);
        state.language = QStringLiteral("en:English");
        state.country = QStringLiteral("US");
        state.basePhrases = {state.seed};
        state.Chain(EHarvestService::kGoogle) = {0, letter, std::nullopt};
        state.Chain(EHarvestService::kBing) = {0, letter, std::nullopt};
        return state;
    };
    // Two runs kept by Stop, then what a run leaves at its start when its program is killed.
    const SRunState runs[] = {run("red shoes", 3), run("blue shoes", 5), run("green shoes", 0)};
    // The order of saving sets the age: green is the newest.
    for (const SRunState& state : runs)
        ASSERT_TRUE(SaveRunState(state));
    CFakePrompts prompts;
    // The first list is cancelled with -1. The second answer takes position 1, which is blue in
    // the order green, blue, red.
    prompts.itemChoices = {-1, 1};
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    dlg.show();
    ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
    EXPECT_TRUE(dlg.IsMenuCommandEnabled(kResumeRun));

    dlg.OnCommand(kResumeRun);   // cancelled: nothing goes on
    ASSERT_EQ(prompts.itemLists.size(), 1);
    // With one phrase and two services there are 54 lookups in all. Red at letter 3 has 54 - 6 =
    // 48 left, blue at 5 has 44 and green at 0 has all 54.
    QStringList offered;
    for (int i = 2; i >= 0; --i)   // newest first
        offered.append(QStringLiteral("Run for \"%1\" (en:English, US), %2 lookups left")
                           .arg(runs[i].seed)
                           .arg(runs[i].LookupsLeft()));
    EXPECT_EQ(prompts.itemLists[0], offered);
    EXPECT_FALSE(dlg.Engine().IsRunGoingOn());

    dlg.OnCommand(kResumeRun);
    EXPECT_EQ(dlg.KeywordBox()->currentText(), QStringLiteral("blue shoes"));
    // The run goes on at the kept letter and does not begin again at 0.
    EXPECT_EQ(dlg.Engine().Cursor(EHarvestService::kGoogle).letter, 5);
    EXPECT_EQ(dlg.LookupsInProgress(), 2);
    ASSERT_TRUE(SpinUntil([&] { return m_server.Held() == 2; }));
    dlg.OnCommand(kStop);
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
    // The resumed run is kept again when it is stopped, so the count stays at three.
    EXPECT_EQ(LoadSavedRuns().runs.size(), 3u);   // the others wait for their turn
}

TEST_F(QuenbrookDlgRunTest, ADamagedRunFileIsNamedKeptAsideAndAFreshRunStarts)
{
    // The file is written before there is a window, so the folder may not exist yet.
    ASSERT_TRUE(QDir().mkpath(GetDataFolder()));
    QFile file(GetDataFolder() + kRunStateFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON that cannot describe a run: the position names phrase 0 while the list of
    // phrases is empty. The damage is in the contents, not in the syntax.
    file.write("{\"seed\":\"red shoes\",\"basePhrases\":[],\"google\":{\"phrase\":0,\"letter\":0,\"modifier\":2}}");
    file.close();
    CFakePrompts prompts;
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    ASSERT_NO_FATAL_FAILURE(StartRun(dlg));
    ASSERT_EQ(prompts.stopMessages.size(), 1);
    EXPECT_TRUE(prompts.stopMessages[0].startsWith(QStringLiteral("The file of unfinished runs was damaged")))
        << prompts.stopMessages[0].toStdString();
    EXPECT_TRUE(prompts.stopMessages[0].endsWith(QStringLiteral(" A new run starts.")));
    // Nothing usable was read, so there is no run to offer and the user gets the message alone.
    EXPECT_TRUE(prompts.questions.isEmpty());
    // The damaged file is kept under a new name, so the state of the fresh run does not overwrite
    // it.
    EXPECT_EQ(QDir(GetDataFolder()).entryList({QStringLiteral("unfinished-run.damaged-*")}).size(), 1);
    dlg.OnCommand(kStop);
    m_server.AnswerAll();
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }));
}

TEST_F(QuenbrookDlgTest, IdleTickOnAListWithRowsEnablesSortAndSortsTheResults)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    CGenericTableData& results = dlg.Results();
    // One keyword has a single service at place 9, the other both services at place 1, so sorting
    // has to swap them.
    results.SetValue(0, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("weak")));
    results.SetValue(0, QStringLiteral("Bing"), CVariant::UI1(9));
    results.SetValue(1, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("strong")));
    results.SetValue(1, QStringLiteral("Google"), CVariant::UI1(1));
    results.SetValue(1, QStringLiteral("Bing"), CVariant::UI1(1));
    dlg.RefreshItemCount();
    dlg.Tabs()->setCurrentIndex(1);
    dlg.OnTimer();   // the My Keywords list is empty
    // The results list has two rows, but the buttons go by the list on the current tab.
    EXPECT_FALSE(dlg.Button(kSort)->isEnabled());

    dlg.MyKeywords() << QStringLiteral("mine");   // rows on the current list are enough
    dlg.RefreshMyKeywords();
    dlg.OnTimer();
    EXPECT_TRUE(dlg.Button(kSort)->isEnabled());
    EXPECT_TRUE(dlg.Button(kWipe)->isEnabled());
    // The counter follows the current tab too: one keyword of the user's, not the two results.
    EXPECT_EQ(dlg.Counter()->text(), QStringLiteral("1 Keywords"));
    QCoreApplication::processEvents();   // the posted Sort
    // The Sort posted by the tick works on the results even though the other tab is in front.
    EXPECT_EQ(results.GetText(0, QStringLiteral("Keyword")), QStringLiteral("strong"));
    // The strength is not set above; the sort adds its column.
    EXPECT_GE(results.FindHeading(QStringLiteral("Strength")), 0);
}
}

namespace {
TEST_F(QuenbrookDlgTest, BothListsAreSavedWhenTheWindowGoesAndLoadedAtTheNextStart)
{
    {
        // The block ends the window, and that is what saves both lists.
        CQuenbrookDlg dlg;
        dlg.Initialize();
        dlg.Results().SetValue(0, QStringLiteral("Keyword"), CVariant::Text(u"red shoes"));
        dlg.Results().SetValue(0, QStringLiteral("Google"), CVariant::UI1(3));
        dlg.MyKeywords() << QStringLiteral("mine") << QStringLiteral("yours");
    }
    {
        CQuenbrookDlg neverShown;
    }   // never loaded the lists: leaves the files alone

    CQuenbrookDlg next;
    next.Initialize();
    // The results load beside the window, so they are not there yet when Initialize returns.
    ASSERT_TRUE(SpinUntil([&] { return !next.IsLoadingResults(); }));
    ASSERT_EQ(next.Results().GetRowCount(), 1);
    EXPECT_EQ(next.Results().GetText(0, QStringLiteral("Keyword")), QStringLiteral("red shoes"));
    // The table gives the stored position itself, whatever the list chooses to show for it.
    EXPECT_EQ(next.Results().GetText(0, QStringLiteral("Google")), QStringLiteral("3"));
    EXPECT_EQ(next.MyKeywords(), (QStringList{QStringLiteral("mine"), QStringLiteral("yours")}));
    EXPECT_EQ(next.ResultsList()->GetItemCount(), 1);
    EXPECT_EQ(next.MyKeywordsList()->GetItemCount(), 2);
}

// A full disk at close: the window stays open with the rows until the user chooses.
TEST_F(QuenbrookDlgTest, AFailedSaveAtCloseKeepsTheWindowOpenAndOffersTheWayOut)
{
    CFakePrompts prompts;
    QTemporaryDir elsewhereDir;
    ASSERT_TRUE(elsewhereDir.isValid());
    const QString elsewhere = elsewhereDir.filePath(QStringLiteral("kept.bin"));
    // Taken before the window is made, so the interposer is removed on any way out, after the
    // window has gone.
    const auto cleanUp = qScopeGuard([] { SetWriteInterposer({}); });
    CQuenbrookDlg dlg;
    dlg.Commands().SetPrompts(&prompts);
    dlg.show();
    ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
    dlg.Results().SetValue(0, QStringLiteral("Keyword"), CVariant::Text(u"red shoes"));
    bool full = true;
    // While the flag is set, every write fails with this message; null lets it go to the file.
    SetWriteInterposer([&](QIODevice& file) -> std::unique_ptr<QIODevice> {
        return full ? std::make_unique<CFailingDevice>(file, 0, QStringLiteral("No space left on device")) : nullptr;
    });
    // Try again (still full), then cancel: the window stays.
    prompts.choices = {0, 3};
    // The choices are positions in the list of buttons: 0 tries again and fails again, which
    // brings the second question, and 3 cancels.
    dlg.close();
    EXPECT_FALSE(dlg.HasEnded());
    ASSERT_EQ(prompts.questions.size(), 2);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("No space left on device"))) << prompts.questions[0].toStdString();
    EXPECT_EQ(prompts.choiceButtons[0], (QStringList{QStringLiteral("Try Again"), QStringLiteral("Save Elsewhere..."),
                                                     QStringLiteral("Close and Lose Them"), QStringLiteral("Cancel")}));
    // Save elsewhere, once there is room: both lists go there and the window goes.
    full = false;
    // Now just the files in the data folder fail, so the save can succeed solely at the place the
    // user names.
    SetWriteInterposer([&](QIODevice& file) -> std::unique_ptr<QIODevice> {
        const auto* device = qobject_cast<QFileDevice*>(&file);
        return device && device->fileName().startsWith(GetDataFolder())
            ? std::make_unique<CFailingDevice>(file, 0, QStringLiteral("No space left on device"))
            : nullptr;
    });
    prompts.choices = {1};
    prompts.saveAnswers = {elsewhere};
    dlg.close();
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    // The user names one file, for the results; the keywords go beside it under their usual name.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(elsewhere).absolutePath() + QStringLiteral("/mykeywords.bin")));
}

TEST_F(QuenbrookDlgTest, HarvestOptionsFromTheWindowMenuReachTheNextRun)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    dlg.LanguageBox()->setCurrentIndex(dlg.LanguageBox()->findText(QStringLiteral("de:German")));
    QAction* entry = nullptr;
    // The entry is looked up by its text among the window's own actions and then triggered, so its
    // place in the menu is tested along with the dialog.
    for (QAction* action : dlg.actions())
        if (action->text() == QStringLiteral("Harvest &Options..."))
            entry = action;
    ASSERT_TRUE(entry);
    entry->trigger();
    CHarvestOptionsDlg* options = nullptr;
    // The dialog opens without blocking and may need some events first, so it is awaited as a
    // child of the window.
    ASSERT_TRUE(SpinUntil([&] { return (options = dlg.findChild<CHarvestOptionsDlg*>()) != nullptr; }));
    // Everything off at first; the words are the language's.
    EXPECT_FALSE(options->LanguageLettersBox()->isChecked());
    EXPECT_FALSE(options->SetBox(EModifierSet::kQuestions)->isChecked());
    EXPECT_TRUE(options->WordsBox(EModifierSet::kQuestions)->text().startsWith(QStringLiteral("wie, was")));
    options->LanguageLettersBox()->setChecked(true);
    options->SetBox(EModifierSet::kComparisons)->setChecked(true);
    options->WordsBox(EModifierSet::kComparisons)->setText(QStringLiteral("vs, oder besser"));
    // Accepting writes the options; nothing of them is read from the settings before this.
    options->accept();

    EXPECT_EQ(ReadSetting(Settings::kLanguageLetters), 1);
    EXPECT_EQ(ReadSetting(Settings::kExpandComparisons), 1);
    // The default is 1, so a result of 0 proves that the entry was written, even for a box left
    // unticked.
    EXPECT_EQ(GetProfileInt(kSettings, Settings::kDigits.Entry(), 1), 0);
    // The name ends with the language, so each language keeps its own words. The blank after the
    // comma is dropped, the one inside "oder besser" stays.
    EXPECT_EQ(GetProfileString(QString::fromLatin1(Settings::kModifiersSection), QStringLiteral("Comparisons de")),
              QStringLiteral("vs,oder besser"));
    // An unchanged set keeps no entry of its own.
    EXPECT_TRUE(
        GetProfileString(QString::fromLatin1(Settings::kModifiersSection), QStringLiteral("Questions de")).isNull());

    // The next Analyze takes them (nothing answers: the host is closed).
    QTcpServer closed;
    // Listening reserves a port that is free, and closing it again leaves an address where
    // connections are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    WriteSetting(Settings::kGoogleSuggestHost, host);
    WriteSetting(Settings::kBingSuggestHost, host);
    dlg.KeywordBox()->setEditText(QStringLiteral("kaffee"));
    dlg.OnCommand(kAnalyze);
    EXPECT_TRUE(dlg.Engine().Options().languageLetters);
    EXPECT_TRUE(dlg.Engine().Options().comparisons);
    // "vs" and "oder besser", the two words entered above.
    EXPECT_EQ(dlg.Engine().Walk().ModifierCount(), 2);
    // A plain run has "b" at position 2, since "c" is at 3. With the language's letters, "ä"
    // follows directly after "a" and not after "z".
    EXPECT_EQ(dlg.Engine().Walk().Letter(2), QStringLiteral("ä"));
    dlg.OnCommand(kStop);
    ASSERT_TRUE(SpinUntil([&] { return dlg.LookupsInProgress() == 0; }, 10000));
}

TEST_F(QuenbrookDlgTest, HarvestOptionsChooseTheSourcesAndKeepAtLeastOne)
{
    WriteSetting(Settings::kSources, QStringLiteral("Google,YouTube"));
    CHarvestOptionsDlg options(QStringLiteral("en:English"));
    // In the order of the services' numbers, since the loop uses the service as the index.
    const QStringList captions{"Google", "Bing",   "DuckDuckGo", "YouTube", "Amazon", "Wikipedia", "Brave", "Yandex",
                               "Ecosia", "Qwant", "Startpage",  "Yahoo",   "eBay",   "Baidu",     "Naver"};
    // Guards that index: a new service without a caption here ends the test instead of reading
    // past the list.
    ASSERT_EQ(captions.size(), kServiceCount);
    for (const EHarvestService service : kAllServices) {
        const QCheckBox* box = options.SourceBox(service);
        EXPECT_EQ(box->text(), captions[int(service)]);
        EXPECT_EQ(box->isChecked(), service == EHarvestService::kGoogle || service == EHarvestService::kYouTube)
            << box->text().toStdString();
    }

    // None ticked: the dialog says so, writes nothing and stays open.
    options.show();
    for (const EHarvestService service : kAllServices)
        options.SourceBox(service)->setChecked(false);
    // A second change, to show later that a refused dialog stores none of its options, not even
    // those unrelated to the sources.
    options.LanguageLettersBox()->setChecked(true);
    CMessageBoxCatcher boxes;
    // A reference, so messages shown later appear in it too.
    const QStringList& shown = boxes.shown;
    options.accept();
    EXPECT_EQ(shown, QStringList{CHarvestOptionsDlg::NoSourceMessage()});
    EXPECT_EQ(CHarvestOptionsDlg::NoSourceMessage(), QStringLiteral("Choose at least one source."));
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(GetProfileString(kSettings, Settings::kSources.Entry()), QStringLiteral("Google,YouTube"));
    EXPECT_EQ(ReadSetting(Settings::kLanguageLetters), 0);

    // Ticked in the opposite order to the one stored below: the entry lists the sources in their
    // fixed order, not as they were chosen.
    options.SourceBox(EHarvestService::kWikipedia)->setChecked(true);
    options.SourceBox(EHarvestService::kBing)->setChecked(true);
    options.accept();
    // Still the one message from before; the second attempt raised none.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(GetProfileString(kSettings, Settings::kSources.Entry()), QStringLiteral("Bing,Wikipedia"));
    const SHarvestOptions read = SHarvestOptions::FromSettings();
    EXPECT_TRUE(read.Asks(EHarvestService::kWikipedia));
    EXPECT_FALSE(read.Asks(EHarvestService::kGoogle));
}

TEST_F(QuenbrookDlgTest, ResultsListShowsTheModifierColumnOnceTheTableHasIt)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    CXTKwListCtrl* list = dlg.ResultsList();
    dlg.Results().SetValue(0, QStringLiteral("Keyword"), CVariant::Text(u"red shoes"));
    dlg.RefreshItemCount();
    // The column depends on what the table holds, so -1 is expected while no row has a modifier.
    EXPECT_EQ(list->FindColumn(QStringLiteral("Modifier")), -1);   // a plain run's list is as it was
    EXPECT_EQ(list->GetColumnCount(), 6);
    dlg.Results().SetValue(1, QStringLiteral("Keyword"), CVariant::Text(u"how to clean red shoes"));
    dlg.Results().SetValue(1, QStringLiteral("Modifier"), CVariant::Text(u"how"));
    dlg.RefreshItemCount();
    const int column = list->FindColumn(QStringLiteral("Modifier"));
    // Added after the six usual columns, so their indexes stay as they were.
    ASSERT_EQ(column, 6);
    // A row from before the column existed shows an empty cell.
    EXPECT_EQ(list->GetItemText(0, column), QString());
    EXPECT_EQ(list->GetItemText(1, column), QStringLiteral("how"));
    EXPECT_EQ(list->GetItemCount(), 2);
}

TEST_F(QuenbrookDlgTest, ResultsListShowsTheFurtherSourcesColumnsOnceTheTableHasThem)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    CXTKwListCtrl* list = dlg.ResultsList();
    CGenericTableData& table = dlg.Results();
    struct {
        const char16_t* keyword;
        int google, duckDuckGo, amazon, sources;   // 0: no position
    } const rows[] = {
        {u"red shoes", 1, 0, 12, 2},
        {u"red shoes men", 0, 3, 0, 1},
        {u"red shoes women", 2, 10, 1, 3},
    };
    for (int r = 0; r < 3; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(rows[r].keyword));
        // A zero is never written, so the cell stays without a value instead of holding the number
        // 0.
        if (rows[r].google)
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(rows[r].google)));
    }
    dlg.RefreshItemCount();
    ASSERT_EQ(list->GetColumnCount(), 6);
    // A run with further sources adds their columns; the list takes them in the sources' order,
    // whichever the table made first, with "Sources" between Count and Strength and "Modifier" last.
    table.SetValue(0, QStringLiteral("Modifier"), CVariant::Text(u"for"));
    for (int r = 0; r < 3; ++r) {
        // Row 0 has an Amazon place and no DuckDuckGo one, so the table creates the Amazon column
        // first. The list must still put DuckDuckGo before it.
        if (rows[r].amazon)
            table.SetValue(r, QStringLiteral("Amazon"), CVariant::UI1(std::uint8_t(rows[r].amazon)));
        if (rows[r].duckDuckGo)
            table.SetValue(r, QStringLiteral("DuckDuckGo"), CVariant::UI1(std::uint8_t(rows[r].duckDuckGo)));
        table.SetValue(r, QStringLiteral("Sources"), CVariant::UI1(std::uint8_t(rows[r].sources)));
    }
    dlg.RefreshItemCount();
    QStringList headings;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        QString heading;
        list->GetColumnHeading(c, heading);
        headings.append(heading);
    }
    // Bing is there without a single value: it belongs to the six usual columns, unlike the
    // further sources.
    EXPECT_EQ(headings, (QStringList{"#", "Keyword", "Google", "Bing", "DuckDuckGo", "Amazon", "Count", "Sources",
                                     "Strength", "Modifier"}));

    const int duckDuckGo = list->FindColumn(QStringLiteral("DuckDuckGo"));
    const int amazon = list->FindColumn(QStringLiteral("Amazon"));
    const int sources = list->FindColumn(QStringLiteral("Sources"));
    auto columnTexts = [&](int column) {
        QStringList texts;
        for (int r = 0; r < list->GetItemCount(); ++r)
            texts.append(list->GetItemText(r, column));
        return texts;
    };
    // Positions show as "x" until "Show Positions"; "Sources" is always the number.
    EXPECT_EQ(columnTexts(duckDuckGo), (QStringList{"", "x", "x"}));
    EXPECT_EQ(columnTexts(amazon), (QStringList{"x", "", "x"}));
    EXPECT_EQ(columnTexts(sources), (QStringList{"2", "1", "3"}));
    list->SetShowPositions(true);
    EXPECT_EQ(columnTexts(duckDuckGo), (QStringList{"", "3", "10"}));
    EXPECT_EQ(columnTexts(amazon), (QStringList{"12", "", "1"}));

    // Sorting goes by the column's numbers (as Google's: ascending lists the largest first and
    // rows without a position last), not by their texts.
    list->SortByColumn(duckDuckGo, true);
    // Compared as texts, "10" and "3" would come out the other way round; the row without a place
    // stays last.
    EXPECT_EQ(columnTexts(duckDuckGo), (QStringList{"10", "3", ""}));
    list->SortByColumn(sources, false);
    EXPECT_EQ(columnTexts(sources), (QStringList{"1", "2", "3"}));
    // The keywords moved along with their numbers 1, 2 and 3, so whole rows were sorted and not
    // just one column.
    EXPECT_EQ(columnTexts(list->FindColumn(QStringLiteral("Keyword"))),
              (QStringList{"red shoes men", "red shoes", "red shoes women"}));
}

// A damaged file may repeat one message per row; the window shows each text at most three times.
TEST_F(QuenbrookDlgTest, RepeatedListFileMessagesAreShownAtMostThreeTimes)
{
    CQuenbrookDlg dlg;
    // Catches the message boxes and keeps their texts, so none of them waits for a click.
    CMessageBoxCatcher boxes;
    const QStringList& shown = boxes.shown;
    for (int i = 0; i < 50; ++i)
        dlg.ShowMessage(QStringLiteral("damaged"));
    dlg.ShowMessage(QStringLiteral("cannot write"));
    // The limit is counted per text: 50 calls give three boxes, and a different message still gets
    // through afterwards.
    EXPECT_EQ(shown, (QStringList{"damaged", "damaged", "damaged", "cannot write"}));
}
}
