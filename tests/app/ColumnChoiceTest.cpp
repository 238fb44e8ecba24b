/*
 * Builds the main dialog on settings, table rows or a results file prepared by the test, then
 * checks which columns its keyword lists show, in what order and how wide, and how heading clicks
 * sort. Settings and the results file are written before the dialog is constructed, while rows put
 * straight into Results() need RefreshItemCount before the list is examined. The helpers turn a
 * heading's text into a column index with FindColumn, then into a point of the header's viewport,
 * where DragHeader plays mouse events. Tests that measure or drag first show and size the window
 * and process events, so that the layout has settled.
 */
#include "app/CommandIds.h"
#include "app/DialogTemplate.h"
#include "app/MainTemplate.h"
#include "app/QuenbrookDlg.h"
#include "controls/InputKeywordList.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTPHeaderCtrlThemeContent.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ExportTexts.h"
#include "data/ListFiles.h"
#include "data/SettingsEntries.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SourcesTableFixture.h"
#include "tests/support/SpinUntil.h"

#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {
// Serves both as the heading looked up in a list and as the column name when a value is put into
// the table.
const QString kKeyword = QStringLiteral("Keyword");

// Adds nothing to the settings fixture; it gives these tests a suite name of their own.
class ColumnChoiceTest : public SettingsTest { };

// The headings come in display order, left to right, so a comparison with a list checks order as
// well as visibility.
QStringList Shown(const CXTListCtrlEx* list)
{
    return SplitColumnList(list->ShownColumnList());
}

int Width(const CXTListCtrlEx* list, const QString& heading)
{
    // sectionSize takes the logical index, which stays the same when the user moves columns; a
    // hidden section counts as 0.
    return list->GetHeaderCtrl()->sectionSize(list->FindColumn(heading));
}

// Ticks or clears a column in the list's "Columns" menu, as the user does.
void Choose(CXTListCtrlEx* list, const QString& heading, bool shown)
{
    // The entry is found by its text, so the order of the menu does not matter.
    for (QAction* action : list->ColumnsMenu()->actions())
        if (action->text() == heading) {
            // setChecked signals only a real change: choosing the state a column already has does
            // nothing.
            action->setChecked(shown);
            return;
        }
    // Reached only when no entry matched. The failure is not fatal, so the test goes on with the
    // columns unchanged.
    ADD_FAILURE() << "no entry " << heading.toStdString();
}

// Drags the heading row of list from one point to another with the left button.
void DragHeader(CXTListCtrlEx* list, QPoint from, QPoint to)
{
    // A header view is a scroll area and gets its mouse input through the viewport; positions are
    // relative to that widget too.
    QWidget* target = list->GetHeaderCtrl()->viewport();
    // sendEvent delivers at once, so the header has handled one event before the next is made.
    auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Moves in quarters, as a real drag does not jump: 300 pixels go as 75, 150, 225 and 300, the
    // last exactly on the target. During a move no button changes, hence NoButton, but the left
    // one is still held. With equal points this is a plain click.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The last pixel of the section, where a press takes hold of its width: a section at 40 that is
// 100 wide gives 139. The position follows horizontal scrolling, so it must be taken anew after a
// scroll.
QPoint RightEdge(const CXTListCtrlEx* list, const QString& heading)
{
    const CXTHeaderCtrlEx* header = list->GetHeaderCtrl();
    const int column = list->FindColumn(heading);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2};
}

// Ten pixels into the section: a heading dropped here lands before this one.
QPoint LeftEdge(const CXTListCtrlEx* list, const QString& heading)
{
    const CXTHeaderCtrlEx* header = list->GetHeaderCtrl();
    return {header->sectionViewportPosition(list->FindColumn(heading)) + 10, header->height() / 2};
}

// Far from both edges, so that a press here moves or clicks the heading and does not resize it.
QPoint Middle(const CXTListCtrlEx* list, const QString& heading)
{
    const CXTHeaderCtrlEx* header = list->GetHeaderCtrl();
    const int column = list->FindColumn(heading);
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
}

