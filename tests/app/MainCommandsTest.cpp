/*
 * Drives the main window through command ids, menus, keys and filter boxes, and checks the lists,
 * clipboard, exported files, settings and browser calls that result. The fixture builds a fresh
 * window per test with scripted prompts; a test adds rows, selects some, queues answers, issues a
 * command and compares. List commands act on the current tab, index 0 for the results and 1 for My
 * Keywords, so the tab must be set first. Long sorts, copies and exports end between events or on
 * a worker, so those tests spin until the work is over before looking.
 */
#include "app/MainCommands.h"
#include "CommandTestSupport.h"
#include "app/ActivityLog.h"
#include "app/CommandIds.h"
#include "app/ExportFiles.h"
#include "app/ExportRun.h"
#include "app/QuenbrookDlg.h"
#include "app/SettingsDlg.h"
#include "controls/InputKeywordList.h"
#include "controls/ListCtrlVisualSetupDlg.h"
#include "controls/ListFilterBox.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/KeywordFilter.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"
#include "data/UnicodeTextFile.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SourcesTableFixture.h"
#include "tests/support/SpinUntil.h"
#include "text/VendorTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <numeric>

namespace {
const QString kKeyword = QStringLiteral("Keyword");
// SetUp puts this on the clipboard, so a command that copies nothing can be told from one that
// copies an empty text.
const QString kBefore = QStringLiteral("clipboard before");

// Reads the table itself, hidden rows included and in table order. ShownKeywords below reads the
// list instead; under a filter the two differ.
QStringList TableKeywords(const CGenericTableData& table)
{
    QStringList keywords;
    for (int r = 0; r < table.GetRowCount(); ++r)
        keywords.append(table.GetText(r, QStringLiteral("Keyword")));
    return keywords;
}

class MainCommandsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder. TearDown still runs then, and resetting an empty pointer does nothing.
        ASSERT_TRUE(m_dir.isValid());
        dlg = std::make_unique<CQuenbrookDlg>();
        dlg->Initialize();
        // From here on the commands ask the scripted prompts. Passing nullptr brings the real
        // message boxes back, which the test of the Enter key in the wipe question relies on.
        dlg->Commands().SetPrompts(&prompts);
        QGuiApplication::clipboard()->setText(kBefore);
    }
    // The window was given a pointer to prompts, so it is destroyed first, while the fixture's
    // members still exist.
    void TearDown() override { dlg.reset(); }

    // A results row: the keyword and its positions (0 for none).
    void AddResult(const QString& keyword, int google, int bing)
    {
        CGenericTableData& results = dlg->Results();
        // Read once, before the first SetValue: that call creates the row, and a count read
        // afterwards would point one row further.
        const int row = results.GetRowCount();
        results.SetValue(row, kKeyword, CVariant::Text(keyword));
        // A position of 0 leaves the cell unset instead of storing a zero. An unset cell is copied
        // as an empty text and exported to the CSV as "-".
        if (google)
            results.SetValue(row, QStringLiteral("Google"), CVariant::UI1(google));
        if (bing)
            results.SetValue(row, QStringLiteral("Bing"), CVariant::UI1(bing));
        // The table was changed directly, so the list has to be told to take the new row count;
        // the counter and the buttons are not refreshed by this helper.
        dlg->ResultsList()->RefreshItemCount();
    }
    void SetMyKeywords(const QStringList& keywords)
    {
        // Replaces the whole keyword list through the reference Keywords() returns, then makes the
        // list count its rows again.
        dlg->MyKeywordsList()->Keywords() = keywords;
        dlg->MyKeywordsList()->RefreshItemCount();
    }
    // Replaces the selection with the given rows. Rows are positions in the list as shown, so
    // under a filter row 1 is the second row shown, not the second of the table. Working on the
    // selection model leaves the current index where it was, which the tests with the focus on
    // another row than the selection need.
    static void Select(CXTListCtrlEx* list, const QList<int>& rows)
    {
        list->UnselectAllRows();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static int Selected(CXTListCtrlEx* list) { return list->GetSelectedCount(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray FileBytes(const QString& path)
    {
        // The marker text keeps a file that is missing or cannot be opened distinct from an empty
        // one.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The file form: FF FE and the text in UTF-16LE.
    static QByteArray Utf16File(const QString& text)
    {
        // Encoded by hand, low byte first, so the expected bytes do not come from the writer under
        // test. The explicit length 2 takes the mark alone; "red\r\n" then gives 2 + 5 * 2 = 12
        // bytes.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    QTemporaryDir m_dir;
    CFakePrompts prompts;
    CRecordingLauncher browser;
    // Declared last, so even without TearDown the window would be destroyed before the prompts,
    // the launcher and the folder.
    std::unique_ptr<CQuenbrookDlg> dlg;
};

// One line per entry: submenus as "Sub > Entry", "text=id", separators as "-".
void DescribeMenu(const QMenu* menu, const QString& prefix, QStringList& lines)
{
    for (const QAction* action : menu->actions()) {
        // The order of the checks matters: a separator has no useful text, and a submenu's own
        // action gives no line but passes its title down as a longer prefix, as in "Copy To
        // Clipboard > All Rows=1454".
        if (action->isSeparator())
            lines.append(prefix + QStringLiteral("-"));
        else if (const QMenu* sub = action->menu())
            DescribeMenu(sub, prefix + sub->title() + QStringLiteral(" > "), lines);
        else
            lines.append(prefix + action->text() + QLatin1Char('=') + QString::number(action->data().toInt()));
    }
}

QStringList Describe(const QMenu* menu)
{
    QStringList lines;
    DescribeMenu(menu, QString(), lines);
    return lines;
}

// Compares whole menus, so a moved separator, a changed text, another order or another command id
// fails the test. The ids are the ones the other tests hand to OnCommand.
TEST(MainMenus, EntriesTextsAndCommands)
{
    // Loaded without a parent, so the test owns the menu and the smart pointer frees it with its
    // submenus.
    std::unique_ptr<QMenu> keywords(LoadMenu(129, nullptr));
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->title(), QStringLiteral("KEYWORDS"));
    // In "Colors && Fonts..." the doubled ampersand is Qt's way to show one; a single one would
    // mark a shortcut letter.
    EXPECT_EQ(
        Describe(keywords.get()),
        (QStringList{"Copy To Clipboard > All Keywords=1019", "Copy To Clipboard > Selected Keywords=1018",
                     "Copy To Clipboard > -", "Copy To Clipboard > All Rows=1454",
                     "Copy To Clipboard > Selected Rows=1455", "-", "Select All=1456", "Unselect All=1457",
                     "Invert Selection=1458", "Delete Selected=1459", "-", "Export Selected To My Keywords=1029", "-",
                     "Open in Browser > Google=1021", "Open in Browser > Yahoo=1022", "Open in Browser > Bing=1023",
                     "-", "Colors && Fonts...=1024", "-", "Analyze Keyword=1055"}));

    std::unique_ptr<QMenu> mine(LoadMenu(130, nullptr));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->title(), QStringLiteral("KEYWORDS"));
    EXPECT_EQ(Describe(mine.get()),
              (QStringList{"Copy To Clipboard > All Keywords=1019", "Copy To Clipboard > Selected Keywords=1018", "-",
                           "Select All=1456", "Unselect All=1457", "Invert Selection=1458", "-",
                           "Delete Selected=1459", "-",
                           "Open in Browser > Google=1021", "Open in Browser > Yahoo=1022",
                           "Open in Browser > Bing=1023", "-", "Colors && Fonts...=1024"}));

    std::unique_ptr<QMenu> exporting(LoadMenu(131, nullptr));
    ASSERT_TRUE(exporting);
    EXPECT_EQ(exporting->title(), QStringLiteral("EXPORT"));
    EXPECT_EQ(Describe(exporting.get()),
              (QStringList{"To Text File=1028", "To My Keywords=1029", "Selected (| - Separator)=1030", "-",
                           "Selected To CSV File=1031", "CSV (UTF-8)=1463", "All Columns To CSV File=1461"}));

    // An id that has no menu gives null, not an empty menu, so a caller has to check the result.
    EXPECT_EQ(LoadMenu(128, nullptr), nullptr);
}

TEST_F(MainCommandsTest, ListsCarryTheirContextMenus)
{
    EXPECT_EQ(dlg->ResultsList()->GetContextMenuId(), 129);
    EXPECT_EQ(dlg->MyKeywordsList()->GetContextMenuId(), 130);
    ASSERT_TRUE(dlg->ResultsList()->GetContextMenu());
    // A menu entry reaches the window: "Select All" from the results list's menu.
    AddResult(QStringLiteral("red"), 1, 0);
    AddResult(QStringLiteral("blue"), 0, 1);
    // Triggers the menu's own action instead of calling OnCommand, so the connection from the menu
    // to the window is tested along with the command.
    FindMenuCommand(dlg->ResultsList()->GetContextMenu(), 1456)->trigger();
    EXPECT_EQ(Selected(dlg->ResultsList()), 2);
}

TEST_F(MainCommandsTest, CopyPutsTheKeywordsOfTheCurrentListOnTheClipboard)
{
    // With no rows the clipboard has to keep its old text; an empty copy would wipe what the user
    // had there.
    dlg->OnCommand(kCopy);   // empty list: nothing
    EXPECT_EQ(Clipboard(), kBefore);

    AddResult(QStringLiteral("red"), 1, 0);
    AddResult(QStringLiteral("blue"), 0, 2);
    AddResult(QStringLiteral("green shoes"), 3, 3);
    dlg->OnCommand(kCopy);
    EXPECT_EQ(Clipboard(), QStringLiteral("red\r\nblue\r\ngreen shoes\r\n"));
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);   // the selection of all rows was only for the copy

    // A selection narrows the copy to its rows, in list order, and a selection the user made
    // survives the command, unlike the temporary one above.
    Select(dlg->ResultsList(), {0, 2});
    dlg->OnCommand(kCopy);
    EXPECT_EQ(Clipboard(), QStringLiteral("red\r\ngreen shoes\r\n"));
    EXPECT_EQ(Selected(dlg->ResultsList()), 2);

    SetMyKeywords({QStringLiteral("mine"), QStringLiteral("yours")});
    // The same command now takes its keywords from the other list, as the current tab decides.
    dlg->Tabs()->setCurrentIndex(1);
    dlg->OnCommand(kCopy);
    EXPECT_EQ(Clipboard(), QStringLiteral("mine\r\nyours\r\n"));
}

TEST_F(MainCommandsTest, ListCopyCommandsTakeTheirColumnLists)
{
    AddResult(QStringLiteral("red"), 3, 0);
    AddResult(QStringLiteral("blue"), 0, 7);
    // The two "selected" commands get a selection of their own, the two "all" commands none. In
    // the row copies an unset cell still takes its place: "red" has Google 3 and no Bing, Count or
    // Strength, so the 3 is followed by three tabs with nothing between them.
    const struct {
        int command;
        QList<int> selected;
        const char* clipboard;
    } cases[] = {
        {1019, {}, "red\r\nblue\r\n"},
        {1018, {1}, "blue\r\n"},   // "keyword" finds the "Keyword" column
        // The rows' columns as the list shows them: "#", "Keyword", "Google", "Bing", "Count", "Strength".
        {1454, {}, "1\tred\t3\t\t\t\r\n2\tblue\t\t7\t\t\r\n"},
        {1455, {0}, "1\tred\t3\t\t\t\r\n"},
    };
    for (const auto& c : cases) {
        // Set anew for every case, since rows left selected by the case before would change what
        // the "selected" commands copy.
        Select(dlg->ResultsList(), c.selected);
        dlg->OnCommand(c.command);
        EXPECT_EQ(Clipboard(), QString::fromUtf8(c.clipboard)) << c.command;
    }

    SetMyKeywords({QStringLiteral("mine"), QStringLiteral("yours")});
    dlg->Tabs()->setCurrentIndex(1);
    Select(dlg->MyKeywordsList(), {1});
    dlg->OnCommand(1018);
    EXPECT_EQ(Clipboard(), QStringLiteral("yours\r\n"));
    // Row 1 was selected for the copy before, yet this command takes both rows: "all" does not
    // look at the selection.
    dlg->OnCommand(1019);
    EXPECT_EQ(Clipboard(), QStringLiteral("mine\r\nyours\r\n"));
}

TEST_F(MainCommandsTest, SelectionCommandsActOnTheCurrentList)
{
    AddResult(QStringLiteral("a"), 1, 0);
    AddResult(QStringLiteral("b"), 1, 0);
    AddResult(QStringLiteral("c"), 1, 0);
    Select(dlg->ResultsList(), {1});
    // Inverting the selection {1} of three rows gives {0, 2}.
    dlg->OnCommand(1458);
    QList<int> rows;
    dlg->ResultsList()->GetSelectedRows(rows);
    EXPECT_EQ(rows, (QList<int>{0, 2}));
    dlg->OnCommand(1457);
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);
    dlg->Tabs()->setCurrentIndex(1);
    SetMyKeywords({QStringLiteral("x"), QStringLiteral("y")});
    dlg->OnCommand(1456);
    EXPECT_EQ(Selected(dlg->MyKeywordsList()), 2);
    // The results were unselected before the tab changed. Select All on My Keywords must not reach
    // over to them.
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);
}

