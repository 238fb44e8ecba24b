/*
 * Drives CXTListCtrlEx through its public calls and through clicks and keys, then checks the
 * columns, texts, selection, clipboard and stored settings that result. Many tests fill a
 * CGenericTableData, attach it with a column spec and read the list back through the small helpers
 * below; others use CTextList, which has no table and supplies its own texts. A table is declared
 * before its list, so the list is destroyed while the table still exists. Rows stored in a table
 * after it was attached are followed by RefreshItemCount before the list's rows are checked.
 */
#include "controls/XTListCtrlEx.h"
#include "ListSettingsTest.h"
#include "ListTestSupport.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTPHeaderCtrlThemeContent.h"
#include "data/SettingsEntries.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>

namespace {
// Commas separate the columns, "w50" gives a width and a trailing "f" marks the column fixed.
// "Keyword" has neither, so it gets the default width of 100 and stays resizable.
const QString kResultsSpec = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");

// A list without a table that shows its own texts, as the My Keywords list does.
class CTextList : public CXTListCtrlEx {
public:
    // Row r shows texts[r] under "Keyword". Filling this does not change the row count, so the two
    // can differ; value() gives an empty string for a row past the end.
    QStringList texts;
    void SetRows(int rows) { SetItemCount(rows); }

protected:
    QString GetCellText(int row, int column) const override
    {
        // The text is chosen by heading and not by column number, because the tests put "Keyword"
        // in column 0 as well as in column 1.
        QString heading;
        GetColumnHeading(column, heading);
        if (heading == QLatin1String("Keyword"))
            return texts.value(row);
        return GetRowText(row, column);
    }
};

// Walks up from column 0 until GetColumnHeading returns false, so it needs no column count and
// gives an empty result for a list without columns.
QStringList Headings(const CXTListCtrlEx& list)
{
    QStringList headings;
    QString heading;
    for (int c = 0; list.GetColumnHeading(c, heading); ++c)
        headings.append(heading);
    return headings;
}

// Sizes are read by logical column number, so widths[c] belongs to the same column as
// Headings()[c].
QList<int> Widths(const CXTListCtrlEx& list)
{
    QList<int> widths;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        widths.append(list.horizontalHeader()->sectionSize(c));
    return widths;
}

QList<int> Selected(const CXTListCtrlEx& list)
{
    QList<int> rows;
    // GetSelectedRows appends to what it is given, so the result has to start from an empty list.
    list.GetSelectedRows(rows);
    return rows;
}

void SelectRows(CXTListCtrlEx& list, std::initializer_list<int> rows)
{
    // Select without Clear adds to the present selection, so a test that wants just these rows
    // must call UnselectAllRows first. The Rows flag widens each cell of column 0 to its whole
    // row.
    for (const int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
}

class XTListCtrlExTest : public ListSettingsTest { };

TEST_F(XTListCtrlExTest, SpecBuildsColumnsWithWidthsAndFixedMarksAndLeavesFittingOff)
{
    CGenericTableData table;
    FillKeywords(table, {"red", "blue"});
    CXTListCtrlEx list;
    list.SetSectionName(QStringLiteral("Analyse"));
    EXPECT_TRUE(list.AttachTable(&table, kResultsSpec));

    EXPECT_EQ(Headings(list), (QStringList{"#", "Keyword", "Google", "Bing"}));
    EXPECT_EQ(Widths(list), (QList<int>{50, 100, 60, 50}));
    const CXTHeaderCtrlEx* header = list.GetHeaderCtrl();
    EXPECT_TRUE(header->IsColumnFixed(0));
    EXPECT_FALSE(header->IsColumnFixed(1));
    EXPECT_TRUE(header->IsColumnFixed(2));
    EXPECT_TRUE(header->IsColumnFixed(3));
    // Fitting is off for these four columns; the next test sees it on for one column and for two.
    EXPECT_FALSE(header->IsFitting());
    EXPECT_EQ(header->GetMinColumnWidth(), 50);
    EXPECT_TRUE(header->font().bold());
    EXPECT_EQ(list.GetItemCount(), 2);
    // The "#" text is the row index plus one, so row 1 shows "2".
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("blue"));
    // With two rows, row 2 lies past the end and reads as an empty text.
    EXPECT_EQ(list.GetItemText(2, 1), QString());
}

TEST_F(XTListCtrlExTest, BuildColumnsFollowsTheSpecTheSectionOrTheTable)
{
    CGenericTableData table;
    FillKeywords(table, {"red"});
    CXTListCtrlEx list;
    list.AttachTable(&table, QStringLiteral("Keyword"));
    EXPECT_TRUE(list.GetHeaderCtrl()->IsFitting());   // one column

    CXTListCtrlEx two;
    // A semicolon separates columns just as a comma does.
    two.AttachTable(&table, QStringLiteral("#:w40f;Keyword"));
    EXPECT_TRUE(two.GetHeaderCtrl()->IsFitting());   // two columns, the first fixed

    EXPECT_TRUE(two.BuildColumns(&table, QString()));
    EXPECT_EQ(two.GetColumnCount(), 0);   // a given empty spec removes every column

    // A null table makes the call fail even with a good spec. Three names are asked for, so a
    // count still at 0 shows that none was added.
    EXPECT_FALSE(two.BuildColumns(nullptr, QStringLiteral("a,b,c")));
    EXPECT_EQ(two.GetColumnCount(), 0);

    // Without a spec: the section's "Columns", then the table's headings when there is no section.
    WriteProfileString(QStringLiteral("Test List"), Settings::kColumns.Entry(),
                       QStringLiteral("SID:w70f,Keyword:w200"));
    two.SetSectionName(QStringLiteral("Test List"));
    EXPECT_TRUE(two.BuildColumns(&table));
    EXPECT_EQ(Headings(two), (QStringList{"SID", "Keyword"}));
    EXPECT_EQ(Widths(two), (QList<int>{70, 200}));
    two.SetSectionName(QString());
    EXPECT_TRUE(two.BuildColumns(&table));
    // "Keyword" now comes first, which is the table's order; the section had "SID" first.
    EXPECT_EQ(Headings(two), (QStringList{"Keyword", "SID"}));
    EXPECT_EQ(Widths(two), (QList<int>{100, 100}));
    EXPECT_FALSE(two.GetHeaderCtrl()->IsColumnFixed(0));
}

TEST_F(XTListCtrlExTest, AttachingWithoutATableLeavesTheOwnersColumns)
{
    CTextList list;
    list.InsertColumn(0, QStringLiteral("#"), 100);
    list.InsertColumn(1, QStringLiteral("Keyword"), 250);
    // Attaching null succeeds and keeps the columns inserted by hand, which a derived list relies
    // on when it sets up its own columns first.
    EXPECT_TRUE(list.AttachTable(nullptr));
    EXPECT_EQ(Headings(list), (QStringList{"#", "Keyword"}));
    // The name is matched without regard to letter case; an empty or unknown name gives -1.
    EXPECT_EQ(list.FindColumn(QStringLiteral("KEYWORD")), 1);
    EXPECT_EQ(list.FindColumn(QString()), -1);
    EXPECT_EQ(list.FindColumn(QStringLiteral("Bing")), -1);
}

TEST_F(XTListCtrlExTest, HeadingClicksFlipTheLastSortAndOtherwiseFollowTheArrow)
{
    CGenericTableData table;
    FillKeywords(table, {"b", "A", "c"});
    CXTListCtrlEx list;
    list.AttachTable(&table, kResultsSpec);
    list.resize(400, 300);
    list.show();
    // The clicks need a header that is really on screen, so the test stops here if the window does
    // not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QHeaderView& header = *list.horizontalHeader();

    // "Keyword" (column 1) is the sort column at the start, ascending: the first click flips it.
    ClickHeading(header, 1);
    // The order is read from the table and not from the view: a heading click rearranges the
    // table's own rows, here from b, A, c to c, b, A.
    EXPECT_EQ(KeywordColumn(table), (QStringList{"c", "b", "A"}));
    EXPECT_EQ(header.sortIndicatorSection(), 1);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeading(header, 1);
    EXPECT_EQ(KeywordColumn(table), (QStringList{"A", "b", "c"}));
    EXPECT_TRUE(list.IsSortAscending());

    // Another heading sorts in the direction the arrow shows (ascending now).
    list.SortByColumn(1, false);
    ClickHeading(header, 2);
    EXPECT_EQ(list.GetSortColumn(), 2);
    // The last sort was column 1 descending, and the click on column 2 is expected to come out
    // descending too, in both the list's state and the header's arrow.
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(header.sortIndicatorSection(), 2);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(XTListCtrlExTest, ListWithoutATableIgnoresHeadingClicks)
{
    CTextList list;
    list.InsertColumn(0, QStringLiteral("Keyword"), 100);
    list.texts = {"b", "a"};
    list.AttachTable(nullptr);
    list.SortByColumn(0, false);
    // The sort column keeps its starting value of 1, although this list has just column 0, and no
    // arrow is put on the header.
    EXPECT_EQ(list.GetSortColumn(), 1);
    EXPECT_EQ(list.GetHeaderCtrl()->GetSortArrowColumn(), -1);
}

TEST_F(XTListCtrlExTest, SelectionOperationsCountRows)
{
    CGenericTableData table;
    FillKeywords(table, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    CXTListCtrlEx list;
    list.AttachTable(&table, kResultsSpec);

    SelectRows(list, {1, 4, 5});
    // The result is the number of rows selected afterwards: 10 rows less the 3 selected before
    // gives 7.
    EXPECT_EQ(list.InvertSelection(), 7);
    EXPECT_EQ(Selected(list), (QList<int>{0, 2, 3, 6, 7, 8, 9}));
    // Here the result counts the rows that were selected before the call, since none is left after
    // it.
    EXPECT_EQ(list.UnselectAllRows(), 7);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(list.InvertSelection(), 10);
    EXPECT_EQ(list.InvertSelection(), 0);
    EXPECT_EQ(list.SelectAllRows(), 10);
    QList<int> rows{42};
    // The returned 11 is the size of the passed list, the 42 already in it plus ten rows, and not
    // the number of selected rows.
    EXPECT_EQ(list.GetSelectedRows(rows), 11);   // appends
    EXPECT_EQ(rows.first(), 42);
    EXPECT_EQ(rows.last(), 9);
}

TEST_F(XTListCtrlExTest, HomeAndEndGoToTheFirstAndLastRow)
{
    CGenericTableData table;
    FillKeywords(table, {"a", "b", "c", "d", "e"});
    CXTListCtrlEx list;
    list.AttachTable(&table, kResultsSpec);
    list.resize(300, 200);
    list.show();
    // Starting at row 2, column 1 lets both keys show a move. On its own, a Qt table view moves
    // along the row on Home and End, so the column check would catch a fall back to that.
    list.setCurrentIndex(list.model()->index(2, 1));
    // Each step starts where the one before ended, so End and Home take turns; two End steps in a
    // row would let the second pass without moving.
    for (const auto& [key, modifiers, row] :
         {std::tuple{Qt::Key_End, Qt::NoModifier, 4}, std::tuple{Qt::Key_Home, Qt::NoModifier, 0},
          std::tuple{Qt::Key_End, Qt::ControlModifier, 4}, std::tuple{Qt::Key_Home, Qt::ControlModifier, 0}}) {
        QTest::keyClick(&list, key, modifiers);
        EXPECT_EQ(list.currentIndex().row(), row) << key << " " << modifiers;
        EXPECT_EQ(list.currentIndex().column(), 1);
        if (modifiers == Qt::NoModifier) {   // Ctrl moves the focus only
            EXPECT_EQ(Selected(list), QList<int>{row});
        }
    }
}

TEST_F(XTListCtrlExTest, RowNumbersCaptionsAndTheHeaderFontFollowTheRowsAndTheListFont)
{
    CTextList list;
    list.AttachTable(nullptr);
    list.InsertColumn(0, QStringLiteral("#"), 50);
    list.InsertColumn(1, QStringLiteral("Keyword"), 100);
    list.InsertColumn(2, QStringLiteral("Google"), 20);
    CXTHeaderCtrlEx* header = list.GetHeaderCtrl();
    header->SetColumnFixed(0);
    header->SetColumnFixed(2);
    header->SetBoldFont();
    EXPECT_EQ(header->sectionSize(2), 20);   // the platform's look: widths as given
    // The look takes effect at once on columns that already exist: the 20 pixels of "Google" are
    // too few for it and must grow here.
    header->SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    // Measures with the header's current font on every call, so the same check serves again after
    // the font has changed.
    auto captionRoom = [&] {
        return QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Google"))
            + 2 * CXTPHeaderCtrlThemeContent::kSideMargin + CXTPHeaderCtrlThemeContent::kArrowRoom;
    };
    EXPECT_GE(header->sectionSize(2), captionRoom());   // caption and sort arrow both fit

    EXPECT_EQ(header->sectionSize(0), 50);
    // Row numbers start at 1, so the widest text under "#" is the count itself, seven digits here,
    // which outgrows the 50 pixels set above.
    list.SetRows(1000000);
    // Row numbers are drawn as cells, so they are measured in the list's font and not in the bold
    // font of the header.
    const int numberWidth = list.fontMetrics().horizontalAdvance(QStringLiteral("1000000"));
    EXPECT_GT(header->sectionSize(0), numberWidth);

    // A new list font reaches the header at once, bold, and the columns grow with it.
    QFont big(QStringLiteral("DejaVu Sans"));
    // The size is given in pixels because QFont::pixelSize() returns -1 for a font sized in
    // points, and the check below reads it.
    big.setPixelSize(30);
    list.SetListFont(big);
    EXPECT_EQ(header->font().pixelSize(), 30);
    EXPECT_TRUE(header->font().bold());
    EXPECT_GE(header->sectionSize(2), captionRoom());
    EXPECT_GT(header->sectionSize(0), list.fontMetrics().horizontalAdvance(QStringLiteral("1000000")));
}

TEST_F(XTListCtrlExTest, SelectedCellTextNeedsExactlyOneSelectedRow)
{
    CGenericTableData table;
    FillKeywords(table, {"red", "blue"});
    CXTListCtrlEx list;
    list.AttachTable(&table, QStringLiteral("#,Google"));   // "Keyword" need not be a column of the list
    // A marker text: with no row or with two rows selected, the call must fail without touching
    // the output.
    QString out = QStringLiteral("unchanged");
    EXPECT_FALSE(list.GetSelectedCellText(out, QStringLiteral("Keyword")));
    SelectRows(list, {0, 1});
    EXPECT_FALSE(list.GetSelectedCellText(out, QStringLiteral("Keyword")));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
    list.UnselectAllRows();
    SelectRows(list, {1});
    EXPECT_TRUE(list.GetSelectedCellText(out, QStringLiteral("keyword")));
    EXPECT_EQ(out, QStringLiteral("blue"));
    EXPECT_FALSE(list.GetSelectedCellText(out, QStringLiteral("Google")));   // empty cell
    // With one row selected the output is written even though the result is false, so false does
    // not mean that the text was left alone.
    EXPECT_EQ(out, QString());

    CTextList mine;
    mine.InsertColumn(0, QStringLiteral("#"), 100);
    mine.InsertColumn(1, QStringLiteral("Keyword"), 250);
    mine.texts = {"green"};
    mine.AttachTable(nullptr);
    mine.RefreshItemCount();   // without a table the base leaves the count alone
    // One text is there, yet the count stays 0, because nobody has set it.
    EXPECT_EQ(mine.GetItemCount(), 0);
}

TEST_F(XTListCtrlExTest, CopyingATableWritesTabbedRowsOfTheTableTexts)
{
    CGenericTableData table;
    FillKeywords(table, {"red", "blue"});
    table.SetValue(0, QStringLiteral("Google"), CVariant::UI1(3));
    table.SetValue(1, QStringLiteral("Bing"), CVariant::UI1(7));
    CXTListCtrlEx list;
    list.AttachTable(&table, kResultsSpec);

    // Every requested name yields a field, even "Yahoo", which this list does not show. Row 0
    // gives "red", "3" and two empty fields, hence three tabs; no tab follows the last field, and
    // each row ends in CR LF.
    EXPECT_EQ(list.CopyAllRows(QStringLiteral("Keyword,Google,Bing,Yahoo")), 2);
    EXPECT_EQ(ClipboardText(), QStringLiteral("red\t3\t\t\r\nblue\t\t7\t\r\n"));
    EXPECT_EQ(list.CopyAllRows(QStringLiteral("#;Keyword")), 2);
    EXPECT_EQ(ClipboardText(), QStringLiteral("1\tred\r\n2\tblue\r\n"));
    SelectRows(list, {1});
    EXPECT_EQ(list.CopySelectedRows(QStringLiteral("keyword")), 1);
    EXPECT_EQ(ClipboardText(), QStringLiteral("blue\r\n"));
}

TEST_F(XTListCtrlExTest, CopyingAListWithoutATableWritesTheShownTextsSeparatedByCommas)
{
    CTextList list;
    list.texts = {"red", "blue"};
    list.InsertColumn(0, QStringLiteral("#"), 100);
    list.InsertColumn(1, QStringLiteral("Keyword"), 250);
    list.AttachTable(nullptr);
    QApplication::clipboard()->setText(QStringLiteral("before"));

    EXPECT_EQ(list.CopyAllRows(QStringLiteral("Keyword")), 0);   // no rows: the clipboard stays
    EXPECT_EQ(ClipboardText(), QStringLiteral("before"));

    // The view's row count is the derived list's business; set it as the My Keywords list does.
    struct SCounted : CTextList {
        void Count(int n) { SetItemCount(n); }
    } counted;
    counted.texts = list.texts;
    counted.InsertColumn(0, QStringLiteral("#"), 100);
    counted.InsertColumn(1, QStringLiteral("Keyword"), 250);
    counted.AttachTable(nullptr);
    counted.Count(2);
    // Three of the four names are not columns of this list; they leave empty fields, so each row
    // still has its three commas.
    EXPECT_EQ(counted.CopyAllRows(QStringLiteral("Keyword,Google,Bing,Yahoo")), 2);
    EXPECT_EQ(ClipboardText(), QStringLiteral("red,,,\r\nblue,,,\r\n"));
    SelectRows(counted, {1});
    // One line is written but 2 is returned, unlike the list with a table above, which returns 1
    // for one selected row. A caller cannot use this result as the number of copied rows.
    EXPECT_EQ(counted.CopySelectedRows(QStringLiteral("#,keyword")), 2);   // the list's row count
    EXPECT_EQ(ClipboardText(), QStringLiteral("2,blue\r\n"));
}

TEST_F(XTListCtrlExTest, RowsAlternateOddAndEvenColoursUntilTheListIsDisabled)
{
    WriteProfileInt(QStringLiteral("Test List"), Settings::kRowBackOdd.Entry(), 0x0000FF);
    WriteProfileInt(QStringLiteral("Test List"), Settings::kRowTextEven.Entry(), 0x00FF00);
    CGenericTableData table;
    FillKeywords(table, {"a", "b", "c"});
    CXTListCtrlEx list;
    list.SetSectionName(QStringLiteral("Test List"));
    list.AttachTable(&table, kResultsSpec);

    // Text colour comes first and background second. Just one half of each pair was stored, so the
    // other half shows the default: black text or white background.
    EXPECT_EQ(list.GetOddRowColors(), (SRowColors{0x000000, 0x0000FF}));
    EXPECT_EQ(list.GetEvenRowColors(), (SRowColors{0x00FF00, 0xFFFFFF}));
    EXPECT_EQ(list.GetSpecialRowColors(), (SRowColors{0x000000, 0xEBEBFF}));
    const QAbstractItemModel& model = *list.model();
    // Stored colours hold red in the lowest byte, so 0x0000FF is pure red. Row 0 is the first row
    // and counts as odd, as does row 2 below.
    EXPECT_EQ(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(model.index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(model.index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    list.setEnabled(false);
    // The Active group is named because the palette of a disabled widget uses its Disabled group
    // by default, and the list is expected to show the Active colours.
    EXPECT_EQ(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              list.palette().color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(model.index(1, 1).data(Qt::ForegroundRole).value<QColor>(),
              list.palette().color(QPalette::Active, QPalette::WindowText));
}

TEST_F(XTListCtrlExTest, GoingAwayWritesTheColoursAndTheColumnLayout)
{
    CGenericTableData table;
    {
        // The inner block ends the list's life before the checks, since its settings are written
        // as it goes away.
        CXTListCtrlEx list;
        list.SetSectionName(QStringLiteral("Analyse"));
        list.AttachTable(&table, kResultsSpec);
        list.SetRowColors({0x111111, 0x222222}, {0x333333, 0x444444}, {0x555555, 0x666666});
        // "Keyword" had no width in the spec; once resized it must be stored with one, while the
        // fixed columns keep their "f".
        list.horizontalHeader()->resizeSection(1, 300);
    }
    const QString section = QStringLiteral("Analyse");
    EXPECT_EQ(GetProfileString(section, Settings::kColumns.Entry()),
              QStringLiteral("#:w50f,Keyword:w300,Google:w60f,Bing:w50f"));
    // The six colours all differ, so two swapped entries would show, and the default of -1 tells a
    // missing entry from a stored one.
    EXPECT_EQ(GetProfileInt(section, Settings::kRowTextOdd.Entry(), -1), 0x111111);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackOdd.Entry(), -1), 0x222222);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowTextEven.Entry(), -1), 0x333333);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackEven.Entry(), -1), 0x444444);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowTextSpecial.Entry(), -1), 0x555555);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackSpecial.Entry(), -1), 0x666666);

    {
        CXTListCtrlEx list;
        list.SetSectionName(QStringLiteral("Analyse"));
        list.AttachTable(&table, QString());
    }
    // A list without columns stores an empty layout over the earlier one. The default "absent"
    // shows that the entry exists and is empty, not missing.
    EXPECT_EQ(GetProfileString(section, Settings::kColumns.Entry(), QStringLiteral("absent")), QString());
}

