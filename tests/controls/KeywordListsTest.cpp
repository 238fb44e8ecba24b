/*
 * Tests two keyword lists: one shows a results table through a column specification, the other
 * holds its own strings. Sorting either list reorders the data behind it, so the tests read the
 * order back from the table or the strings, while cut keywords and position marks exist only in
 * the shown texts. Headings are clicked where the direction of the next sort matters, and sort
 * calls are made directly elsewhere. Settings pass from one list to another through a section
 * name, which is set before the list is attached or created.
 */
#include "ListSettingsTest.h"
#include "ListTestSupport.h"
#include "controls/ColorRef.h"
#include "controls/InputKeywordList.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"

#include <QMenu>

namespace {
// Column numbers in the tests follow this order: 0 is "#", 1 Keyword, 2 Google, 3 Bing. Strength
// and SID are columns of the table only.
const QString kResultsSpec = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");

// A results list on the screen, for the tests that click its headings. The section name is set
// before AttachTable, the order in which a list also picks up remembered options.
struct SShownResults {
    explicit SShownResults(std::initializer_list<const char*> keywords)
    {
        FillKeywords(table, keywords);
        list.SetSectionName(QStringLiteral("Analyse"));
        list.AttachTable(&table, kResultsSpec);
        list.resize(500, 300);
        list.show();
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Declared before the list, so the table outlives the list attached to it.
    CGenericTableData table;
    CXTKwListCtrl list;
};

// The SIDs in the table's present row order. They number the keywords as they were filled in, from
// 0, and move with their rows, so they show what a sort did.
QStringList SidColumn(const CGenericTableData& table)
{
    QStringList sids;
    for (int r = 0; r < table.GetRowCount(); ++r)
        sids.append(table.GetText(r, QStringLiteral("SID")));
    return sids;
}

// Reads what the list shows, which can differ from the table's own text: a mark for a position, a
// cut keyword.
QStringList Shown(const CXTListCtrlEx& list, int column)
{
    QStringList texts;
    for (int r = 0; r < list.GetItemCount(); ++r)
        texts.append(list.GetItemText(r, column));
    return texts;
}
}

class KeywordListsTest : public ListSettingsTest { };

TEST_F(KeywordListsTest, ResultsShowRowNumbersPositionMarksAndCutKeywords)
{
    CGenericTableData table;
    const QString longKeyword(300, QLatin1Char('k'));
    table.SetValue(0, QStringLiteral("Keyword"), CVariant::Text(longKeyword));
    table.SetValue(0, QStringLiteral("Bing"), CVariant::UI1(4));
    table.SetValue(1, QStringLiteral("Keyword"), CVariant::Text(u"red"));
    table.SetValue(1, QStringLiteral("Google"), CVariant::UI1(1));
    CXTKwListCtrl list;
    list.AttachTable(&table, kResultsSpec);

    EXPECT_EQ(Shown(list, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(Shown(list, 1), (QStringList{longKeyword.left(255), "red"}));
    EXPECT_EQ(Shown(list, 2), (QStringList{"", "x"}));
    EXPECT_EQ(Shown(list, 3), (QStringList{"x", ""}));
    EXPECT_EQ(list.model()->index(1, 2).data().toString(), QStringLiteral("x"));   // what the view is given

    // Copying takes the table's own texts: the position itself and the whole keyword.
    EXPECT_EQ(list.CopyAllRows(QStringLiteral("Google,Bing")), 2);
    // Tabs part the cells and each row ends in CR LF. Row 0 has no Google position, so its line
    // starts with the tab.
    EXPECT_EQ(ClipboardText(), QStringLiteral("\t4\r\n1\t\r\n"));
    QString keyword;
    list.selectRow(0);
    EXPECT_TRUE(list.GetSelectedCellText(keyword, QStringLiteral("Keyword")));
    EXPECT_EQ(keyword, longKeyword);
}

TEST_F(KeywordListsTest, ShowPositionsInTheHeadingMenuShowsTheNumbersAndIsRemembered)
{
    SShownResults shown({"red", "blue"});
    shown.table.SetValue(0, QStringLiteral("Google"), CVariant::UI1(3));
    shown.table.SetValue(1, QStringLiteral("Bing"), CVariant::UI1(12));
    CXTHeaderCtrlEx* header = shown.list.GetHeaderCtrl();
    // Opens the menu with a real right click on the Google heading each time, so the check mark is
    // as a user would find it. Gives null if the entry is not there; the action is used after the
    // menu is hidden.
    auto option = [&] {
        QTest::mouseClick(header->viewport(), Qt::RightButton, {}, SectionCentre(*header, 2));
        QAction* found = nullptr;
        for (QAction* action : header->GetHeadingMenu()->actions())
            if (action->text() == QStringLiteral("Show Positions"))
                found = action;
        header->GetHeadingMenu()->hide();
        return found;
    };
    QAction* showPositions = option();
    ASSERT_NE(showPositions, nullptr);
    EXPECT_FALSE(showPositions->isChecked());   // off at first
    EXPECT_EQ(Shown(shown.list, 2), (QStringList{"x", ""}));
    showPositions->trigger();
    EXPECT_EQ(Shown(shown.list, 2), (QStringList{"3", ""}));
    EXPECT_EQ(Shown(shown.list, 3), (QStringList{"", "12"}));

    // The first list is still open here, so the choice has to be remembered when it is made, not
    // when a list closes.
    CGenericTableData table;
    CXTKwListCtrl next;
    next.SetSectionName(QStringLiteral("Analyse"));
    next.AttachTable(&table, kResultsSpec);
    EXPECT_TRUE(next.ShowsPositions());
    EXPECT_TRUE(option()->isChecked());   // and the menu shows it on
}

TEST_F(KeywordListsTest, HashSortsResultsByTheirMergeOrder)
{
    SShownResults shown({"b", "a", "c"});
    shown.list.SortByColumn(1, true);
    // By keyword the rows are a, b, c, which were filled in as 1, 0, 2.
    EXPECT_EQ(SidColumn(shown.table), (QStringList{"1", "0", "2"}));

    ClickHeading(*shown.list.horizontalHeader(), 0);   // the arrow shows ascending: largest first
    EXPECT_EQ(SidColumn(shown.table), (QStringList{"2", "1", "0"}));
    EXPECT_EQ(shown.list.GetSortColumn(), 0);
    EXPECT_EQ(shown.list.GetHeaderCtrl()->GetSortArrowColumn(), 0);
    ClickHeading(*shown.list.horizontalHeader(), 0);
    EXPECT_EQ(SidColumn(shown.table), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"b", "a", "c"}));
}

TEST_F(KeywordListsTest, NumberColumnsSortLargestFirstOnTheFirstClickWithTheArrowDown)
{
    SShownResults shown({"three", "five", "none", "four"});
    for (const auto& [row, position] : {std::pair{0, 3}, {1, 5}, {3, 4}})
        shown.table.SetValue(row, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(position)));
    QHeaderView& header = *shown.list.horizontalHeader();

