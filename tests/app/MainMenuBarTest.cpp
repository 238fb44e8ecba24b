/*
 * Checks the main menu bar from outside: what its entries send to the target and what state they
 * take from it. A recording target stands in for the window, noting each command it is told to run
 * and answering enabled and ticked questions from two lists a test can change. Commands flow from
 * a triggered action to the target, while state flows back when a menu is about to show.
 */
#include "app/CommandIds.h"
#include "app/MainMenuBar.h"
#include "app/MainMenus.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {
class CRecordingTarget : public IMainMenuTarget {
public:
    void RunMenuCommand(int id) override { run.append(id); }
    bool IsMenuCommandEnabled(int id) const override { return !disabled.contains(id); }
    bool IsMenuCommandChecked(int id) const override { return checked.contains(id); }

    QList<int> run;
    QList<int> disabled;
    QList<int> checked;
};
}   // namespace

TEST(MainMenuBarTest, EachEntrySendsItsCommandOnce)
{
    CRecordingTarget target;
    QWidget window;
    // Declared after its parent window, so it is destroyed first; in the other order the window
    // would delete a child that lives on the stack.
    CMainMenuBar bar(target, &window);
    const QStringList menus{"&File", "&Edit", "&View", "&Harvest", "Hel&p"};
    QStringList titles;
    for (QAction* top : bar.actions())
        titles.append(top->text());
    EXPECT_EQ(titles, menus);

    const QList<int> expected{kExportTextFile, kExportToMyKeywords, kExportBarList, kExportCsvFile,
                              kExportCsvUtf8, kExportAllColumnsCsv, kAppExit, kUndo, kCopy, kSelectAll, kDeleteSelected,
                              kChooseColumns, kShowPositions, kActivityLog, kAnalyze, kAnalyzeList, kStop, kResumeRun,
                              kHarvestOptions, kSettings, kOpenManual, kAppAbout};
    // Comparing the whole list catches a missing entry, a wrong order and a doubled connection at
    // once.
    for (QAction* action : bar.CommandActions())
        action->trigger();
    EXPECT_EQ(target.run, expected);
    EXPECT_EQ(bar.CommandAction(kSettings)->text(), QStringLiteral("S&ettings..."));
    EXPECT_EQ(bar.CommandAction(9999), nullptr);
}

TEST(MainMenuBarTest, AMenuAsksWhichEntriesAreEnabledAndTickedWhenItOpens)
{
    CRecordingTarget target;
    QWidget window;
    CMainMenuBar bar(target, &window);
    target.disabled = {kUndo, kChooseColumns};
    target.checked = {kShowPositions};
    // Emitting the signal by hand takes the place of opening each menu on screen.
    for (QAction* top : bar.actions())
        emit top->menu()->aboutToShow();
    EXPECT_FALSE(bar.CommandAction(kUndo)->isEnabled());
    EXPECT_FALSE(bar.CommandAction(kChooseColumns)->isEnabled());
    EXPECT_TRUE(bar.CommandAction(kCopy)->isEnabled());
    EXPECT_TRUE(bar.CommandAction(kShowPositions)->isChecked());

    // The second opening shows that the state is asked for again and not kept from the first.
    target.disabled.clear();
    target.checked.clear();
    for (QAction* top : bar.actions())
        emit top->menu()->aboutToShow();
    EXPECT_TRUE(bar.CommandAction(kUndo)->isEnabled());
    EXPECT_FALSE(bar.CommandAction(kShowPositions)->isChecked());
}
