/*
 * Checks the list header: how columns share the width, which drags are refused, the heading menu,
 * caption aliases and the saved layout. FittedWidths is called alone with plain numbers; the other
 * behaviour is tested on a header inside a list, mostly a shown one, with real mouse events. Menu
 * tests right-click first, which picks the column, then hide the menu and call
 * OnHeadingMenuCommand themselves. The header and the list hold their sort state separately, so
 * both are compared.
 */
#include "controls/XTHeaderCtrlEx.h"
#include "ListSettingsTest.h"
#include "ListTestSupport.h"
#include "controls/XTListCtrlEx.h"
#include "data/SettingsEntries.h"

#include <QMenu>
#include <QSignalSpy>

namespace {
// In a layout, w gives a column's width in pixels and f fixes it. Keyword has neither and starts
// 100 wide, as 100 + 30 = 130 in the drag test shows.
const QString kResultsSpec = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");

// Drags the divider at the right edge of column by dx pixels.
void DragDivider(QHeaderView& header, int column, int dx)
{
    // One is subtracted to stay on the last pixel inside the column: position 50 and size 100 give
    // x = 149.
    const int edge = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
    const QPoint from(edge, header.height() / 2);
    QWidget* viewport = header.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The move is built by hand so that it reports the left button as held, as in a real drag; no
    // button caused the event itself. sendEvent delivers it before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                     viewport->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

class CShownList {
public:
    explicit CShownList(const QString& spec)
    {
        FillKeywords(table, {"b", "A", "c"});
        list.AttachTable(&table, spec);
        list.resize(500, 300);
        list.show();
        // ASSERT macros return from the function and so cannot be used in a constructor; EXPECT
        // can.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    CXTHeaderCtrlEx& Header() { return *list.GetHeaderCtrl(); }

    // Members are destroyed in reverse order, so the list goes first and never outlives the table
    // it shows. Keep the table declared before it.
    CGenericTableData table;
    CXTListCtrlEx list;
};
}

class XTHeaderCtrlExTest : public ListSettingsTest { };

TEST_F(XTHeaderCtrlExTest, FittingSharesWhatTheFixedColumnsAndTheScrollBarLeave)
{
    // Columns 0, 2 and 3 keep 50 + 60 + 50 = 160. Of 400, less 17 for the scroll bar, 223 remain
    // for column 1. Without the bar 240 remain, which two free columns split into 120 each. A
    // share must exceed the minimum of 50, so 210 gives no result and 211 gives 51. With no free
    // column, or no columns at all, there is no result either.
    const QSet<int> fixed{0, 2, 3};
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(400, 17, {50, 100, 60, 50}, fixed, 50), (QList<int>{50, 223, 60, 50}));
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(400, 0, {50, 100, 60, 50, 10}, fixed, 50),
              (QList<int>{50, 120, 60, 50, 120}));
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(200, 0, {50, 100, 60, 50}, fixed, 50), std::nullopt);   // 40 left
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(210, 0, {50, 100, 60, 50}, fixed, 50), std::nullopt);   // 50: not above
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(211, 0, {50, 100, 60, 50}, fixed, 50), (QList<int>{50, 51, 60, 50}));
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(400, 0, {50, 60}, {0, 1}, 50), std::nullopt);
    EXPECT_EQ(CXTHeaderCtrlEx::FittedWidths(400, 0, {}, {}, 50), std::nullopt);
}

TEST_F(XTHeaderCtrlExTest, FittingFollowsTheListsWidth)
{
    CShownList shown(QStringLiteral("#:w100f,Keyword:w250"));
    CXTHeaderCtrlEx& header = shown.Header();
    EXPECT_TRUE(header.IsFitting());
    EXPECT_EQ(header.sectionSize(0), 100);
    // The free column takes all that the fixed 100 leaves, whatever width its layout asked for.
    EXPECT_EQ(header.sectionSize(1), header.width() - 100);
    shown.list.resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(header.sectionSize(1), header.width() - 100);
    const int wide = header.sectionSize(1);
    // At most 40 would remain beside the fixed 100, which is below the minimum.
    shown.list.resize(140, 300);   // too narrow to share: widths stay
    QApplication::processEvents();
    EXPECT_EQ(header.sectionSize(1), wide);
}

TEST_F(XTHeaderCtrlExTest, FixedColumnsAndTheMinimumWidthRefuseDrags)
{
    CShownList shown(kResultsSpec);
    CXTHeaderCtrlEx& header = shown.Header();
    DragDivider(header, 0, 40);   // fixed
    EXPECT_EQ(header.sectionSize(0), 50);
    DragDivider(header, 1, 30);
    EXPECT_EQ(header.sectionSize(1), 130);
    DragDivider(header, 1, -110);   // would leave 20
    // 130 - 110 = 20 is below the minimum, so the drag stops at 50 and is not dropped altogether.
    EXPECT_EQ(header.sectionSize(1), 50);
}