    ClickHeading(header, 2);
    // "none" has no Google position and sorts below the smallest one, so it comes last here and
    // first after the second click.
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"five", "four", "three", "none"}));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeading(header, 2);
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"none", "three", "four", "five"}));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    // A text column keeps following the arrow.
    ClickHeading(header, 1);
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"five", "four", "none", "three"}));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    // Right after largest first, whose arrow points down, a text column still starts A to Z.
    ClickHeading(header, 2);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeading(header, 1);
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"five", "four", "none", "three"}));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(KeywordListsTest, StrengthSortRemovesTheArrowAndSetsTheNextClicksDirection)
{
    SShownResults shown({"weak", "strong", "middle"});
    const float strengths[] = {1.5f, 9.0f, 4.0f};
    for (int r = 0; r < 3; ++r)
        shown.table.SetValue(r, QStringLiteral("Strength"), CVariant::R4(strengths[r]));

    shown.list.SortByColumn(CXTKwListCtrl::kStrengthSortColumn, true);
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"strong", "middle", "weak"}));
    // Strength has no heading in this list, so there is no sort column and no place for an arrow;
    // -1 stands for both.
    EXPECT_EQ(shown.list.GetSortColumn(), -1);
    EXPECT_EQ(shown.list.GetHeaderCtrl()->GetSortArrowColumn(), -1);
    EXPECT_EQ(shown.list.horizontalHeader()->sortIndicatorSection(), -1);

    // Only the direction of this sort matters: the click that follows takes it over and sorts the
    // text column Z to A, where it would otherwise start A to Z.
    shown.list.SortByColumn(CXTKwListCtrl::kStrengthSortColumn, false);
    ClickHeading(*shown.list.horizontalHeader(), 1);   // in the direction of that sort: descending
    EXPECT_EQ(KeywordColumn(shown.table), (QStringList{"weak", "strong", "middle"}));
    EXPECT_FALSE(shown.list.IsSortAscending());
    EXPECT_EQ(shown.list.horizontalHeader()->sortIndicatorSection(), 1);

    CXTKwListCtrl empty;   // without a table nothing sorts and nothing fails
    empty.SortByColumn(0, true);
    empty.SortByColumn(CXTKwListCtrl::kStrengthSortColumn, true);
    // Had the calls sorted, this would be 0 after the first and -1 after the second.
    EXPECT_EQ(empty.GetSortColumn(), 1);
}

