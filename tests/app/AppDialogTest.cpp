/*
 * Tests the behaviour that the application's dialogs share: run counting, standard buttons, the
 * status line, closing, the tray and the saved window placement. A small template supplies the
 * buttons, and a derived dialog records commands and lets a test decide whether a tray exists and
 * whether closing is allowed. State kept between dialogs goes through the settings store, which
 * the fixture empties first. Posted work needs the event loop to run before its effect can be
 * checked.
 */
#include "app/AppDialog.h"
#include "app/CommandIds.h"
#include "app/WindowPlacement.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SpinUntil.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {
// The captions matter more than the ids here: \"About...\" and \"about\" differ in case and dots,
// and two others carry a mnemonic, to probe how standard buttons are recognised.
const SDialogTemplate& SmallTemplate()
{
    using K = SDialogItem;
    static const SDialogTemplate tmpl{QStringLiteral("Test"),
                                      QStringLiteral("MS Shell Dlg"),
                                      8,
                                      QSize(120, 90),
                                      {{1010, K::kPushButton, QStringLiteral("About..."), QRect(5, 5, 40, 14)},
                                       {1020, K::kPushButton, QStringLiteral("about"), QRect(5, 22, 40, 14)},
                                       {1009, K::kPushButton, QStringLiteral("T&ray"), QRect(5, 39, 40, 14)},
                                       {1011, K::kPushButton, QStringLiteral("C&lose"), QRect(5, 56, 40, 14)},
                                       {2, K::kPushButton, QStringLiteral("Cancel"), QRect(60, 56, 40, 14)}}};
    return tmpl;
}

// Replaces what depends on the desktop: tray availability is a plain flag, and the about box is
// only counted, so no second window opens during a test.
class CTestDialog : public CAppDialog {
public:
    CTestDialog() : CAppDialog(SmallTemplate()) { }
    bool trayAvailable = false;
    bool allowClose = true;   // what a derived close check adds to the base rule
    int abouts = 0;
    QList<int> commands;
    // The base rule still applies when allowClose is true; when it is false, the base is not
    // asked.
    bool CanCloseNow() override { return allowClose && CAppDialog::CanCloseNow(); }
    bool OnCommand(int id) override
    {
        // Recorded before the base class handles it, so commands the base does not know are listed
        // too.
        commands << id;
        return CAppDialog::OnCommand(id);
    }

protected:
    bool TrayAvailable() const override { return trayAvailable; }
    void ShowAbout() override { ++abouts; }
};

// Run count and placement live in the settings, so each test needs the empty store to start from
// known values.
class AppDialogTest : public SettingsTest { };

TEST_F(AppDialogTest, EveryStartIsCounted)
{
    {
        // Creating and destroying the dialog is enough to be counted; it is neither initialised
        // nor shown.
        CTestDialog first;
    }
    EXPECT_EQ(ReadSetting(Settings::kRunCount), 1);
    {
        CTestDialog second;
    }
    EXPECT_EQ(ReadSetting(Settings::kRunCount), 2);
}

TEST_F(AppDialogTest, StandardButtonsAreFoundByCaptionRenumberedAndGivenIcons)
{
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Initialize());
    auto button = [&](int id) { return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id)); };
    ASSERT_NE(button(kAppAbout), nullptr);
    EXPECT_EQ(button(kAppAbout)->text(), QStringLiteral("About..."));
    EXPECT_FALSE(button(kAppAbout)->icon().isNull());
    // A mnemonic does not hide a caption.
    EXPECT_EQ(button(kAppTray)->text(), QStringLiteral("T&ray"));
    EXPECT_EQ(button(kAppExit)->text(), QStringLiteral("C&lose"));
    ASSERT_NE(button(1020), nullptr);   // "about" in lower case is left alone
    EXPECT_TRUE(button(1020)->icon().isNull());
    // The button has moved from its template id to kAppAbout, so nothing answers to 1010 any more.
    EXPECT_EQ(button(1010), nullptr);
    EXPECT_TRUE(dlg.GetDlgItem(kCancel)->isHidden());

    button(kAppAbout)->click();
    EXPECT_EQ(dlg.abouts, 1);
    // A button that is not a standard one reports its own template id and leaves the about count
    // alone.
    button(1020)->click();
    EXPECT_EQ(dlg.commands.last(), 1020);
    EXPECT_EQ(dlg.abouts, 1);
}

TEST_F(AppDialogTest, AboutEntryOfTheWindowMenuPostsTheAboutCommand)
{
    CTestDialog dlg;
    dlg.Initialize();
    ASSERT_EQ(dlg.actions().size(), 1);
    EXPECT_EQ(dlg.actions()[0]->text(), QStringLiteral("&About..."));
    dlg.actions()[0]->trigger();
    EXPECT_EQ(dlg.abouts, 0);   // posted, not called
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.abouts, 1);
}