TEST_F(MainCommandsTest, TextFileExportsWriteUtf16Files)
{
    AddResult(QStringLiteral("red"), 1, 0);
    AddResult(QStringLiteral("green"), 1, 0);
    AddResult(QStringLiteral("blue"), 1, 0);
    Select(dlg->ResultsList(), {0, 2});

    // The answers are used up in the order of the commands: 1028 writes lines.txt and 1030 writes
    // bars.txt.
    prompts.saveAnswers = {Path(QStringLiteral("lines.txt")), Path(QStringLiteral("bars.txt"))};
    dlg->OnCommand(1028);
    dlg->OnCommand(1030);
    const QByteArray lines = FileBytes(Path(QStringLiteral("lines.txt")));
    // Two bytes of mark and the eleven characters of "red\r\nblue\r\n" at two bytes each: 2 + 22 =
    // 24.
    EXPECT_EQ(lines.size(), 24);
    EXPECT_EQ(lines, Utf16File(QStringLiteral("red\r\nblue\r\n")));
    // The bar ends each keyword instead of standing between two, so there is one after the last as
    // well.
    EXPECT_EQ(FileBytes(Path(QStringLiteral("bars.txt"))), Utf16File(QStringLiteral("red|blue|")));
    ASSERT_EQ(prompts.saveRequests.size(), 2);
    EXPECT_EQ(prompts.saveRequests[0].title, QStringLiteral("Save File Name"));
    EXPECT_EQ(prompts.saveRequests[0].defaultExtension, QStringLiteral("txt"));
    EXPECT_EQ(prompts.saveRequests[0].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));

    // An existing file is replaced; a cancelled dialog writes nothing and says nothing.
    Select(dlg->ResultsList(), {});
    // One answer for two commands: the 1030 takes it, and the 1028 further down finds none left,
    // which counts as a cancelled dialog.
    prompts.saveAnswers = {Path(QStringLiteral("bars.txt"))};
    dlg->OnCommand(1030);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("bars.txt"))), Utf16File(QStringLiteral("red|green|blue|")));
    // Exporting with nothing selected took all three rows, and must leave nothing selected behind.
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);
    dlg->OnCommand(1028);
    // Three dialogs were answered and one cancelled; the cancelled one is recorded too, as the
    // request is noted before the answer is looked up.
    EXPECT_EQ(prompts.saveRequests.size(), 4);
    EXPECT_TRUE(prompts.stopMessages.isEmpty());
}

TEST_F(MainCommandsTest, CsvExportTakesTheTextsTheResultsListShows)
{
    AddResult(QStringLiteral("red"), 4, 0);
    AddResult(QStringLiteral("blue"), 0, 2);
    AddResult(QStringLiteral("big, red"), 1, 1);
    prompts.saveAnswers = {Path(QStringLiteral("out.csv"))};
    // This export tells whether a keyword was found, not where: Google 4 comes out as "x" and a
    // missing position as "-".
    dlg->OnCommand(1031);
    // A keyword with a comma stays one field.
    EXPECT_EQ(FileBytes(Path(QStringLiteral("out.csv"))),
              Utf16File(QStringLiteral("Keyword,Google #,Bing #\r\nred,x,-\r\nblue,-,x\r\n\"big, red\",x,x\r\n")));
    ASSERT_EQ(prompts.saveRequests.size(), 1);
    EXPECT_EQ(prompts.saveRequests[0].defaultExtension, QStringLiteral("csv"));
    EXPECT_EQ(prompts.saveRequests[0].filter, QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"));
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);

    // "CSV (UTF-8)": the same text in UTF-8, without a byte order mark.
    prompts.saveAnswers = {Path(QStringLiteral("utf8.csv"))};
    dlg->OnCommand(kExportCsvUtf8);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("utf8.csv"))),
              QByteArray("Keyword,Google #,Bing #\r\nred,x,-\r\nblue,-,x\r\n\"big, red\",x,x\r\n"));
}

// Follows the starting folder through four dialogs, two per extension, so that a folder remembered
// for "txt" would show if it leaked into "csv".
TEST_F(MainCommandsTest, SaveDialogRemembersTheFolderPerExtension)
{
    AddResult(QStringLiteral("red"), 1, 0);
    QDir(m_dir.path()).mkpath(QStringLiteral("texts"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tables"));
    // The two empty answers cancel the later dialogs. Those are opened for the starting path they
    // ask for, and being cancelled they leave the remembered folders alone.
    prompts.saveAnswers
        = {Path(QStringLiteral("texts/a.txt")), Path(QStringLiteral("tables/a.csv")), QString(), QString()};
    dlg->OnCommand(1028);
    dlg->OnCommand(1031);
    dlg->OnCommand(1028);
    dlg->OnCommand(1031);
    ASSERT_EQ(prompts.saveRequests.size(), 4);
    // The first dialog of each kind opens in the user's documents.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(prompts.saveRequests[0].initialPath, documents + QStringLiteral("/*.txt"));
    EXPECT_EQ(prompts.saveRequests[1].initialPath, documents + QStringLiteral("/*.csv"));
    EXPECT_EQ(prompts.saveRequests[2].initialPath, Path(QStringLiteral("texts/*.txt")));
    EXPECT_EQ(prompts.saveRequests[3].initialPath, Path(QStringLiteral("tables/*.csv")));
    // What is stored under the extension's name is the folder with the "*.csv" pattern attached,
    // the same text the next dialog gets as its starting path.
    EXPECT_EQ(GetProfileString(QString::fromLatin1(Settings::kFilePathSection), QStringLiteral("csv"), QString()),
              Path(QStringLiteral("tables/*.csv")));

    // With a seed the dialog proposes "<seed>.csv" there; a seed cannot lead it to another folder.
    dlg->KeywordBox()->setEditText(QStringLiteral("../red/shoes: big?"));
    // Setting the box's text does not change the window's seed by itself; this call takes the text
    // over from the controls.
    dlg->UpdateData(true);
    // No answer is left, so the dialog is cancelled; the proposed path in its request is all that
    // is checked.
    dlg->OnCommand(1031);
    EXPECT_EQ(prompts.saveRequests.last().initialPath, Path(QStringLiteral("tables/_red_shoes_ big_.csv")));
}

TEST_F(MainCommandsTest, AFileThatCannotBeCreatedEndsSilently)
{
    AddResult(QStringLiteral("red"), 1, 0);
    prompts.saveAnswers = {Path(QStringLiteral("no/such/folder/a.txt"))};
    dlg->OnCommand(1028);
    // A file that cannot even be created gives no message, in contrast to a write that fails
    // later, which the next test covers.
    EXPECT_TRUE(prompts.stopMessages.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("no/such/folder/a.txt"))));
}