TEST_F(ColumnChoiceTest, ModifiersAskedShowTheModifierColumnOnceTheTableHasIt)
{
    // Must come before the dialog is made. The next test fills the same table without this setting
    // and gets no Modifier column.
    WriteSetting(Settings::kExpandQuestions, 1);
    CQuenbrookDlg dlg;
    dlg.Initialize();
    FillSourcesTable(dlg.Results());
    dlg.RefreshItemCount();
    EXPECT_EQ(Shown(dlg.ResultsList()),
              (QStringList{"#", "Keyword", "Google", "Bing", "Count", "Strength", "Modifier"}));
}

// No setting is written first, so the columns seen here are the defaults.
TEST_F(ColumnChoiceTest, ANewUserSeesTheSourcesAskedCountAndStrength)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    EXPECT_EQ(Shown(dlg.ResultsList()), (QStringList{"#", "Keyword", "Google", "Bing", "Count", "Strength"}));
    EXPECT_EQ(Shown(dlg.MyKeywordsList()), (QStringList{"#", "Keyword"}));
    EXPECT_TRUE(dlg.IsMenuCommandEnabled(kChooseColumns));

    // Columns the sources asked did not make stay to be chosen: a further source's, Modifier, Seed.
    FillSourcesTable(dlg.Results());
    // A single row with a seed is enough for the Seed column to be offered, but not for it to be
    // shown.
    dlg.Results().SetValue(0, QStringLiteral("Seed"), CVariant::Text(u"red"));
    dlg.RefreshItemCount();
    EXPECT_EQ(Shown(dlg.ResultsList()), (QStringList{"#", "Keyword", "Google", "Bing", "Count", "Strength"}));
    QStringList offered;
    for (QAction* action : dlg.ResultsList()->ColumnsMenu()->actions()) {
        offered.append(action->text());
        // Keyword is the one entry that is disabled, so the user cannot hide it.
        EXPECT_EQ(action->isEnabled(), action->text() != kKeyword);
    }
    EXPECT_EQ(offered, (QStringList{"#", "Keyword", "Google", "Bing", "DuckDuckGo", "YouTube", "Amazon", "Wikipedia",
                                    "Count", "Sources", "Strength", "Modifier", "Seed"}));

    // View > Columns shows that menu under the headings; a right click on a heading has it too.
    dlg.show();
    dlg.OnCommand(kChooseColumns);
    QMenu* columns = nullptr;
    // The list may own several menus; visibility and title together pick the one just opened.
    for (QMenu* menu : dlg.ResultsList()->findChildren<QMenu*>())
        if (menu->isVisible() && menu->title() == QStringLiteral("Columns"))
            columns = menu;
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->actions().size(), offered.size());
    // Ticking leaves the menu open: several columns go in one trip.
    for (QAction* action : columns->actions())
        if (action->text() == QStringLiteral("Google") || action->text() == QStringLiteral("Bing"))
            QTest::mouseClick(columns, Qt::LeftButton, {}, columns->actionGeometry(action).center());
    EXPECT_TRUE(columns->isVisible());
    // Both clicks took effect on the list while the menu was still open.
    EXPECT_EQ(Shown(dlg.ResultsList()), (QStringList{"#", "Keyword", "Count", "Strength"}));
    columns->close();
    CXTHeaderCtrlEx* header = dlg.ResultsList()->GetHeaderCtrl();
    // Only the press is sent: the menu has to open on it, without waiting for the release.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 5), header->mapToGlobal(QPointF(10, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &right);
    ASSERT_NE(header->GetHeadingMenu(), nullptr);
    QStringList entries;
    for (QAction* action : header->GetHeadingMenu()->actions())
        entries.append(action->text());
    EXPECT_TRUE(entries.contains(QStringLiteral("Columns"))) << entries.join(u',').toStdString();
    header->GetHeadingMenu()->close();
}