TEST_F(XTListCtrlExTest, RightClickShowsTheMenuOnlyOverRowsAndSendsItsCommands)
{
    CGenericTableData table;
    QWidget window;
    QWidget* owner = &window;
    auto* tabs = new QTabWidget(owner);
    auto* list = new CXTListCtrlEx;
    tabs->addTab(list, QStringLiteral("Analyzer"));
    // The owner of the commands is the top-level window, not the tab widget that the list sits in.
    EXPECT_EQ(list->GetCommandOwner(), owner);

    list->AttachTable(&table, kResultsSpec);
    auto* menu = new QMenu;
    QMenu* copy = menu->addMenu(QStringLiteral("Copy To Clipboard"));
    // The command number travels in the action's data and comes back as the argument of
    // CommandRequested.
    copy->addAction(QStringLiteral("All Keywords"))->setData(1019);
    menu->addAction(QStringLiteral("Select All"))->setData(1456);
    list->SetContextMenu(129, menu);
    list->SetContextMenu(129, menu);   // the same menu again: each command still comes once
    owner->resize(400, 300);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));

    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_FALSE(menu->isVisible());   // an empty list shows no menu

    FillKeywords(table, {"red"});
    // The list does not notice rows stored straight into the table; without this call it would
    // still count as empty and show no menu.
    list->RefreshItemCount();
    QSignalSpy commands(list, &CXTListCtrlEx::CommandRequested);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    // The test gets here with the menu still open, so the menu has to be shown without blocking; a
    // modal exec() would hang the click above.
    EXPECT_TRUE(menu->isVisible());
    // This action sits in a submenu, so the commands of nested menus must be reported too.
    copy->actions().first()->trigger();
    menu->actions().last()->trigger();
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0][0].toInt(), 1019);
    EXPECT_EQ(commands[1][0].toInt(), 1456);
    menu->hide();
}

// Qt's own rules of a model, checked by Qt's model tester over the list's model
// while the rows grow and shrink and the columns are rebuilt and removed.
TEST_F(XTListCtrlExTest, ModelKeepsQtsModelRulesWhileRowsAndColumnsChange)
{
    CGenericTableData table;
    FillKeywords(table, {"red", "green", "blue"});
    CXTListCtrlEx list;
    // The tester is set up before the table is attached, so it also watches the first columns and
    // rows arrive. In Fatal mode a broken rule ends the program at once.
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AttachTable(&table, kResultsSpec);
    ASSERT_EQ(list.GetItemCount(), 3);

    // FillKeywords adds below the rows already there, so 3 + 2 gives 5 and "magenta" is in row 4.
    FillKeywords(table, {"cyan", "magenta"});
    list.RefreshItemCount();
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(4, 1), "magenta");

    // Passing false removes the rows but keeps the table's column names.
    table.RemoveAllRows(false);
    list.RefreshItemCount();
    EXPECT_EQ(list.GetItemCount(), 0);

    EXPECT_TRUE(list.BuildColumns(&table, QStringLiteral("Keyword,SID")));
    EXPECT_EQ(list.GetColumnCount(), 2);
    list.DeleteAllColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
}