TEST_F(MainCommandsTest, AFailedWriteShowsTheDiskFullMessage)
{
    // The file would take 2 + (41 + 2) * 2 = 88 bytes, well over the 16 allowed below, so the
    // write has to fail.
    AddResult(QStringLiteral("a keyword longer than the file size limit"), 1, 0);
    prompts.saveAnswers = {Path(QStringLiteral("full.txt"))};
    // A file size limit makes the write fail after the file was created, as a full disk would.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default the signal sent on passing the limit ends the process. Ignored, it lets the write
    // return an error that the export can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Lowers the soft limit and keeps the hard one, so the old value can be set again without
    // special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    dlg->OnCommand(1028);
    // The limit holds for the whole process, so it is lifted before the expectations: anything
    // else that writes a file would hit it too.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(prompts.stopMessages, QStringList{QStringLiteral("Disk full while accessing an unnamed file.")});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("full.txt"))));   // no shortened file is left
}

TEST_F(MainCommandsTest, ExportButtonPopsUpItsMenuBelowTheButton)
{
    // The popup itself is left out on an empty list, not just its entries disabled, so the counter
    // stays at 0.
    dlg->OnCommand(kExport);   // empty list: no menu
    EXPECT_EQ(prompts.popups, 0);

    AddResult(QStringLiteral("red"), 1, 0);
    // The scripted menu returns this entry, and the export then asks for a file as if the command
    // had come directly.
    prompts.menuChoice = 1028;
    prompts.saveAnswers = {Path(QStringLiteral("chosen.txt"))};
    dlg->OnCommand(kExport);
    EXPECT_EQ(prompts.popups, 1);
    QAbstractButton* button = dlg->Button(kExport);
    // The expected point is the button's lower left corner in screen coordinates.
    EXPECT_EQ(prompts.popupPoint, button->mapToGlobal(QPoint(0, button->height())));
    EXPECT_TRUE(prompts.grayed.isEmpty());
    EXPECT_EQ(FileBytes(Path(QStringLiteral("chosen.txt"))), Utf16File(QStringLiteral("red\r\n")));

    // On the My Keywords tab the entries that need the results are grayed and do nothing.
    SetMyKeywords({QStringLiteral("mine")});
    dlg->Tabs()->setCurrentIndex(1);
    // Picks an entry that is disabled on this tab. The popup still comes up, so the count reaches
    // 2, but no save dialog may follow: the one request is the earlier export's.
    prompts.menuChoice = 1031;
    dlg->OnCommand(kExport);
    EXPECT_EQ(prompts.popups, 2);
    // Listed in menu order. The two text file exports, 1028 and 1030, stay enabled because they
    // work on My Keywords as well.
    EXPECT_EQ(prompts.grayed, (QList<int>{1029, 1031, 1463, 1461}));
    EXPECT_EQ(prompts.saveRequests.size(), 1);
}

TEST_F(MainCommandsTest, WipeEmptiesTheCurrentListOnlyWhenConfirmed)
{
    dlg->OnCommand(kWipe);   // empty list: no question
    EXPECT_TRUE(prompts.questions.isEmpty());

    AddResult(QStringLiteral("red"), 1, 0);
    AddResult(QStringLiteral("blue"), 0, 1);
    SetMyKeywords({QStringLiteral("mine")});
    // Neither refusal may touch the rows. The scripted yes/no question turns Cancel into No, but
    // the recorded defaults show that this command asks the question with three possible answers.
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        prompts.answer = answer;
        dlg->OnCommand(kWipe);
        // Both counts are checked, since the table holds the rows while the list keeps a count of
        // its own that needs refreshing.
        EXPECT_EQ(dlg->Results().GetRowCount(), 2);
        EXPECT_EQ(dlg->ResultsList()->GetItemCount(), 2);
    }
    EXPECT_EQ(prompts.questions, QStringList(2, QStringLiteral("Wipe All current results.\n\nAre you sure?")));
    EXPECT_EQ(prompts.defaults, QList<QMessageBox::StandardButton>(2, QMessageBox::No));

    prompts.answer = QMessageBox::Yes;
    dlg->OnCommand(kWipe);
    EXPECT_EQ(dlg->Results().GetRowCount(), 0);
    EXPECT_EQ(dlg->ResultsList()->GetItemCount(), 0);
    // Keyword, Google and Bing, the three columns that AddResult created.
    EXPECT_EQ(dlg->Results().GetColumnCount(), 3);   // the columns stay
    // Wiping the results leaves the other tab's keywords alone.
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), QStringList{QStringLiteral("mine")});

    dlg->Tabs()->setCurrentIndex(1);
    dlg->OnCommand(kWipe);
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Wipe All current keywords.\n\nAre you sure?"));
    EXPECT_TRUE(dlg->MyKeywordsList()->Keywords().isEmpty());
    EXPECT_EQ(dlg->MyKeywordsList()->GetItemCount(), 0);
}

// Runs the real message box, as the scripted prompts can record which button is the default but
// not what the Enter key does with it.
TEST_F(MainCommandsTest, EnterInTheRealWipeQuestionKeepsTheList)
{
    dlg->Commands().SetPrompts(nullptr);
    SetMyKeywords({QStringLiteral("mine"), QStringLiteral("yours")});
    dlg->Tabs()->setCurrentIndex(1);
    QString asked;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Queued before the command because OnCommand blocks inside the modal box; the timer then
    // fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion here leaves just the lambda, not the test.
        ASSERT_NE(box, nullptr);
        asked = box->text();
        defaultButton = box->standardButton(static_cast<QAbstractButton*>(box->defaultButton()));
        // Enter presses the default button and closes the box, which lets OnCommand return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    dlg->OnCommand(kWipe);
    EXPECT_EQ(asked, QStringLiteral("Wipe All current keywords.\n\nAre you sure?"));
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords().size(), 2);
}

// Four rows are offered: "Red Shoes" matches the "red shoes" already there, "blue" is new, "BLUE"
// then matches "blue", and "green" is new. So two are added and two counted as already there, and
// the spelling that came first stays.
TEST_F(MainCommandsTest, ToMyKeywordsAddsOnlyKeywordsNewInAnyLetterCase)
{
    AddResult(QStringLiteral("Red Shoes"), 1, 0);
    AddResult(QStringLiteral("blue"), 1, 0);
    AddResult(QStringLiteral("BLUE"), 1, 0);
    AddResult(QStringLiteral("green"), 1, 0);
    SetMyKeywords({QStringLiteral("red shoes")});

    dlg->OnCommand(1029);   // nothing selected: all rows, unselected again
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(),
              (QStringList{QStringLiteral("red shoes"), QStringLiteral("blue"), QStringLiteral("green")}));
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("2 keywords added to My Keywords (2 already there)"));
    EXPECT_EQ(dlg->MyKeywordsList()->GetItemCount(), 3);
    EXPECT_EQ(Selected(dlg->ResultsList()), 0);

    // Only the selected rows, and never from the My Keywords tab.
    AddResult(QStringLiteral("yellow"), 1, 0);
    AddResult(QStringLiteral("white"), 1, 0);
    // The first four results are rows 0 to 3, "yellow" is row 4 and "white" row 5.
    Select(dlg->ResultsList(), {5});
    dlg->Tabs()->setCurrentIndex(1);
    // The command is ignored on this tab though the results still have a selected row; the size
    // stays 3.
    dlg->OnCommand(1029);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords().size(), 3);
    dlg->Tabs()->setCurrentIndex(0);
    dlg->OnCommand(1029);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords().last(), QStringLiteral("white"));
    EXPECT_EQ(dlg->MyKeywordsList()->GetItemCount(), 4);
    // One keyword gives the singular, and the part in brackets is left out when nothing was
    // already there.
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("1 keyword added to My Keywords"));
}

