// Start-up reads the results file in the background: what needs the table waits for it,
// closing meanwhile leaves the file alone, and a damaged file still says what is wrong.
#include "app/CommandIds.h"
#include "app/MainMenus.h"
#include "app/QuenbrookDlg.h"
#include "controls/InputKeywordList.h"
#include "controls/ListFilterBox.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SpinUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
// Runs the dialog against real files in the data folder and checks its state before, during and
// after the background read of the results. Each test writes a table, calls Initialize and asserts
// that loading is still under way before it goes further. Two tests then spin until the load ends
// and compare the dialog with the known table or with a direct read, while the third destroys the
// dialog mid-load and compares the file's bytes.
class ResultsLoadTest : public SettingsTest {
protected:
    // A results file of rows keywords in the data folder; returns its path.
    static QString WriteResultsFile(int rows)
    {
        CGenericTableData table;
        for (int r = 0; r < rows; ++r) {
            table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("keyword %1").arg(r)));
            // The remainder keeps the value within 0 to 9, so it fits the one-byte cell at any row
            // count; row 2999 gets 9.
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(r % 10)));
        }
        CCollectingSink sink;
        EXPECT_TRUE(SaveTableToDataFolder(kResultsFileName, table, &sink));
        EXPECT_TRUE(sink.messages.isEmpty());
        return GetDataFolder() + kResultsFileName;
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sort is left out because the load test checks it separately, after a timer tick.
    static void ExpectTableCommands(CQuenbrookDlg& dlg, bool enabled)
    {
        for (int id : {kAnalyze, kWipe, kCopy, kExport})
            EXPECT_EQ(dlg.Button(id)->isEnabled(), enabled) << id;
        EXPECT_EQ(dlg.ResultsList()->isEnabled(), enabled);
        EXPECT_EQ(dlg.ResultsFilterBox()->isEnabled(), enabled);
    }
};

TEST_F(ResultsLoadTest, TableCommandsWaitForTheLoadAndWorkOnceTheTableIsThere)
{
    WriteResultsFile(3000);
    CQuenbrookDlg dlg;
    dlg.Initialize();
    dlg.MyKeywords() << QStringLiteral("mine");
    dlg.RefreshMyKeywords();
    ASSERT_TRUE(dlg.IsLoadingResults());
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Loading..."));
    ExpectTableCommands(dlg, false);
    EXPECT_FALSE(dlg.Button(kSort)->isEnabled());

    // A timer tick, keys and menus change none of that.
    dlg.OnTimer();
    ExpectTableCommands(dlg, false);
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Loading..."));
    dlg.KeywordBox()->setEditText(QStringLiteral("red shoes"));
    // The casts give the braced list one element type, which the loop needs to deduce it. Every
    // command must leave the engine idle and My Keywords unchanged while the load runs.
    for (int id : {int(kAnalyze), int(kSort), int(kWipe), int(kDeleteSelected), int(kExportToMyKeywords)})
        dlg.OnCommand(id);
    EXPECT_FALSE(dlg.Engine().IsBusy());
    EXPECT_EQ(dlg.MyKeywords(), QStringList{QStringLiteral("mine")});

    // My Keywords do not need the results table.
    dlg.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(dlg.Button(kCopy)->isEnabled());
    EXPECT_FALSE(dlg.Button(kAnalyze)->isEnabled());
    dlg.Tabs()->setCurrentIndex(0);

    ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
    EXPECT_EQ(dlg.Results().GetRowCount(), 3000);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 3000);
    // Rows count from zero, so 2999 is the last of 3000 and shows that the end of the file arrived
    // too.
    EXPECT_EQ(dlg.Results().GetText(2999, QStringLiteral("Keyword")), QStringLiteral("keyword 2999"));
    EXPECT_EQ(dlg.Counter()->text(), QStringLiteral("3000 Keywords"));
    EXPECT_NE(dlg.StatusText(), QStringLiteral("Loading..."));
    ExpectTableCommands(dlg, true);
    dlg.OnTimer();
    EXPECT_TRUE(dlg.Button(kSort)->isEnabled());
}

TEST_F(ResultsLoadTest, ClosingDuringTheLoadLeavesTheFileAsItWas)
{
    // A one-row read can be over before the dialog closes, while a large one can still be running;
    // neither may change the file.
    for (int rows : {1, 200000}) {
        const QString path = WriteResultsFile(rows);
        const QByteArray before = Bytes(path);
        // Otherwise the second pass would start with the list saved by the first, and "kept" could
        // come from there.
        QFile::remove(GetDataFolder() + kMyKeywordsFileName);
        {
            // The inner scope destroys the dialog before the files are compared, so whatever it
            // saves on closing is already on disk.
            CQuenbrookDlg dlg;
            dlg.Initialize();
            ASSERT_TRUE(dlg.IsLoadingResults());
            dlg.MyKeywords() << QStringLiteral("kept");
        }
        EXPECT_EQ(Bytes(path), before) << rows;
        // The other list is still saved.
        QStringList keywords;
        ASSERT_TRUE(LoadKeywordList(kMyKeywordsFileName, keywords));
        EXPECT_EQ(keywords, QStringList{QStringLiteral("kept")});
    }
}

TEST_F(ResultsLoadTest, ADamagedFileShowsTheMessagesOfADirectRead)
{
    for (int rows : {1, 100000}) {
        const QString path = WriteResultsFile(rows);
        QByteArray bytes = Bytes(path);
        bytes.chop(3);   // the last cell is cut
        {
            // Leaving this scope closes the file, so the cut bytes are written out before anything
            // reads them.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        CCollectingSink direct;
        CGenericTableData expected;
        // The direct read succeeds despite the cut and reports messages; its rows and messages are
        // the yardstick for the dialog.
        ASSERT_TRUE(LoadTableFile(path, expected, &direct));
        ASSERT_FALSE(direct.messages.isEmpty()) << rows;

        CQuenbrookDlg dlg;
        CMessageBoxCatcher boxes;
        // A reference, so the wait below sees messages as they are added.
        const QStringList& shown = boxes.shown;
        dlg.Initialize();
        // Waits for the messages as well as the end of the load. Using >= lets the wait finish if
        // there are too many, and the exact comparison then fails.
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults() && shown.size() >= direct.messages.size(); }));
        EXPECT_EQ(shown, direct.messages) << rows;
        EXPECT_EQ(dlg.Results().GetRowCount(), expected.GetRowCount()) << rows;
        EXPECT_EQ(dlg.ResultsList()->GetItemCount(), expected.GetRowCount()) << rows;
        EXPECT_EQ(dlg.Results().FilePath(), path);
    }
}
}