TEST_F(AppDialogTest, StatusLineFollowsTheBottomEdgeAndShowsStatusTexts)
{
    CTestDialog dlg;
    dlg.Initialize();
    // Without this the dialog's minimum size could override the resize below and shift the
    // expected geometry.
    dlg.setMinimumSize(0, 0);
    dlg.resize(500, 400);
    dlg.show();
    QCoreApplication::processEvents();
    ASSERT_NE(dlg.StatusLine(), nullptr);
    // The top is 378 and the height 18, so the line ends at 396, 4 pixels above the bottom edge of
    // the 400 pixel high window.
    EXPECT_EQ(dlg.StatusLine()->geometry(), QRect(12, 378, 440, 18));
    EXPECT_EQ(dlg.GetDlgItem(kStatusLine), dlg.StatusLine());
    dlg.OnLookupStatus(QStringLiteral("seed"), QStringLiteral("GOOGLE"), QStringLiteral("Connecting..."));
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Connecting..."));
    // The status text does not reach the title, and the template's caption \"Test\" is not used
    // for it either.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quenbrook"));
}

TEST_F(AppDialogTest, EscapeDoesNotCloseTheWindowButTheCloseBoxAndCloseDo)
{
    {
        CTestDialog dlg;
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.HasEnded());
        dlg.close();   // the close box
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(dlg.HasEnded());
    }
    {
        CTestDialog dlg;
        dlg.show();
        // The spy must exist before the click, as it counts only later signals; exactly one means
        // the dialog does not finish twice.
        QSignalSpy finished(&dlg, &QDialog::finished);
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(kAppExit))->click();
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(dlg.ExitRequested());
    }
}

TEST_F(AppDialogTest, CloseCheckOfTheDerivedWindowCanKeepItOpen)
{
    CTestDialog dlg;
    dlg.show();
    dlg.allowClose = false;
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    dlg.allowClose = true;
    dlg.PostCloseRequest();   // asks again later, as a waiting close does
    // The request is handled later, so the test runs the event loop until the dialog has ended.
    ASSERT_TRUE(SpinUntil([&] { return dlg.HasEnded(); }));
}

TEST_F(AppDialogTest, TrayWithoutNotificationAreaMinimisesInsteadOfHiding)
{
    CTestDialog dlg;
    dlg.trayAvailable = false;
    dlg.show();
    dlg.OnCommand(kAppTray);
    // Without a tray a hidden window could not be brought back by the user, so it must stay
    // reachable as a minimised one.
    EXPECT_FALSE(dlg.InTray());
    EXPECT_FALSE(dlg.isHidden());
    EXPECT_TRUE(dlg.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(dlg.TrayIcon()->isVisible());
}

TEST_F(AppDialogTest, TrayHidesTheWindowShowsTheIconAndRestoreBringsItBack)
{
    CTestDialog dlg;
    dlg.trayAvailable = true;
    dlg.show();
    dlg.move(40, 30);
    // Taken after the move and before hiding, so the check after the restore proves that position
    // and size both survive.
    const QRect before = dlg.geometry();
    dlg.OnCommand(kAppTray);
    EXPECT_TRUE(dlg.InTray());
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_TRUE(dlg.TrayIcon()->isVisible());
    EXPECT_FALSE(dlg.HasEnded());   // hiding does not end the window

    dlg.OnCommand(kTrayRestore);
    EXPECT_FALSE(dlg.InTray());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.TrayIcon()->isVisible());
    EXPECT_EQ(dlg.geometry(), before);

    const QList<QAction*> menu = dlg.TrayMenu()->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("&Restore Window..."));
    EXPECT_TRUE(menu[1]->isSeparator());
    EXPECT_EQ(menu[2]->text(), QStringLiteral("E&xit"));
    // The exit entry must end the window by itself, here while it is visible again.
    menu[2]->trigger();
    EXPECT_TRUE(dlg.HasEnded());
}

TEST_F(AppDialogTest, PlacementIsSavedAtTheEndAndRestoredAtTheNextStart)
{
    {
        CTestDialog dlg;
        dlg.show();
        dlg.setGeometry(QRect(120, 90, 400, 300));
        // Closing stores the placement; the block then destroys the dialog, so the next one can
        // learn the geometry only from the settings.
        dlg.close();
    }
    const QByteArray stored = ReadSetting(Settings::kWindowPlacement);
    ASSERT_EQ(stored.size(), 44);
    EXPECT_EQ(SWindowPlacement::FromBytes(stored)->normal, QRect(120, 90, 400, 300));

    CTestDialog next;
    next.Initialize();
    EXPECT_EQ(next.geometry(), QRect(120, 90, 400, 300));

    // One byte short of the 44 stored above: such an entry must be ignored as a whole.
    WriteSetting(Settings::kWindowPlacement, stored.left(43));
    CTestDialog ignored;
    // Read before Initialize, which is the step that applies a stored placement; an unchanged size
    // afterwards shows that none was applied.
    const QSize templateSize = ignored.size();
    ignored.Initialize();
    EXPECT_EQ(ignored.size(), templateSize);
}
}