TEST_F(MainCommandsTest, DeleteSelectedRemovesTheSelectedKeywords)
{
    SetMyKeywords({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    dlg->Tabs()->setCurrentIndex(1);
    // The rows are not neighbours, so a delete that took them one by one from the top without
    // allowing for the shift would remove the wrong ones.
    Select(dlg->MyKeywordsList(), {0, 2, 3});
    dlg->OnCommand(1459);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(dlg->MyKeywordsList()->GetItemCount(), 1);
    // The remaining row must not inherit the selection from a deleted one at the same position.
    EXPECT_EQ(Selected(dlg->MyKeywordsList()), 0);
}

// The selection and the focus belong to keywords, not to row numbers, so they have to move along
// when a sort reorders the list. A delete that used the old row numbers would remove other
// keywords.
TEST_F(MainCommandsTest, SelectSortDeleteRemovesExactlyWhatWasSelected)
{
    const QStringList keywords{
        QStringLiteral("delta one"), QStringLiteral("alpha"), QStringLiteral("charlie two three"),
        QStringLiteral("bravo"),     QStringLiteral("echo"),  QStringLiteral("alpha")};
    SetMyKeywords(keywords);
    dlg->Tabs()->setCurrentIndex(1);
    CInputKeywordList* list = dlg->MyKeywordsList();
    Select(list, {1, 2});   // "alpha" (the first of two) and "charlie two three"
    // Puts the focus on "bravo", outside the selection, so that the two are followed separately;
    // NoUpdate keeps the selection as it is.
    list->selectionModel()->setCurrentIndex(list->model()->index(3, 1), QItemSelectionModel::NoUpdate);

    // Heading clicks: "Keyword" both ways, then "#" (word count).
    for (int column : {1, 1, 0}) {
        // Emits the heading's signal directly, so neither a visible window nor a mouse position is
        // needed.
        emit list->GetHeaderCtrl()->sectionClicked(column);
        QStringList selected;
        GetSelectedColumnTexts(*list, kKeyword, selected);
        EXPECT_EQ(selected.size(), 2);
        EXPECT_TRUE(selected.contains(QStringLiteral("alpha"))
                    && selected.contains(QStringLiteral("charlie two three")))
            << selected.join(u'|').toStdString();
        EXPECT_EQ(list->Keywords().value(list->currentIndex().row()), QStringLiteral("bravo"));
    }
    dlg->OnCommand(1459);
    // The order after the last sort is not the point here, so the rest is sorted before comparing.
    // One "alpha" is left: of two equal keywords, just the selected one goes.
    QStringList left = list->Keywords();
    left.sort();
    EXPECT_EQ(left,
              (QStringList{QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("delta one"),
                           QStringLiteral("echo")}));
}

// A short list sorts at once; a long one on a worker, its rows put in a few at a time: the
// rows, their strengths, the selection and the focus come out the same.
TEST_F(MainCommandsTest, ResultsSelectionFollowsItsKeywordsThroughEverySort)
{
    CXTKwListCtrl* list = dlg->ResultsList();
    const QStringList expected{QStringLiteral("middle"), QStringLiteral("weak")};
    auto selected = [&] {
        QStringList texts;
        GetSelectedColumnTexts(*list, kKeyword, texts);
        texts.sort();
        return texts;
    };
    // When a command finished at once the list is already idle and the wait ends immediately, so
    // both passes can share this helper.
    auto run = [&](int id) {
        dlg->OnCommand(id);
        EXPECT_TRUE(SpinUntil([&] { return !list->IsWorking(); }));
    };
    QStringList strengthsAtOnce;
    // The first pass keeps the list's usual threshold, so four rows sort at once. The second
    // lowers it to 0 and sends the same rows to the worker.
    for (const bool aside : {false, true}) {
        SCOPED_TRACE(aside ? "aside" : "at once");
        dlg->Results().RemoveAllRows(false);
        list->SetBackgroundRows(aside ? 0 : CXTListCtrlEx::kBackgroundRows);
        // One row per part stretches the copy for the worker over as many steps as there are rows,
        // the case with the most chances to mix something up.
        list->SetCopyPartRows(1);
        AddResult(QStringLiteral("weak"), 0, 9);
        AddResult(QStringLiteral("strong"), 1, 1);
        AddResult(QStringLiteral("middle"), 3, 0);
        AddResult(QStringLiteral("apple"), 0, 0);
        Select(list, {0, 2});
        // The focus goes to "middle", which is also one of the two selected rows.
        list->selectionModel()->setCurrentIndex(list->model()->index(2, 1), QItemSelectionModel::NoUpdate);

        // "strong" has positions on both services, "middle" a 3 and "weak" a 9 on one, and "apple"
        // none at all, which gives the order expected below.
        run(kSort);   // strength, as at the end of a run
        ASSERT_EQ(TableKeywords(dlg->Results()), (QStringList{"strong", "middle", "weak", "apple"}));
        EXPECT_EQ(selected(), expected);
        QStringList strengths;
        for (int r = 0; r < 4; ++r)
            strengths.append(dlg->Results().GetText(r, QStringLiteral("Strength")));
        // The first pass has nothing to compare with; it leaves its strengths for the second.
        if (aside) {
            EXPECT_EQ(strengths, strengthsAtOnce);
        }
        strengthsAtOnce = strengths;
        for (int column : {1, 0, 2}) {   // Keyword, # and Google headings
            emit list->GetHeaderCtrl()->sectionClicked(column);
            EXPECT_TRUE(SpinUntil([&] { return !list->IsWorking(); }));
            EXPECT_EQ(selected(), expected) << column;
            // The focus is read back by keyword through the current row, as its row number differs
            // from sort to sort.
            EXPECT_EQ(dlg->Results().GetText(list->currentIndex().row(), kKeyword), QStringLiteral("middle"));
        }
        run(1029);   // To My Keywords takes the selected rows
        QStringList mine = dlg->MyKeywordsList()->Keywords();
        mine.sort();
        EXPECT_EQ(mine, expected);
        // Emptied for the next pass: with both keywords still there, the command would add nothing
        // and the check above would pass without proving anything.
        SetMyKeywords({});
    }
}

TEST_F(MainCommandsTest, CopyAndExportAreDisabledOnAnEmptyList)
{
    auto enabled = [&](int id) { return dlg->Button(id)->isEnabled(); };
    EXPECT_FALSE(enabled(kCopy));
    EXPECT_FALSE(enabled(kExport));
    EXPECT_FALSE(enabled(kWipe));
    AddResult(QStringLiteral("red"), 1, 0);
    // AddResult refreshes the list alone; this call on the window brings the buttons up to date.
    dlg->RefreshItemCount();
    EXPECT_TRUE(enabled(kCopy));
    EXPECT_TRUE(enabled(kExport));
    dlg->Tabs()->setCurrentIndex(1);   // My Keywords is empty
    EXPECT_FALSE(enabled(kCopy));
    EXPECT_FALSE(enabled(kExport));
    dlg->Tabs()->setCurrentIndex(0);
    prompts.answer = QMessageBox::Yes;
    // The wipe has to disable the buttons itself, as no refresh is called after it here.
    dlg->OnCommand(kWipe);
    EXPECT_FALSE(enabled(kCopy));
    EXPECT_FALSE(enabled(kExport));
}

TEST_F(MainCommandsTest, OpenInBrowserOpensTheSelectedKeywordForTheLanguage)
{
    AddResult(QStringLiteral("red shoes"), 1, 0);
    AddResult(QStringLiteral("blue"), 1, 0);
    // The language entry decides the address: "de" picks Google's German host and the language and
    // country parameters of all three services.
    dlg->LanguageBox()->setCurrentIndex(dlg->LanguageBox()->findText(QStringLiteral("de:German")));
    Select(dlg->ResultsList(), {0});
    dlg->OnCommand(1021);
    dlg->OnCommand(1022);
    dlg->OnCommand(1023);
    // The space in the keyword is written as %20 in all three addresses.
    EXPECT_EQ(browser.opened,
              (QStringList{QStringLiteral("http://www.google.de/search?q=red%20shoes&num=50&gl=de&hl=de"),
                           QStringLiteral("http://search.yahoo.com/search?p=red%20shoes&n=50&vc=de&vl=lang_de&fl=1"),
                           QStringLiteral("http://www.bing.com/search?q=red%20shoes&count=50&setlang=en-US"
                                          "&setmkt=de-DE&showResults=1")}));

    // English is the United States' Google; My Keywords opens its keywords too.
    dlg->LanguageBox()->setCurrentIndex(0);
    SetMyKeywords({QStringLiteral("mine")});
    dlg->Tabs()->setCurrentIndex(1);
    Select(dlg->MyKeywordsList(), {0});
    dlg->OnCommand(1021);
    EXPECT_EQ(browser.opened.last(), QStringLiteral("http://www.google.com/search?q=mine&num=50&gl=us&hl=en"));
    EXPECT_EQ(browser.opened.size(), 4);

    // No row selected: the status line says what is needed.
    dlg->Tabs()->setCurrentIndex(0);
    Select(dlg->ResultsList(), {});
    // Cleared first, so the text found afterwards must come from this command.
    dlg->SetStatusText(QString());
    dlg->OnCommand(1023);
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("Select one keyword to open it in the browser"));
    EXPECT_EQ(browser.opened.size(), 4);
    EXPECT_TRUE(browser.messages.isEmpty());
}

// Enter means three things depending on the focus: open the focused keyword on a list, press
// Analyze in the seed box, and nothing in the language box. The spy counts clicks on the Analyze
// button to tell them apart.
TEST_F(MainCommandsTest, EnterOnAListRowOpensItsKeywordAndOnlyTheSeedBoxAnalyzes)
{
    AddResult(QStringLiteral("red shoes"), 1, 0);
    AddResult(QStringLiteral("blue"), 1, 0);
    SetMyKeywords({QStringLiteral("mine")});
    dlg->show();
    // The window has to be on screen for its controls to take the focus and the keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QSignalSpy analyze(dlg->Button(kAnalyze), &QAbstractButton::clicked);

    // The row with the focus is opened, even with the selection elsewhere.
    CXTListCtrlEx* list = dlg->ResultsList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 1));
    // Moves the selection to "red shoes" while the current index stays on "blue". Enter has to
    // open "blue" and leave the selection of one row alone.
    Select(list, {0});
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QStringLiteral("http://www.google.com/search?q=blue&num=50&gl=us&hl=en"));
    EXPECT_EQ(Selected(list), 1);
    dlg->Tabs()->setCurrentIndex(1);
    CXTListCtrlEx* mine = dlg->MyKeywordsList();
    mine->setFocus();
    mine->setCurrentIndex(mine->model()->index(0, 1));
    // The Enter key of the number pad has a key code of its own, so it is tested besides Return.
    QTest::keyClick(mine, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_TRUE(browser.opened[1].contains(QStringLiteral("q=mine&"))) << browser.opened[1].toStdString();

    // Elsewhere Enter starts nothing; in the seed box it still presses Analyze.
    dlg->LanguageBox()->setFocus();
    QTest::keyClick(dlg->LanguageBox(), Qt::Key_Return);
    EXPECT_EQ(analyze.count(), 0);
    EXPECT_FALSE(dlg->Engine().IsRunGoingOn());
    dlg->KeywordBox()->setEditText(QString());   // an empty seed asks no service
    dlg->KeywordBox()->setFocus();
    QTest::keyClick(dlg->KeywordBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(analyze.count(), 1);
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(MainCommandsTest, OpenInBrowserOpensUpToTenSelectedKeywordsAfterOneQuestion)
{
    // Eleven rows, one more than the command agrees to open at a time.
    for (int i = 0; i < 11; ++i)
        AddResult(QStringLiteral("red %1").arg(i), 1, 0);
    // Two rows: one question, then a page each; "No" opens none.
    Select(dlg->ResultsList(), {0, 1});
    prompts.answer = QMessageBox::No;
    dlg->OnCommand(1021);
    EXPECT_TRUE(browser.opened.isEmpty());
    prompts.answer = QMessageBox::Yes;
    dlg->OnCommand(1021);
    // Both attempts asked the same question, the refused one and the accepted one.
    EXPECT_EQ(prompts.questions, (QStringList(2, QStringLiteral("Open 2 keywords in the browser?"))));
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_TRUE(browser.opened[1].contains(QStringLiteral("q=red%201&"))) << browser.opened[1].toStdString();

    QList<int> ten(10), eleven(11);
    // Fills the lists with 0, 1, 2 and so on, the row numbers to select.
    std::iota(ten.begin(), ten.end(), 0);
    std::iota(eleven.begin(), eleven.end(), 0);
    Select(dlg->ResultsList(), ten);
    dlg->OnCommand(1023);
    // Two pages from before and ten now. Ten is the largest number accepted.
    EXPECT_EQ(browser.opened.size(), 12);
    // More than ten are refused with a message, and nothing is asked or opened.
    Select(dlg->ResultsList(), eleven);
    dlg->OnCommand(1023);
    EXPECT_EQ(browser.opened.size(), 12);
    // Two questions for the two rows and one for the ten; the eleven were refused before any
    // question.
    EXPECT_EQ(prompts.questions.size(), 3);
    ASSERT_EQ(prompts.stopMessages.size(), 1);
    EXPECT_TRUE(prompts.stopMessages[0].startsWith(QStringLiteral("11 keywords are selected")));
}

TEST_F(MainCommandsTest, ConfigOpensTheSettingsOnTheAppearanceOfTheCurrentList)
{
    // "Config": the settings on the colours and font of the list on show.
    for (const auto& [tab, section] : {std::pair{0, "Analyse"}, std::pair{1, "My Keywords"}}) {
        dlg->Tabs()->setCurrentIndex(tab);
        dlg->OnCommand(kConfig);
        CSettingsDlg* settings = nullptr;
        // The settings window does not block OnCommand, so the test waits until it turns up as a
        // child of the main window.
        ASSERT_TRUE(SpinUntil([&] { return (settings = dlg->findChild<CSettingsDlg*>()) != nullptr; }));
        EXPECT_EQ(settings->CurrentPage(), CSettingsDlg::kAppearancePage);
        EXPECT_EQ(settings->AppearancePage()->GetSectionName(), QLatin1String(section));
        // Removed before the next command, or findChild would return this window again and the
        // check would look at the old page.
        delete settings;
    }
    dlg->OnCommand(kSettings);
    CSettingsDlg* settings = nullptr;
    ASSERT_TRUE(SpinUntil([&] { return (settings = dlg->findChild<CSettingsDlg*>()) != nullptr; }));
    // Opened by the plain command, the settings start on another page than "Config" chooses.
    EXPECT_EQ(settings->CurrentPage(), CSettingsDlg::kHarvestPage);
    delete settings;

    // The list's own "Colors and Fonts..." still opens the colours dialog alone.
    QStringList sections;
    // This dialog is modal and OnCommand blocks in it, so the check is queued beforehand; reject
    // closes the dialog and lets the command return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CListCtrlVisualSetupDlg*>(QApplication::activeModalWidget())) {
            sections.append(dialog->GetSectionName());
            dialog->reject();
        }
    });
    dlg->OnCommand(1024);
    // The loop above left the My Keywords tab current, hence this section. A dialog that did not
    // come up would leave the list empty.
    EXPECT_EQ(sections, QStringList{QStringLiteral("My Keywords")});
}