TEST_F(KeywordListsTest, MyKeywordsListHasAFixedNumberColumnAndAKeywordColumnThatFillsTheRest)
{
    // Declared before the list, which becomes its child. The list is destroyed first and leaves
    // its parent; the other way round, the parent would delete an object that lives on the stack.
    QWidget tab;
    tab.resize(400, 300);
    CInputKeywordList list;
    list.SetSectionName(QStringLiteral("My Keywords"));
    ASSERT_TRUE(list.CreateList(&tab));
    EXPECT_EQ(list.parentWidget(), &tab);
    list.resize(400, 300);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));

    CXTHeaderCtrlEx& header = *list.GetHeaderCtrl();
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(header.sectionSize(0), 100);
    EXPECT_TRUE(header.IsColumnFixed(0));
    EXPECT_TRUE(header.IsFitting());
    EXPECT_EQ(header.sectionSize(1), header.width() - 100);

    const QString longKeyword(300, QLatin1Char('k'));
    // One keyword of 256 characters is shown whole, while the one of 300 is cut to 255.
    const QString exact(256, QLatin1Char('e'));
    // Keywords() gives the list's own strings to change in place; RefreshItemCount then brings the
    // number of rows into line.
    list.Keywords() = {longKeyword, exact, QStringLiteral("red")};
    list.RefreshItemCount();
    EXPECT_EQ(Shown(list, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Shown(list, 1), (QStringList{longKeyword.left(255), exact, "red"}));
    // There is no column 2, and asking for its text gives an empty string.
    EXPECT_EQ(list.GetItemText(0, 2), QString());

    // Copies are of the shown texts, commas between them.
    list.selectRow(2);
    // One row is copied, yet the result is 3, as many as the columns named. Google, which this
    // list lacks, is among them and leaves an empty cell after the last comma.
    EXPECT_EQ(list.CopySelectedRows(QStringLiteral("#,Keyword,Google")), 3);
    EXPECT_EQ(ClipboardText(), QStringLiteral("3,red,\r\n"));
    QString keyword;
    // The column is found although its name is written in lower case.
    EXPECT_TRUE(list.GetSelectedCellText(keyword, QStringLiteral("keyword")));
    EXPECT_EQ(keyword, QStringLiteral("red"));

    list.Keywords().clear();
    list.RefreshItemCount();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(KeywordListsTest, WordCountsCountSpacesFollowedByAWord)
{
    // The numbers fit one rule: an empty text has 0 words, any other has 1, plus 1 for each space
    // after the first character that a non-space follows directly. So "red  shoes" gets 2 from its
    // second space alone, and the leading space of " apple" adds nothing.
    const std::pair<const char*, int> cases[] = {
        {"", 0},           {"apple", 1},      {" apple", 1}, {"red shoes", 2},
        {"red  shoes", 2}, {"red shoes ", 2}, {"a b c", 3},  {" ", 1},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(CInputKeywordList::WordCount(QString::fromUtf8(text)), words) << text;
    // The space is character 256 and the "b" is character 257, too far along to be counted.
    EXPECT_EQ(CInputKeywordList::WordCount(QString(255, QLatin1Char('a')) + QStringLiteral(" b")), 1);   // past 256
}

TEST_F(KeywordListsTest, MyKeywordsSortByWordCountOrByTextIgnoringCase)
{
    CInputKeywordList list;
    list.CreateList();
    list.Keywords() = {"red running shoes", "cherry", "Banana split", " apple"};
    list.RefreshItemCount();

    // Compares counts, not keywords: "cherry" and " apple" both have 1 word, and the test leaves
    // their order open.
    auto counts = [&list] {
        QList<int> words;
        for (const QString& k : list.Keywords())
            words.append(CInputKeywordList::WordCount(k));
        return words;
    };
    list.SortByColumn(0, true);
    EXPECT_EQ(counts(), (QList<int>{1, 1, 2, 3}));
    EXPECT_EQ(list.GetHeaderCtrl()->GetSortArrowColumn(), 0);
    list.SortByColumn(0, false);
    EXPECT_EQ(counts(), (QList<int>{3, 2, 1, 1}));

    // Compared by character code, "Banana" would come first, since capitals precede small letters;
    // ignoring case it belongs in the middle.
    list.Keywords() = {"cherry", "Banana", "apple"};
    list.SortByColumn(1, true);
    EXPECT_EQ(list.Keywords(), (QStringList{"apple", "Banana", "cherry"}));
    list.SortByColumn(1, false);
    EXPECT_EQ(list.Keywords(), (QStringList{"cherry", "Banana", "apple"}));
    EXPECT_FALSE(list.IsSortAscending());
}

TEST_F(KeywordListsTest, BothListsStartWithTheSystemsWindowAndMenuColours)
{
    CXTKwListCtrl results;
    CInputKeywordList mine;
    const QPalette menu = QApplication::palette("QMenu");
    for (const CXTListCtrlEx* list :
         {static_cast<const CXTListCtrlEx*>(&results), static_cast<const CXTListCtrlEx*>(&mine)}) {
        // The results list's initial colours are the measure for both lists.
        EXPECT_EQ(list->GetOddRowColors(), CXTKwListCtrl::InitialOddRowColors());
        EXPECT_EQ(list->GetEvenRowColors(), CXTKwListCtrl::InitialEvenRowColors());
        EXPECT_EQ(list->GetSpecialRowColors(), (SRowColors{0x0000FF, 0xEBEBFF}));
    }
    // Ties the initial colours to the system's menu palette; the checks above only compare the
    // lists with the class's own values.
    EXPECT_EQ(CXTKwListCtrl::InitialEvenRowColors().back, ColorRefFromQColor(menu.color(QPalette::Window)));

    // A new user's sections get them before the list reads its section.
    mine.SetSectionName(QStringLiteral("My Keywords"));
    // Saved before CreateList reads the section, so the colours must come back from the settings
    // unchanged.
    mine.SaveColors();
    mine.CreateList();
    EXPECT_EQ(mine.GetEvenRowColors(), CXTKwListCtrl::InitialEvenRowColors());
}