// Six sources at the sizes a user meets first: every keyword on screen is readable, and the
// sources' columns are no wider than their captions need.
TEST_F(ColumnChoiceTest, SixSourcesLeaveEveryKeywordReadable)
{
    // Replaces the default choice of sources; their columns appear below in the order given here,
    // before any keyword is in the table.
    WriteSetting(Settings::kSources, QStringLiteral("Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia"));
    CQuenbrookDlg dlg;
    dlg.Initialize();
    CXTKwListCtrl* list = dlg.ResultsList();
    EXPECT_EQ(Shown(list), (QStringList{"#", "Keyword", "Google", "Bing", "DuckDuckGo", "YouTube", "Amazon",
                                        "Wikipedia", "Count", "Strength"}));
    const QStringList keywords{"coffee", "coffee grinder burr conical stainless steel electric for espresso",
                               "coffee maker with grinder"};
    for (const QString& keyword : keywords)
        dlg.Results().SetValue(dlg.Results().AddRow(), kKeyword, CVariant::Text(keyword));
    dlg.RefreshItemCount();
    dlg.show();
    for (const QSize size : {CQuenbrookDlg::kFirstStartSize, dlg.minimumSize()}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        QApplication::processEvents();
        const int listWidth = list->viewport()->width();
        // The widest keyword in pixels, with 8 added for the room around a cell's text.
        int longest = 0;
        for (const QString& keyword : keywords)
            longest = qMax(longest, list->fontMetrics().horizontalAdvance(keyword) + 8);
        // A very long keyword may be cut, but not below six tenths of the list: in a list 1000
        // wide, a text of 400 needs 400 and one of 700 needs 600.
        EXPECT_GE(Width(list, kKeyword), qMin(longest, listWidth * 6 / 10));
        // With room to spare Keyword fills the list; the other columns keep their widths.
        int others = 0;
        // Hidden columns are left out, as Shown lists visible ones only.
        for (const QString& heading : Shown(list))
            if (heading != kKeyword)
                others += Width(list, heading);
        EXPECT_GE(Width(list, kKeyword), listWidth - others);
        const QFontMetrics caption(list->GetHeaderCtrl()->font());
        // The upper bound is the caption, a margin on both sides and room for the sort arrow;
        // anything wider would take space from Keyword.
        for (const QString heading : {"Google", "DuckDuckGo", "Count"})
            EXPECT_LE(Width(list, heading), caption.horizontalAdvance(heading)
                                                + 2 * CXTPHeaderCtrlThemeContent::kSideMargin
                                                + CXTPHeaderCtrlThemeContent::kArrowRoom)
                << heading.toStdString();
    }
}

TEST_F(ColumnChoiceTest, ATableOfSeveralSeedsShowsTheSeedColumnWithItsSeedsWhole)
{
    // Two rows in both passes: first with the same seed twice, then with two different seeds. Only
    // the second makes the Seed column worth showing.
    for (const bool severalSeeds : {false, true}) {
        SCOPED_TRACE(severalSeeds);
        CGenericTableData table;
        const QString seeds[] = {QStringLiteral("espresso machine"),
                                 severalSeeds ? QStringLiteral("milk frother") : QStringLiteral("espresso machine")};
        for (const QString& seed : seeds) {
            const int row = table.AddRow();
            table.SetValue(row, kKeyword, CVariant::Text(seed + QStringLiteral(" sale")));
            table.SetValue(row, QStringLiteral("Seed"), CVariant::Text(seed));
        }
        // The table goes through the results file, because the column choice is checked on results
        // loaded at start.
        ASSERT_TRUE(SaveTable(table, kResultsFileName, nullptr));
        CQuenbrookDlg dlg;
        dlg.Initialize();
        // Loading goes on after Initialize returns; the columns are not final until it ends.
        ASSERT_TRUE(SpinUntil([&] { return !dlg.IsLoadingResults(); }));
        CXTKwListCtrl* list = dlg.ResultsList();
        EXPECT_EQ(Shown(list).contains(QStringLiteral("Seed")), severalSeeds)
            << Shown(list).join(u',').toStdString();
        // With one seed the column is hidden and has no width to measure.
        if (!severalSeeds)
            continue;
        dlg.show();
        // A wide window, so that lack of space cannot be the reason for a cut seed.
        dlg.resize(1600, 900);
        QApplication::processEvents();
        EXPECT_GE(Width(list, QStringLiteral("Seed")),
                  list->fontMetrics().horizontalAdvance(QStringLiteral("espresso machine")) + 8);
    }
}