TEST_F(MainCommandsTest, MenuBarSitsAboveTheControlsAndItsEntriesRunTheWindowsCommands)
{
    CMainMenuBar* bar = dlg->MainMenuBar();
    ASSERT_NE(bar, nullptr);
    dlg->show();
    // Every anchored control keeps below the bar, at any size.
    for (const QSize size : {CQuenbrookDlg::kFirstStartSize, QSize(900, 620)}) {
        dlg->resize(size);
        // Lets the pending resize and layout events run, so the positions read below belong to the
        // new size.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->geometry(), QRect(0, 0, size.width(), bar->sizeHint().height()));
        for (const ECommandId id : {kBanner, kLogo, ECommandId::kKeyword, kAnalyze, kTab})
            EXPECT_GE(dlg->GetDlgItem(id)->y(), bar->height()) << id;
        EXPECT_LE(dlg->GetDlgItem(kTab)->geometry().bottom(), size.height());
    }

    // Runs a command through the bar's own action, then handles posted events, as some commands
    // take effect in a later event.
    auto trigger = [&](int id) {
        ASSERT_NE(bar->CommandAction(id), nullptr) << id;
        bar->CommandAction(id)->trigger();
        QCoreApplication::processEvents();
    };
    // Triggered twice: the entry switches the positions on, then off again, so later checks see
    // the starting state.
    trigger(kShowPositions);
    EXPECT_TRUE(dlg->ResultsList()->ShowsPositions());
    trigger(kShowPositions);
    EXPECT_FALSE(dlg->ResultsList()->ShowsPositions());

    dlg->Tabs()->setCurrentIndex(1);
    SetMyKeywords({QStringLiteral("mine"), QStringLiteral("yours")});
    Select(dlg->MyKeywordsList(), {1});
    trigger(kDeleteSelected);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), QStringList{QStringLiteral("mine")});

    trigger(kCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("mine"));

    trigger(kActivityLog);
    EXPECT_TRUE(dlg->ActivityLog()->isVisible());

    trigger(kSettings);
    CSettingsDlg* settings = nullptr;
    ASSERT_TRUE(SpinUntil([&] { return (settings = dlg->findChild<CSettingsDlg*>()) != nullptr; }));
    // Closes the settings again, so they do not stay open over the checks that follow.
    delete settings;

    // No unfinished run yet: those entries are off. The delete above can be taken back, from
    // the menu too.
    for (QAction* top : bar->actions())
        emit top->menu()->aboutToShow();
    EXPECT_TRUE(bar->CommandAction(kChooseColumns)->isEnabled());
    for (int id : {int(kResumeRun), int(kStop)})
        EXPECT_FALSE(bar->CommandAction(id)->isEnabled()) << id;
    EXPECT_TRUE(bar->CommandAction(kAnalyze)->isEnabled());
    // The copy, the activity log and the settings came after the delete, and none of them may use
    // up the undo step.
    ASSERT_TRUE(bar->CommandAction(kUndo)->isEnabled());
    trigger(kUndo);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), (QStringList{QStringLiteral("mine"), QStringLiteral("yours")}));
}

TEST_F(MainCommandsTest, MoreOpensTheVendorsPage)
{
    dlg->OnCommand(kMore);
    EXPECT_EQ(browser.opened, QStringList{MakeVendorLink(QStringLiteral("more"))});
    // The button and the command id must end in the same action, so a second page is opened.
    dlg->Button(kMore)->click();
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(MainCommandsTest, AnalyzeKeywordStartsARunOnTheSelectedKeyword)
{
    // Lookups go to a loopback port where nothing listens.
    QTcpServer closed;
    // Listening lets the system pick a free port. Once closed again, it refuses connections, so
    // the lookups fail without any traffic leaving the machine.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    WriteSetting(Settings::kGoogleSuggestHost, host);
    WriteSetting(Settings::kBingSuggestHost, host);

    AddResult(QStringLiteral("red shoes"), 1, 0);
    AddResult(QStringLiteral("blue"), 1, 0);
    Select(dlg->ResultsList(), {0, 1});
    dlg->OnCommand(1055);   // two rows: nothing
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg->Engine().IsBusy());

    Select(dlg->ResultsList(), {1});
    // One waiting lookup is enough for the engine to count as running. The command must then leave
    // the seed box alone, and the entry is removed again before the real start.
    dlg->Engine().PendingLookups().append(QStringLiteral("pending"));   // a run is on: nothing
    dlg->OnCommand(1055);
    QCoreApplication::processEvents();
    EXPECT_NE(dlg->KeywordBox()->currentText(), QStringLiteral("blue"));
    dlg->Engine().PendingLookups().clear();

    dlg->OnCommand(1055);
    // The seed box changes at once, but the window's seed and the run follow when the posted
    // command is handled, so the checks stand on both sides of processEvents.
    EXPECT_EQ(dlg->KeywordBox()->currentText(), QStringLiteral("blue"));
    EXPECT_FALSE(dlg->Engine().IsBusy());   // "Analyze" comes as a posted command
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->SeedText(), QStringLiteral("blue"));
    EXPECT_TRUE(dlg->Engine().IsBusy());
    // Lets the failing lookups finish before the window is destroyed.
    ASSERT_TRUE(SpinUntil([&] { return dlg->LookupsInProgress() == 0; }));
}

// Types text into a filter box as the user does and waits until the list shows its rows.
::testing::AssertionResult TypeFilter(CListFilterBox* box, const QString& text)
{
    box->clear();
    QTest::keyClicks(box, text);
    // The filter is not applied in the moment of typing, so the wait is for the list's filter to
    // hold exactly this text. Checks made right after the keys could still see the old rows.
    if (!SpinUntil([&] { return box->List()->Filter().Text() == text; }))
        return ::testing::AssertionFailure() << "the filter " << text.toStdString() << " was not applied";
    return ::testing::AssertionSuccess();
}

// Lists what the user sees: rows left out by the filter are missing and the order is the list's.
// The column is looked up by name, so it may stand anywhere.
QStringList ShownKeywords(const CXTListCtrlEx* list)
{
    QStringList keywords;
    for (int r = 0; r < list->GetItemCount(); ++r)
        keywords.append(list->GetItemText(r, list->FindColumn(QStringLiteral("Keyword"))));
    return keywords;
}

// An expression that backtracks without end is said in the box, and drops no row.
TEST_F(MainCommandsTest, FilterBoxSaysAnExpressionIsTooComplexAndShowsEveryRow)
{
    // Thirty times "a" and then "!" can be split between the two nested repeats in a huge number
    // of ways, and each fails at the end, so the match gives up at its limit.
    AddResult(QString(30, u'a') + u'!', 1, 0);
    AddResult(QStringLiteral("red shoes"), 2, 0);
    CListFilterBox* box = dlg->ResultsFilterBox();
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("/(a+)+$/")));
    EXPECT_TRUE(box->ShowsInvalidExpression());
    EXPECT_EQ(box->toolTip(), QStringLiteral("Invalid expression: expression too complex"));
    // "red shoes" has no "a" and could not match, yet it is shown: a failed expression must not
    // look like a filter that found nothing.
    EXPECT_EQ(ShownKeywords(dlg->ResultsList()).size(), 2);
    // A usable expression afterwards takes the mark away and filters again.
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("/^red/")));
    EXPECT_FALSE(box->ShowsInvalidExpression());
    EXPECT_EQ(ShownKeywords(dlg->ResultsList()), QStringList{QStringLiteral("red shoes")});
}