TEST_F(XTHeaderCtrlExTest, HeadingMenuSortsAndChecksTheArrowsDirection)
{
    CShownList shown(kResultsSpec);
    CXTHeaderCtrlEx& header = shown.Header();
    // Sorting first places the arrow on column 1; the menu takes its check marks from the arrow.
    shown.list.SortByColumn(1, true);
    // The count of this signal tells a command that changes the order, which emits it once, from
    // one that asks for the order already there, which must stay silent.
    QSignalSpy clicks(&header, &CXTHeaderCtrlEx::HeadingClicked);

    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, SectionCentre(header, 1));
    ASSERT_NE(header.GetHeadingMenu(), nullptr);
    const QList<QAction*> items = header.GetHeadingMenu()->actions();
    EXPECT_EQ(items[0]->text(), QStringLiteral("Sort Ascending"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    header.GetHeadingMenu()->hide();

    header.OnHeadingMenuCommand(CXTHeaderCtrlEx::kSortAscending);   // already ascending there
    EXPECT_EQ(clicks.size(), 0);
    header.OnHeadingMenuCommand(CXTHeaderCtrlEx::kSortDescending);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"c", "b", "A"}));
    EXPECT_FALSE(shown.list.IsSortAscending());

    // On another column: the arrow moves there ascending and the list sorts that column ascending.
    shown.table.SetValue(0, QStringLiteral("Google"), CVariant::UI1(1));
    // The descending sort has reordered the rows, so row 0 is now "c" with 1 and row 2 is "A" with
    // 9, while "b" in row 1 stays empty.
    shown.table.SetValue(2, QStringLiteral("Google"), CVariant::UI1(9));
    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, SectionCentre(header, 2));
    header.GetHeadingMenu()->hide();
    header.OnHeadingMenuCommand(CXTHeaderCtrlEx::kSortAscending);
    EXPECT_EQ(header.GetSortArrowColumn(), 2);
    EXPECT_TRUE(header.IsSortArrowAscending());
    EXPECT_EQ(shown.list.GetSortColumn(), 2);
    EXPECT_TRUE(shown.list.IsSortAscending());
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"A", "c", "b"}));   // 9, 1, then the empty cell
}

TEST_F(XTHeaderCtrlExTest, AlignmentCommandsAlignTheColumnAndAreChecked)
{
    CShownList shown(kResultsSpec);
    CXTHeaderCtrlEx& header = shown.Header();
    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, SectionCentre(header, 1));
    header.GetHeadingMenu()->hide();
    header.OnHeadingMenuCommand(CXTHeaderCtrlEx::kAlignRight);
    const QModelIndex cell = shown.list.model()->index(0, 1);
    // The role can hold a vertical flag too, so one bit is tested rather than the whole value.
    EXPECT_TRUE(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);

    // The check marks are read after a second right click, so that they show the alignment just
    // set.
    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, SectionCentre(header, 1));
    QMenu* alignment = header.GetHeadingMenu()->actions()[3]->menu();
    ASSERT_NE(alignment, nullptr);
    EXPECT_FALSE(alignment->actions()[0]->isChecked());
    EXPECT_TRUE(alignment->actions()[2]->isChecked());
    header.GetHeadingMenu()->hide();
    EXPECT_EQ(header.GetColumnLayout(), QStringLiteral("#:w50f,Keyword:w100,Google:w60f,Bing:w50f"));   // not saved

    // Without heading menus a right click shows nothing.
    header.SetHeadingMenus(false);
    // The last menu is remembered so that the next right click can be shown to have neither
    // replaced it nor opened it again.
    QMenu* before = header.GetHeadingMenu();
    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, SectionCentre(header, 2));
    EXPECT_EQ(header.GetHeadingMenu(), before);
    EXPECT_FALSE(before->isVisible());
}

TEST_F(XTHeaderCtrlExTest, CaptionAliasesChangeOnlyWhatIsDrawn)
{
    const QString settings = Settings::kHeadingAlias.Section();
    const QString keywordAlias = Settings::kHeadingAlias.Entry() + QStringLiteral("Keyword");
    EXPECT_EQ(CXTPHeaderCtrlThemeContent::CaptionAlias(QStringLiteral("Keyword")), QStringLiteral("Keyword"));
    WriteProfileString(settings, keywordAlias, QStringLiteral(" Phrase "));
    EXPECT_EQ(CXTPHeaderCtrlThemeContent::CaptionAlias(QStringLiteral("Keyword")), QStringLiteral("Phrase"));
    // An alias of blanks counts as none, so the heading itself is drawn.
    WriteProfileString(settings, keywordAlias, QStringLiteral("   "));
    EXPECT_EQ(CXTPHeaderCtrlThemeContent::CaptionAlias(QStringLiteral("Keyword")), QStringLiteral("Keyword"));

    WriteProfileString(settings, keywordAlias, QStringLiteral("Phrase"));
    CShownList shown(kResultsSpec);
    // The look is handed over as a unique_ptr, so the header owns it from here.
    shown.Header().SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    const QImage picture = shown.Header().grab().toImage();   // paints with the look
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(200, 200, 210));   // bottom line
    // Columns are found by their real heading; the alias matches none and gives -1.
    EXPECT_EQ(shown.list.FindColumn(QStringLiteral("Keyword")), 1);
    EXPECT_EQ(shown.list.FindColumn(QStringLiteral("Phrase")), -1);
}

TEST_F(XTHeaderCtrlExTest, LayoutIsSavedOnlyWithASectionName)
{
    CXTListCtrlEx list;
    list.SetSectionName(QString());
    // With the section name cleared, this save has nowhere to write. The one at the end comes
    // after a name is set and is stored.
    list.GetHeaderCtrl()->SaveColumnLayout();
    list.SetSectionName(QStringLiteral("Test List"));
    CGenericTableData table;
    list.AttachTable(&table, QStringLiteral("Keyword:w0f,SID:w20"));
    // A width of 0 is not kept: Keyword comes back bare, without its f as well. SID keeps 20, so
    // the minimum of 50 that stops a drag does not apply to widths given in a layout.
    EXPECT_EQ(list.GetHeaderCtrl()->GetColumnLayout(), QStringLiteral("Keyword,SID:w20"));
    list.GetHeaderCtrl()->SaveColumnLayout();
    EXPECT_EQ(GetProfileString(QStringLiteral("Test List"), Settings::kColumns.Entry()),
              QStringLiteral("Keyword,SID:w20"));
}