TEST_F(ColumnChoiceTest, ChoiceOrderAndWidthsAreKeptPerListAcrossARestart)
{
    // Lives outside the inner block, so that the width reached in the first dialog can be compared
    // with the second's.
    int keywordWidth = 0;
    {
        // The block ends the first dialog's life before the second is made, which stands for
        // closing and starting the program again.
        CQuenbrookDlg dlg;
        dlg.Initialize();
        dlg.resize(CQuenbrookDlg::kFirstStartSize);
        dlg.show();
        QApplication::processEvents();
        CXTKwListCtrl* results = dlg.ResultsList();
        Choose(results, QStringLiteral("Count"), false);
        // Strength is dropped on the left part of Keyword and so lands between # and Keyword.
        DragHeader(results, Middle(results, QStringLiteral("Strength")), LeftEdge(results, kKeyword));
        ASSERT_EQ(Shown(results), (QStringList{"#", "Strength", "Keyword", "Google", "Bing"}));
        // Keyword dragged wider than the list leaves it keeps that width.
        const QPoint edge = RightEdge(results, kKeyword);
        DragHeader(results, edge, edge + QPoint(300, 0));
        keywordWidth = Width(results, kKeyword);
        // Makes sure the drag went far enough: #, Strength and Keyword together no longer fit the
        // view, so the list has to scroll.
        ASSERT_GT(keywordWidth, results->viewport()->width() - Width(results, "#") - Width(results, "Strength"));
        dlg.Tabs()->setCurrentIndex(1);
        // A different choice in the other list shows that the two are stored apart: # stays in the
        // results and goes here.
        Choose(dlg.MyKeywordsList(), QStringLiteral("#"), false);
    }
    CQuenbrookDlg dlg;
    dlg.Initialize();
    dlg.resize(CQuenbrookDlg::kFirstStartSize);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(Shown(dlg.ResultsList()), (QStringList{"#", "Strength", "Keyword", "Google", "Bing"}));
    EXPECT_EQ(Width(dlg.ResultsList(), kKeyword), keywordWidth);
    EXPECT_EQ(Shown(dlg.MyKeywordsList()), (QStringList{"Keyword"}));

    // Dragged back narrower than the list leaves, Keyword fills it again and forgets the width.
    CXTKwListCtrl* results = dlg.ResultsList();
    // The scroll range comes with the list's delayed layout, which a busy machine holds back:
    // scrolled before it, the edge stays out of sight and the drag misses it.
    QScrollBar* scroll = results->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([scroll] { return scroll->maximum() > 0; }, 5000));
    // Keyword's right edge lies beyond the view until the list is scrolled to its end.
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    const QPoint edge = RightEdge(results, kKeyword);
    // Leaves Keyword about 60 pixels wide: from 700, the edge goes 640 to the left.
    DragHeader(results, edge, edge - QPoint(keywordWidth - 60, 0));
    // The third entry of the stored order must be the bare heading, with nothing attached to it.
    EXPECT_EQ(ReadSetting(Settings::kColumnOrder, Settings::kResultsListSection).section(QLatin1Char(','), 2, 2),
              kKeyword);
    // Equality, not a minimum: Keyword takes exactly what the four other visible columns leave.
    EXPECT_EQ(Width(results, kKeyword),
              results->viewport()->width() - Width(results, "#") - Width(results, "Strength") - Width(results, "Google")
                  - Width(results, "Bing"));
}