TEST_F(MainCommandsTest, FilterBoxNarrowsTheResultsListAndTheCommandsTakeTheRowsShown)
{
    for (const char* keyword : {"red shoes", "red boots", "blue shoes", "Red Sandals"})
        AddResult(QString::fromUtf8(keyword), 1, 0);
    CXTKwListCtrl* list = dlg->ResultsList();
    CListFilterBox* box = dlg->ResultsFilterBox();
    ASSERT_TRUE(box && box->isVisibleTo(dlg.get()));

    // Plain words ignore letter case, and a leading minus excludes: "red boots" is dropped for
    // "boots" and "blue shoes" for lacking "red".
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("red -boots")));
    EXPECT_EQ(ShownKeywords(list), (QStringList{QStringLiteral("red shoes"), QStringLiteral("Red Sandals")}));
    EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("2 of 4 Keywords"));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("4"));   // "#" keeps the row's place in the table

    // Copy, the exports and To My Keywords with nothing selected take every row shown.
    dlg->OnCommand(kCopy);
    EXPECT_EQ(Clipboard(), QStringLiteral("red shoes\r\nRed Sandals\r\n"));
    // The copied "#" values are 1 and 4, the places in the table, not 1 and 2 as the rows stand on
    // show.
    dlg->OnCommand(1454);
    EXPECT_EQ(Clipboard(), QStringLiteral("1\tred shoes\t1\t\t\t\r\n4\tRed Sandals\t1\t\t\t\r\n"));
    prompts.saveAnswers = {Path(QStringLiteral("shown.txt")), Path(QStringLiteral("shown.csv"))};
    dlg->OnCommand(1028);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("shown.txt"))), Utf16File(QStringLiteral("red shoes\r\nRed Sandals\r\n")));
    dlg->OnCommand(1031);
    // Cutting two bytes removes the byte order mark, which stands at the start of the file and not
    // in front of a keyword.
    EXPECT_TRUE(FileBytes(Path(QStringLiteral("shown.csv"))).contains(Utf16File(QStringLiteral("Red Sandals")).mid(2)));
    EXPECT_FALSE(FileBytes(Path(QStringLiteral("shown.csv"))).contains(Utf16File(QStringLiteral("boots")).mid(2)));
    dlg->OnCommand(1029);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(),
              (QStringList{QStringLiteral("red shoes"), QStringLiteral("Red Sandals")}));

    // Select All selects the rows shown; a selected row that stays shown stays selected.
    dlg->OnCommand(1456);
    EXPECT_EQ(Selected(list), 2);
    // "Red Sandals" leaves the list and loses its selection, "blue shoes" appears unselected, and
    // "red shoes" stays selected as row 0.
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("shoes")));
    EXPECT_EQ(ShownKeywords(list), (QStringList{QStringLiteral("red shoes"), QStringLiteral("blue shoes")}));
    QList<int> rows;
    list->GetSelectedRows(rows);
    EXPECT_EQ(rows, QList<int>{0});
    dlg->OnCommand(1018);
    EXPECT_EQ(Clipboard(), QStringLiteral("red shoes\r\n"));

    // An expression ignores letter case; one that does not compile is marked and filters nothing.
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("/^red s/")));
    EXPECT_EQ(ShownKeywords(list), (QStringList{QStringLiteral("red shoes"), QStringLiteral("Red Sandals")}));
    EXPECT_FALSE(box->ShowsInvalidExpression());
    // The bracket is left open, so the expression does not compile. All four rows come back and
    // the counter drops its "of".
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("/red (/")));
    EXPECT_TRUE(box->ShowsInvalidExpression());
    EXPECT_TRUE(box->toolTip().startsWith(QStringLiteral("Invalid expression")));
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("4 Keywords"));

    // Rows merged while a filter is on show when they pass it; the table keeps every row.
    ASSERT_TRUE(TypeFilter(box, QStringLiteral("boots")));
    AddResult(QStringLiteral("green boots"), 2, 0);
    AddResult(QStringLiteral("green hats"), 2, 0);
    // "green boots" passes the filter and joins the list at once; "green hats" goes into the table
    // alone.
    EXPECT_EQ(ShownKeywords(list), (QStringList{QStringLiteral("red boots"), QStringLiteral("green boots")}));
    EXPECT_EQ(dlg->Results().GetRowCount(), 6);
    // The counter follows with the window's tick, which is called by hand here instead of waiting
    // for it.
    dlg->OnTimer();
    EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("2 of 6 Keywords"));

    // Each tab keeps its own box and text.
    dlg->Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(box->isVisibleTo(dlg.get()));
    EXPECT_TRUE(dlg->MyKeywordsFilterBox()->isVisibleTo(dlg.get()));
    // My Keywords holds the two rows exported above and has no filter of its own.
    EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("2 Keywords"));
    dlg->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(box->text(), QStringLiteral("boots"));
    box->clear();
    // Clearing the box also takes effect a little later, as typing does.
    ASSERT_TRUE(SpinUntil([&] { return list->GetItemCount() == 6; }));
}

TEST_F(MainCommandsTest, CsvExportCarriesTheModifierColumnWhenTheListShowsIt)
{
    AddResult(QStringLiteral("red shoes"), 1, 0);
    AddResult(QStringLiteral("how to clean red shoes"), 2, 0);
    // Setting one cell creates the column for the table. The row without a modifier then gets an
    // empty last field in the file, not a shorter line.
    dlg->Results().SetValue(1, QStringLiteral("Modifier"), CVariant::Text(u"how"));
    dlg->RefreshItemCount();
    prompts.saveAnswers = {Path(QStringLiteral("m.csv"))};
    dlg->OnCommand(1031);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("m.csv"))),
              Utf16File(QStringLiteral(
                  "Keyword,Google #,Bing #,Modifier\r\nred shoes,x,-,\r\nhow to clean red shoes,x,-,how\r\n")));
}

// FillSourcesTable's "All Columns To CSV File" from the results list as a new user has it: the
// columns it shows (Keyword, Google, Bing, Count, Strength) lead, the others follow; that is the
// table's own order, the same bytes as `quenbrook-cli export csv-all` writes (see the CLI's test).
QString SourcesTableCsvInShownOrder()
{
    return SourcesTableCsv();
}

TEST_F(MainCommandsTest, AllColumnsExportWritesEveryColumnOfTheRowsTaken)
{
    FillSourcesTable(dlg->Results());
    dlg->RefreshItemCount();
    CXTKwListCtrl* list = dlg->ResultsList();
    // The first export goes through the popup, the later two use the command id directly.
    prompts.menuChoice = kExportAllColumnsCsv;
    prompts.saveAnswers
        = {Path(QStringLiteral("all.csv")), Path(QStringLiteral("some.csv")), Path(QStringLiteral("shown.csv"))};
    dlg->OnCommand(kExport);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("all.csv"))), Utf16File(SourcesTableCsvInShownOrder()));
    ASSERT_EQ(prompts.saveRequests.size(), 1);
    EXPECT_EQ(prompts.saveRequests[0].defaultExtension, QStringLiteral("csv"));
    EXPECT_EQ(Selected(list), 0);

    // Selected rows only; under a filter, the rows shown.
    const QString kCrLf = QStringLiteral("\r\n");
    const QStringList lines = SourcesTableCsvInShownOrder().split(kCrLf);
    Select(list, {0, 2});
    dlg->OnCommand(kExportAllColumnsCsv);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("some.csv"))),
              Utf16File(lines[0] + kCrLf + lines[1] + kCrLf + lines[3] + kCrLf));
    list->UnselectAllRows();
    ASSERT_TRUE(TypeFilter(dlg->ResultsFilterBox(), QStringLiteral("big")));
    dlg->OnCommand(kExportAllColumnsCsv);
    EXPECT_EQ(FileBytes(Path(QStringLiteral("shown.csv"))), Utf16File(lines[0] + kCrLf + lines[2] + kCrLf));
    EXPECT_TRUE(prompts.stopMessages.isEmpty());
}

// The columns chosen, in the order they were dragged to, make the "Selected Rows" copy and lead
// the all-columns CSV; the hidden ones follow there, as every column is written.
TEST_F(MainCommandsTest, SelectedRowsAndTheAllColumnsCsvFollowTheChosenColumns)
{
    FillSourcesTable(dlg->Results());
    dlg->RefreshItemCount();
    CXTKwListCtrl* list = dlg->ResultsList();
    list->SetColumnShown(list->FindColumn(QStringLiteral("Google")), false);
    list->SetColumnShown(list->FindColumn(QStringLiteral("Modifier")), true);
    CXTHeaderCtrlEx* header = list->GetHeaderCtrl();
    // moveSection wants the present visual position, which can differ from the column's number, so
    // it is translated first. Position 0 puts Strength even before "#".
    header->moveSection(header->visualIndex(list->FindColumn(QStringLiteral("Strength"))), 0);
    ASSERT_EQ(list->ShownColumnList(), QStringLiteral("Strength,#,Keyword,Bing,Count,Modifier"));

    Select(list, {1});
    dlg->OnCommand(kCopySelectedRows);
    // The clipboard gets the keyword as it is, quotes and comma included, because tabs part the
    // cells.
    EXPECT_EQ(Clipboard(), QStringLiteral("0.5\t2\tred, \"big\" shoes\t2\t1\tfor\r\n"));

    prompts.saveAnswers = {Path(QStringLiteral("chosen.csv"))};
    dlg->OnCommand(kExportAllColumnsCsv);
    // In the CSV the same keyword is quoted and its inner quotes doubled, and "#" is left out,
    // being no column of the table. Google was hidden, so it comes after Modifier with the other
    // columns not shown.
    EXPECT_EQ(FileBytes(Path(QStringLiteral("chosen.csv"))),
              Utf16File(QStringLiteral("Strength,Keyword,Bing,Count,Modifier,Google,DuckDuckGo,YouTube,Amazon,"
                                       "Wikipedia,Sources\r\n0.5,\"red, \"\"big\"\" shoes\",2,1,for,,,,1,,2\r\n")));
}

// A write that fails keeps the file that was there, for a short file and a long one alike.
TEST_F(MainCommandsTest, AFailedAllColumnsExportKeepsThePreviousFile)
{
    const QString path = Path(QStringLiteral("kept.csv"));
    // Three rows make a short file; 20000 rows take the path of the long export, which is built in
    // pieces and written aside.
    for (const int rows : {3, 20000}) {
        SCOPED_TRACE(rows);
        dlg->Results().RemoveAllRows(true);
        FillSourcesTable(dlg->Results());
        for (int r = 3; r < rows; ++r)
            dlg->Results().SetValue(r, kKeyword, CVariant::Text(QStringLiteral("keyword %1").arg(r)));
        dlg->RefreshItemCount();
        // A long export is built between events and written on a worker: wait for its end.
        const auto exportEnded = [&] {
            return !dlg->Commands().Exports().IsBuilding() && !dlg->Commands().Exports().IsWriting();
        };
        prompts.saveAnswers = {path};
        dlg->OnCommand(kExportAllColumnsCsv);
        ASSERT_TRUE(SpinUntil(exportEnded));
        const QByteArray previous = FileBytes(path);
        // Guards the test itself: a first export that failed or came out nearly empty would make
        // the comparison at the end worthless.
        ASSERT_GT(previous.size(), rows * 20);

        // Makes the second export's text differ, so a file that was replaced after all would be
        // noticed.
        dlg->Results().SetValue(0, kKeyword, CVariant::Text(QStringLiteral("changed")));
        prompts.saveAnswers = {path};
        prompts.stopMessages.clear();
        {
            // Lets about half the file through and then fails, the point at which a partly
            // overwritten file would be left behind.
            CFailWritesAfter fail(previous.size() / 2);
            dlg->OnCommand(kExportAllColumnsCsv);
            // The wait stays inside the scope because a long file is written after OnCommand
            // returns; leaving earlier would end the failure before the write. Waiting for the
            // message as well covers the moment between the end of the work and its report.
            ASSERT_TRUE(SpinUntil([&] { return exportEnded() && !prompts.stopMessages.isEmpty(); }));
        }
        EXPECT_EQ(prompts.stopMessages, QStringList{QStringLiteral("Disk full while accessing an unnamed file.")});
        EXPECT_EQ(FileBytes(path), previous);
    }
}

TEST_F(MainCommandsTest, DeleteSelectedUnderAFilterDeletesTheRowsShownAndSelected)
{
    SetMyKeywords(
        {QStringLiteral("red a"), QStringLiteral("blue b"), QStringLiteral("red c"), QStringLiteral("red d")});
    dlg->Tabs()->setCurrentIndex(1);
    CInputKeywordList* list = dlg->MyKeywordsList();
    ASSERT_TRUE(TypeFilter(dlg->MyKeywordsFilterBox(), QStringLiteral("red -c")));
    EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("2 of 4 Keywords"));
    // The rows shown are "red a" and "red d", so row 1 is "red d", the fourth keyword of the whole
    // list. Taking the number for a place in the whole list would delete "blue b".
    Select(list, {1});
    dlg->OnCommand(1459);
    EXPECT_EQ(list->Keywords(),
              (QStringList{QStringLiteral("red a"), QStringLiteral("blue b"), QStringLiteral("red c")}));
    EXPECT_EQ(ShownKeywords(list), QStringList{QStringLiteral("red a")});
    // Select All then Delete Selected leaves the hidden rows alone.
    dlg->OnCommand(1456);
    // One row is shown, so one is deleted; "blue b" and "red c" are hidden by the filter and stay.
    dlg->OnCommand(1459);
    EXPECT_EQ(list->Keywords(), (QStringList{QStringLiteral("blue b"), QStringLiteral("red c")}));
}

TEST_F(MainCommandsTest, DeleteKeyAndUndoOnBothListsPutRowsBackWhereTheyStood)
{
    for (const char* keyword : {"a", "b", "c", "d"})
        AddResult(QString::fromLatin1(keyword), 1, 0);
    SetMyKeywords({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    dlg->show();
    // Keyboard shortcuts are delivered to the active window, so the keys below need it to be
    // active.
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));

    struct SCase {
        int tab;
        CXTListCtrlEx* list;
        QList<int> selected;
        QStringList left;
    };
    // The results lose two rows that are not neighbours, so undo has to put "b" and "d" back at
    // two places; My Keywords loses its first row.
    for (const SCase& c : {SCase{0, dlg->ResultsList(), {1, 3}, {"a", "c"}},
                           SCase{1, dlg->MyKeywordsList(), {0}, {"y", "z"}}}) {
        dlg->Tabs()->setCurrentIndex(c.tab);
        const QStringList before = ShownKeywords(c.list);
        Select(c.list, c.selected);
        c.list->setFocus();
        QTest::keyClick(c.list, Qt::Key_Delete);
        EXPECT_EQ(ShownKeywords(c.list), c.left);
        // The counter follows at once, not at the next tick.
        EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("%1 Keywords").arg(c.left.size()));
        // Sent to the list that has the focus: the undo must apply to the tab on show, and the
        // counter must follow at once here too.
        QTest::keyClick(c.list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ShownKeywords(c.list), before);
        EXPECT_EQ(dlg->Counter()->text(), QStringLiteral("%1 Keywords").arg(before.size()));
        // One level: a second Undo changes nothing.
        dlg->Undo();
        EXPECT_EQ(ShownKeywords(c.list), before);
    }

    // Ctrl+C on a list copies its selected keywords as "Copy" does.
    Select(dlg->MyKeywordsList(), {2});
    QTest::keyClick(dlg->MyKeywordsList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("z\r\n"));

    // To My Keywords is taken back too.
    dlg->Tabs()->setCurrentIndex(0);
    Select(dlg->ResultsList(), {0});
    // Adds "a" to "x", "y" and "z", which makes four. The undo must remove it from My Keywords
    // although the results tab is current.
    dlg->OnCommand(kExportToMyKeywords);
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords().size(), 4);
    dlg->Undo();
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), (QStringList{"x", "y", "z"}));
}

// Under a filter the rows shown follow a delete and its undo instead of being filtered
// again: they must be the rows filtering again would show, also when the filter changed
// in between.
TEST_F(MainCommandsTest, DeleteAndUndoUnderAFilterShowWhatFilteringAgainShows)
{
    CXTKwListCtrl* list = dlg->ResultsList();
    // The yardstick for the list: a new filter run over every keyword of the table, independent of
    // how the list keeps its rows up to date.
    const auto filtered = [&](const QString& text) {
        const CKeywordFilter filter(text);
        QStringList passing;
        for (const QString& keyword : TableKeywords(dlg->Results()))
            if (filter.Matches(keyword))
                passing.append(keyword);
        return passing;
    };
    // The empty text means that the filter stays as it was between the delete and the undo; the
    // other pass changes it to "blue".
    for (const char* between : {"", "blue"}) {
        SCOPED_TRACE(between);
        dlg->Results().RemoveAllRows(false);
        for (const char* keyword : {"red a", "blue b", "red c", "green d", "red blue e", "blue f", "red g"})
            AddResult(QString::fromLatin1(keyword), 1, 0);
        ASSERT_TRUE(TypeFilter(dlg->ResultsFilterBox(), QStringLiteral("red")));
        const QStringList before = ShownKeywords(list);
        ASSERT_EQ(before, filtered(QStringLiteral("red")));

        Select(list, {0, 2, 3});   // red a, red blue e, red g
        // Deletes from three places of the table at once. "red c" is the one row that still passes
        // the filter.
        dlg->OnCommand(kDeleteSelected);
        EXPECT_EQ(TableKeywords(dlg->Results()), (QStringList{"blue b", "red c", "green d", "blue f"}));
        EXPECT_EQ(ShownKeywords(list), QStringList{"red c"});
        const QString text = *between ? QString::fromLatin1(between) : QStringLiteral("red");
        if (*between) {
            ASSERT_TRUE(TypeFilter(dlg->ResultsFilterBox(), text));
        }
        dlg->OnCommand(kUndo);
        EXPECT_EQ(TableKeywords(dlg->Results()),
                  (QStringList{"red a", "blue b", "red c", "green d", "red blue e", "blue f", "red g"}));
        // With "red" kept, the four red rows are back. After the change to "blue" the list must
        // show "blue b", "red blue e" and "blue f", so a restored row is judged by the filter of
        // now, not by the one it was deleted under.
        EXPECT_EQ(ShownKeywords(list), filtered(text));
    }
}

// Under a filter the three answers mean: Yes wipes the rows shown, No wipes all of them, Cancel
// wipes none.
TEST_F(MainCommandsTest, WipeUnderAFilterAsksWhetherToWipeTheKeywordsShownOrAll)
{
    for (const char* keyword : {"red a", "blue b", "red c", "green d"})
        AddResult(QString::fromLatin1(keyword), 1, 0);
    CXTKwListCtrl* list = dlg->ResultsList();
    ASSERT_TRUE(TypeFilter(dlg->ResultsFilterBox(), QStringLiteral("red")));

    prompts.answer = QMessageBox::Cancel;
    dlg->OnCommand(kWipe);
    EXPECT_EQ(prompts.questions.last(), CMainCommands::WipeFilteredQuestion(2, 4));
    // Cancel is the default here, as No would wipe the most.
    EXPECT_EQ(prompts.defaults.last(), QMessageBox::Cancel);
    EXPECT_EQ(dlg->Results().GetRowCount(), 4);

    prompts.answer = QMessageBox::Yes;
    dlg->OnCommand(kWipe);
    EXPECT_EQ(TableKeywords(dlg->Results()), (QStringList{"blue b", "green d"}));
    // The two rows left in the table do not pass the filter, so the list is empty though the table
    // is not.
    EXPECT_EQ(list->GetItemCount(), 0);
    // Puts the rows back between the hidden ones, each at its old place, not at the end.
    dlg->Undo();
    EXPECT_EQ(TableKeywords(dlg->Results()), (QStringList{"red a", "blue b", "red c", "green d"}));
    EXPECT_EQ(ShownKeywords(list), (QStringList{"red a", "red c"}));

    prompts.answer = QMessageBox::No;
    dlg->OnCommand(kWipe);
    // The hidden rows are gone as well. One undo brings all four back.
    EXPECT_EQ(dlg->Results().GetRowCount(), 0);
    dlg->Undo();
    EXPECT_EQ(dlg->Results().GetRowCount(), 4);
}