TEST_F(ColumnChoiceTest, HeadingClicksSortTheirOwnColumnAfterReordering)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    FillSourcesTable(dlg.Results());
    dlg.RefreshItemCount();
    dlg.resize(CQuenbrookDlg::kFirstStartSize);
    dlg.show();
    QApplication::processEvents();
    CXTKwListCtrl* list = dlg.ResultsList();
    Choose(list, QStringLiteral("Sources"), true);
    CXTHeaderCtrlEx* header = list->GetHeaderCtrl();
    // moveSection works on visual positions while FindColumn gives a logical index, hence the
    // conversion. The second move must look up its position after the first, which has shifted the
    // sections.
    header->moveSection(header->visualIndex(list->FindColumn(QStringLiteral("Strength"))), 0);
    header->moveSection(header->visualIndex(list->FindColumn(QStringLiteral("Sources"))), 1);
    // Five characters are enough to tell the three rows apart.
    auto keywords = [&] {
        QStringList texts;
        for (int r = 0; r < list->GetItemCount(); ++r)
            texts.append(list->GetItemText(r, list->FindColumn(kKeyword)).left(5));
        return texts;
    };
    // A drag of no distance: press and release at the same point, which the header takes as a
    // click.
    auto click = [&](const QString& heading) {
        const QPoint at = Middle(list, heading);
        DragHeader(list, at, at);
    };
    // Sources largest first, then again smallest first.
    click(QStringLiteral("Sources"));
    EXPECT_EQ(keywords(), (QStringList{"red s", "red, ", "rote "}));
    click(QStringLiteral("Sources"));
    EXPECT_EQ(keywords(), (QStringList{"rote ", "red, ", "red s"}));
    // Strength is column 10 of this list, not the "Sort" command's order without an arrow.
    ASSERT_EQ(list->FindColumn(QStringLiteral("Strength")), CXTKwListCtrl::kStrengthSortColumn);
    // A newly clicked column starts largest first again, although Sources was last sorted smallest
    // first.
    click(QStringLiteral("Strength"));
    EXPECT_EQ(keywords(), (QStringList{"red s", "red, ", "rote "}));
    EXPECT_EQ(list->GetSortColumn(), list->FindColumn(QStringLiteral("Strength")));
    // The arrow is checked apart from the sort column, as the two could differ once headings have
    // moved.
    EXPECT_EQ(header->GetSortArrowColumn(), list->FindColumn(QStringLiteral("Strength")));
    // Sorting leaves the moved headings where they were.
    EXPECT_EQ(Shown(list), (QStringList{"Strength", "Sources", "#", "Keyword", "Google", "Bing", "Count"}));
}

// Under the menu bar, at the first-start size and at the smallest, no control covers another.
TEST_F(ColumnChoiceTest, NoTwoVisibleControlsOfTheWindowOverlap)
{
    CQuenbrookDlg dlg;
    dlg.Initialize();
    dlg.show();
    for (const QSize size : {CQuenbrookDlg::kFirstStartSize, dlg.minimumSize()}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        QApplication::processEvents();
        // The group box and the banner are backgrounds that controls stand on.
        QList<QWidget*> controls;
        // Direct children only: their geometries share the dialog's coordinates, and a control's
        // own inner widgets naturally lie within it.
        for (QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !qobject_cast<QGroupBox*>(child) && child != dlg.GetDlgItem(kBanner))
                controls.append(child);
        // Guards against an empty pass: with hardly any visible controls the loops below would
        // find no overlap.
        ASSERT_GT(controls.size(), 15);
        // Starting j after i compares each pair once and no control with itself. Controls that
        // merely touch do not intersect.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->metaObject()->className() << " " << ControlId(controls[i])
                    << " and " << controls[j]->metaObject()->className() << " "
                    << ControlId(controls[j]);
    }
}
}