TEST_F(MainCommandsTest, ALongExportIsBuiltInSlicesAndACloseCancelsItOrWaitsForItsFile)
{
    // More rows than one slice and than the progress limit: the text is built between events.
    const int rows = CExportRun::kProgressRows + 7;
    CGenericTableData& results = dlg->Results();
    for (int r = 0; r < rows; ++r) {
        // The comma and the quotes in each keyword make the CSV quote it, so a slice that escaped
        // differently from the whole text would show.
        results.SetValue(r, kKeyword, CVariant::Text(QStringLiteral("keyword, \"%1\"").arg(r)));
        // Runs through the positions 1 to 10 and starts again, as r % 10 gives 0 to 9.
        results.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + r % 10)));
    }
    dlg->RefreshItemCount();
    const QString path = Path(QStringLiteral("all.csv"));
    // The expected bytes, made in one go from the whole table before any export runs; the slices
    // have to add up to the same.
    const QByteArray whole = UnicodeTextFileBytes(AllColumnsCsvText(results));

    // A close while the text is built drops it: no file, not even a part of one.
    prompts.saveAnswers = QStringList{path};
    dlg->OnCommand(kExportAllColumnsCsv);
    EXPECT_TRUE(dlg->Commands().Exports().IsBuilding());
    dlg->CanCloseNow();   // the window's close asks this first
    EXPECT_FALSE(dlg->Commands().Exports().IsBuilding());
    // Gives a slice that was still queued the chance to run, so the empty folder proves that the
    // close really ended the export.
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    // Left to run, it writes the bytes the whole text gives; a close then waits for the file.
    prompts.saveAnswers = QStringList{path};
    dlg->OnCommand(kExportAllColumnsCsv);
    // Waits for the text alone. The file may still be on its way, and the close below has to wait
    // for it before the bytes are compared.
    ASSERT_TRUE(SpinUntil([&] { return !dlg->Commands().Exports().IsBuilding(); }));
    dlg->CanCloseNow();
    EXPECT_EQ(FileBytes(path), whole);

    // A long copy ends with the whole text on the clipboard, the rows in their order.
    QString lines;
    for (int r = 0; r < rows; ++r)
        lines += results.GetText(r, kKeyword) + QStringLiteral("\r\n");
    dlg->OnCommand(kCopy);
    // The long copy uses the same slices as the export, so the clipboard is not filled yet when
    // the command returns.
    EXPECT_TRUE(dlg->Commands().Exports().IsBuilding());
    ASSERT_TRUE(SpinUntil([&] { return !dlg->Commands().Exports().IsBuilding(); }));
    EXPECT_EQ(Clipboard(), lines);
}

TEST(ExportFiles, SelectedColumnTextsOfAListWithoutATable)
{
    CInputKeywordList list;
    list.CreateList();
    list.Keywords() = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    list.RefreshItemCount();
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The old entry must disappear: the function replaces the list it is given and does not append
    // to it.
    QStringList texts{QStringLiteral("old")};
    // The column is found in any letter case, and the result is the number of selected rows.
    EXPECT_EQ(GetSelectedColumnTexts(list, QStringLiteral("KEYWORD"), texts), 2);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // "#" gives the row's number counted from 1, so rows 0 and 2 read "1" and "3".
    EXPECT_EQ(GetSelectedColumnTexts(list, QStringLiteral("#"), texts), 2);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // A column the list does not have still gives one empty text per selected row, which keeps the
    // texts in step with the rows.
    EXPECT_EQ(GetSelectedColumnTexts(list, QStringLiteral("Google"), texts), 2);
    EXPECT_EQ(texts, QStringList(2, QString()));
}

// The input holds pairs of description and pattern, parted by bars. A description that already
// names its pattern stays as it is; "Tables" has none, so "(*.csv)" is added. The bars at the end
// make no further entry.
TEST(ExportFiles, FileDialogFilterInTheDialogsForm)
{
    EXPECT_EQ(CUserPrompts::FileDialogFilter(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||")),
              QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    EXPECT_EQ(CUserPrompts::FileDialogFilter(QStringLiteral("Tables|*.csv||")), QStringLiteral("Tables (*.csv)"));
}
}

// A long list's To My Keywords gathers on a worker from a copy taken a few rows at a
// time: the outcome is what it is at once, a command given meanwhile waits for it, and
// a change to My Keywords meanwhile is not lost.
TEST_F(MainCommandsTest, ToMyKeywordsOfALongListRunsAsideAndWhatComesMeanwhileWaitsOrStays)
{
    for (const char* keyword : {"red a", "Red A", "blue b", "green c", "white d", "black e"})
        AddResult(QString::fromLatin1(keyword), 1, 0);
    CXTKwListCtrl* results = dlg->ResultsList();
    // With a threshold of 0 even these six rows go to the worker, and two rows per part split the
    // copy of them.
    results->SetBackgroundRows(0);
    results->SetCopyPartRows(2);
    SetMyKeywords({QStringLiteral("RED A")});

    Select(results, {1, 2, 3});
    dlg->OnCommand(kExportToMyKeywords);
    EXPECT_TRUE(results->IsWorking());
    dlg->OnCommand(kDeleteSelected);   // waits: it would take the rows being gathered
    EXPECT_EQ(dlg->Results().GetRowCount(), 6);
    // Waits for both conditions, as the list could be idle for a moment between the end of the
    // gathering and the delete that was held back.
    ASSERT_TRUE(SpinUntil([&] { return !results->IsWorking() && dlg->Results().GetRowCount() == 3; }));
    // The selected "Red A" matches the "RED A" already there, so two of the three are added. The
    // delete then removed all three selected rows from the results.
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), (QStringList{"RED A", "blue b", "green c"}));
    EXPECT_EQ(TableKeywords(dlg->Results()), (QStringList{"red a", "white d", "black e"}));

    // Undo takes back the later command, the delete.
    dlg->Undo();
    EXPECT_EQ(dlg->Results().GetRowCount(), 6);

    // A keyword typed into My Keywords meanwhile stays, and the gathered ones follow it.
    Select(results, {4, 5});
    // After the undo the six rows stand as before, so rows 4 and 5 are "white d" and "black e".
    dlg->OnCommand(kExportToMyKeywords);
    // Changes the keywords while the worker gathers. "white D" equals the gathered "white d" but
    // for letter case, so just "black e" may be added: the check for duplicates has to see the
    // list as it is at the end.
    dlg->MyKeywordsList()->Keywords().append(QStringLiteral("white D"));
    ASSERT_TRUE(SpinUntil([&] { return !results->IsWorking(); }));
    EXPECT_EQ(dlg->MyKeywordsList()->Keywords(), (QStringList{"RED A", "blue b", "green c", "white D", "black e"}));
    EXPECT_EQ(dlg->MyKeywordsList()->GetItemCount(), 5);
}

TEST_F(MainCommandsTest, TheFirstWikipediaRunAsksForTheContactInTheSettingsAndThenGoesOn)
{
    WriteSetting(Settings::kSources, QStringLiteral("Wikipedia"));
    dlg->KeywordBox()->setEditText(QStringLiteral("red"));
    dlg->OnCommand(kAnalyze);
    CSettingsDlg* settings = nullptr;
    // The run is held back and the settings come up instead, on the page with the contact.
    ASSERT_TRUE(SpinUntil([&] { return (settings = dlg->findChild<CSettingsDlg*>()) != nullptr; }));
    // Nothing is asked before the contact.
    EXPECT_FALSE(dlg->Engine().IsBusy());
    // A seed enters the box's list of earlier seeds when its run starts, so the count shows
    // whether one has: 0 here, 1 after the settings are accepted.
    EXPECT_EQ(dlg->KeywordBox()->count(), 0);
    EXPECT_EQ(settings->CurrentPage(), CSettingsDlg::kServicesPage);
    EXPECT_TRUE(settings->ContactNote()->isVisibleTo(settings));
    QLineEdit* contact = settings->ExtraBox(QStringLiteral("Contact"));
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->text(), Settings::kContact.Default());
    contact->setText(QStringLiteral("mailto:me@example.org"));
    // A closed local port: the run starts, and nothing leaves the machine.
    settings->HostBox(EHarvestService::kWikipedia)->setText(QStringLiteral("127.0.0.1:1"));
    // Accepting saves the contact and starts the run that was waiting; the test does not give the
    // command again.
    settings->accept();
    ASSERT_TRUE(SpinUntil([&] { return dlg->KeywordBox()->count() == 1; }));
    EXPECT_EQ(ReadSetting(Settings::kContact), QStringLiteral("mailto:me@example.org"));
    EXPECT_TRUE(dlg->Engine().RunOptions().Asks(EHarvestService::kWikipedia));
    // The lookup fails on the closed port; the next run needs the engine to be idle.
    ASSERT_TRUE(SpinUntil([&] { return !dlg->Engine().IsBusy(); }));
    // A Wikipedia host of the user's own (the demo's offline service) wants no contact: the run starts at once.
    WriteSetting(Settings::kContact, QString());
    WriteSetting(Settings::kWikipediaSuggestHost, QStringLiteral("127.0.0.1:1"));
    dlg->KeywordBox()->setEditText(QStringLiteral("blue"));
    dlg->OnCommand(kAnalyze);
    // Checked without waiting, together with the seed count of 2: the run has begun by the time
    // the command returns.
    EXPECT_EQ(dlg->findChild<CSettingsDlg*>(), nullptr);
    EXPECT_EQ(dlg->KeywordBox()->count(), 2);
    ASSERT_TRUE(SpinUntil([&] { return !dlg->Engine().IsBusy(); }));
}
