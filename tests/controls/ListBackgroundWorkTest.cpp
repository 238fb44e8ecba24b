#include "ListSettingsTest.h"
#include "ListTestSupport.h"
#include "controls/XTKwListCtrl.h"
#include "data/KeywordFilter.h"
#include "tests/support/SpinUntil.h"

#include <chrono>
#include <thread>

namespace {
const QString kSpec = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");

// Keywords with ties in every column (letter case, equal positions, missing
// cells), so that a sort that left ties in another order would show.
void FillMixed(CGenericTableData& table, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const QString keyword = QStringLiteral("%1 word %2").arg(QChar(u'a' + r % 7)).arg(r % 13);
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(r % 3 == 0 ? keyword.toUpper() : keyword));
        table.SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
        if (r % 4 != 0)
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + r % 10)));
    }
}

QStringList Sids(const CGenericTableData& table)
{
    QStringList sids;
    for (int r = 0; r < table.GetRowCount(); ++r)
        sids.append(table.GetText(r, QStringLiteral("SID")));
    return sids;
}

QStringList ShownKeywords(const CXTListCtrlEx& list)
{
    QStringList keywords;
    for (int r = 0; r < list.GetItemCount(); ++r)
        keywords.append(list.GetItemText(r, 1));
    return keywords;
}

QStringList SelectedKeywords(const CXTListCtrlEx& list)
{
    QList<int> rows;
    list.GetSelectedRows(rows);
    QStringList keywords;
    for (const int row : rows)
        keywords.append(list.GetItemText(row, 1));
    keywords.sort();
    return keywords;
}

bool WorkEnds(const CXTListCtrlEx& list)
{
    return SpinUntil([&] { return !list.IsWorking(); });
}

// A results list whose every sort and filter goes to the worker thread, over
// copies taken a few rows at a time, so that changes can come between the parts.
struct SBackgroundList {
    CGenericTableData table;
    CXTKwListCtrl list;
    explicit SBackgroundList(int rows)
    {
        FillMixed(table, rows);
        list.AttachTable(&table, kSpec);
        list.SetBackgroundRows(0);
        list.SetCopyPartRows(64);
    }
};
}

class ListBackgroundWorkTest : public ListSettingsTest { };

TEST_F(ListBackgroundWorkTest, SortsOnTheWorkerGiveTheOrderAndSelectionOfASortInPlace)
{
    struct SCase {
        int column;   // of the list: 0 "#", 1 "Keyword", 2 "Google"
        const char* tableColumn;
        bool ascending;
    };
    for (const SCase& c : {SCase{1, "Keyword", true}, SCase{1, "Keyword", false}, SCase{2, "Google", true},
                           SCase{2, "Google", false}, SCase{0, "SID", false}}) {
        SCOPED_TRACE(c.tableColumn + std::string(c.ascending ? " ascending" : " descending"));
        SBackgroundList background(500);
        CGenericTableData inPlace;
        FillMixed(inPlace, 500);
        for (const int row : {3, 4, 77, 499})
            background.list.selectionModel()->select(background.list.model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList selected = SelectedKeywords(background.list);

        background.list.SortByColumn(c.column, c.ascending);
        EXPECT_TRUE(background.list.IsWorking());
        ASSERT_TRUE(WorkEnds(background.list));
        inPlace.SortByColumn(QString::fromLatin1(c.tableColumn), c.ascending);

        EXPECT_EQ(Sids(background.table), Sids(inPlace));
        EXPECT_EQ(SelectedKeywords(background.list), selected);
        EXPECT_EQ(background.list.GetSortColumn(), c.column);
    }
}

TEST_F(ListBackgroundWorkTest, ASecondSortWhileOneRunsEndsWithTheSecondsOrder)
{
    SBackgroundList background(2000);
    CGenericTableData inPlace;
    FillMixed(inPlace, 2000);

    background.list.SortByColumn(1, true);
    background.list.SortByColumn(2, false);
    ASSERT_TRUE(WorkEnds(background.list));
    // The first sort's result, coming in later, must not undo the second.
    QCoreApplication::processEvents();
    inPlace.SortByColumn(QStringLiteral("Google"), false);
    EXPECT_EQ(Sids(background.table), Sids(inPlace));
    EXPECT_EQ(background.list.GetSortColumn(), 2);
    EXPECT_FALSE(background.list.IsSortAscending());
}

TEST_F(ListBackgroundWorkTest, RowsChangedWhileASortRunsAreSortedToo)
{
    // Rows added meanwhile (a merge) stay after the sorted ones until the next sort.
    {
        SBackgroundList background(300);
        background.list.SortByColumn(1, true);
        FillKeywords(background.table, {"0 added"});
        ASSERT_TRUE(WorkEnds(background.list));
        EXPECT_EQ(background.table.GetText(300, QStringLiteral("Keyword")), QStringLiteral("0 added"));
        background.list.RefreshItemCount();
        EXPECT_EQ(background.list.GetItemCount(), 301);
    }
    // Rows removed meanwhile: the order made before no longer fits, so the sort runs again.
    {
        SBackgroundList background(300);
        CGenericTableData inPlace;
        FillMixed(inPlace, 300);
        background.list.SortByColumn(1, false);
        background.table.RemoveRows({0, 1, 2});
        inPlace.RemoveRows({0, 1, 2});
        ASSERT_TRUE(WorkEnds(background.list));
        inPlace.SortByColumn(QStringLiteral("Keyword"), false);
        EXPECT_EQ(Sids(background.table), Sids(inPlace));
    }
}

// A merge stores cells while a sort's rows are being put in, which starts their copy again
// (and a copy started again too often is finished in one go): every stored cell stays.
TEST_F(ListBackgroundWorkTest, CellsStoredWhileASortsRowsArePutInStayWithTheirRows)
{
    const auto bings = [](const CGenericTableData& table) {
        QStringList texts;
        for (int r = 0; r < table.GetRowCount(); ++r)
            texts.append(table.GetText(r, QStringLiteral("SID")) + u'=' + table.GetText(r, QStringLiteral("Bing")));
        return texts;
    };
    for (const int every : {1, 6}) {   // events between two stores
        SCOPED_TRACE(every);
        SBackgroundList background(500);
        CGenericTableData inPlace;
        FillMixed(inPlace, 500);
        background.list.SortByColumn(1, true);
        for (int event = 0; background.list.IsWorking() && event < 5000; ++event) {
            if (event % every == 0) {
                const int row = event / every % 500;
                const CVariant bing = CVariant::UI1(std::uint8_t(1 + event % 200));
                background.table.SetValue(row, QStringLiteral("Bing"), bing);
                inPlace.SetValue(row, QStringLiteral("Bing"), bing);
            }
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WorkEnds(background.list));
        inPlace.SortByColumn(QStringLiteral("Keyword"), true);
        EXPECT_EQ(Sids(background.table), Sids(inPlace));
        EXPECT_EQ(bings(background.table), bings(inPlace));
    }
}

// A sort's worked-out cells are stored a part at a time before its rows move; a newer sort
// that replaces it meanwhile leaves none of them half stored.
TEST_F(ListBackgroundWorkTest, ASortReplacedWhileItsCellsAreStoredStoresThemAll)
{
    SBackgroundList background(500);
    CGenericTableData inPlace;
    FillMixed(inPlace, 500);
    const QString score = QStringLiteral("Score");
    background.list.SortInBackground(-1, true, {{QStringLiteral("SID")}, [](const ColumnCopies& sids) {
                                                    CXTListCtrlEx::SSortResult result;
                                                    for (int r = 0; r < sids[0]->RowCount(); ++r) {
                                                        result.order.push_back(sids[0]->RowCount() - 1 - r);
                                                        result.values.push_back(CVariant::I4(2 * r));
                                                    }
                                                    result.column = QStringLiteral("Score");
                                                    return result;
                                                }});
    // One event at a time, to stop between two parts.
    for (int event = 0; event < 50000 && background.table.GetText(0, score).isEmpty(); ++event) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_FALSE(background.table.GetText(0, score).isEmpty());
    ASSERT_TRUE(background.table.GetText(499, score).isEmpty());
    background.list.SortByColumn(1, false);
    ASSERT_TRUE(WorkEnds(background.list));
    inPlace.SortByColumn(QStringLiteral("Keyword"), false);
    EXPECT_EQ(Sids(background.table), Sids(inPlace));
    for (int r = 0; r < 500; ++r)
        ASSERT_EQ(background.table.GetText(r, score).toInt(),
                  2 * background.table.GetText(r, QStringLiteral("SID")).toInt())
            << r;
}

TEST_F(ListBackgroundWorkTest, FiltersOnTheWorkerShowTheRowsOfAFilterInPlaceAndTheLatestWins)
{
    SBackgroundList background(1000);
    CXTKwListCtrl inPlace;
    CGenericTableData inPlaceTable;
    FillMixed(inPlaceTable, 1000);
    inPlace.AttachTable(&inPlaceTable, kSpec);

    // "b" is replaced before it ends; "-word" shows nothing; the last one counts.
    background.list.SetFilter(CKeywordFilter(QStringLiteral("b")));
    background.list.SetFilter(CKeywordFilter(QStringLiteral("-word")));
    background.list.SetFilter(CKeywordFilter(QStringLiteral("C 1")));
    ASSERT_TRUE(WorkEnds(background.list));
    QCoreApplication::processEvents();
    inPlace.SetFilter(CKeywordFilter(QStringLiteral("C 1")));
    EXPECT_EQ(ShownKeywords(background.list), ShownKeywords(inPlace));
    EXPECT_GT(background.list.GetItemCount(), 0);

    // A sort under the filter shows the same keywords in the new order; rows merged
    // later are filtered as they come.
    background.list.SortByColumn(2, true);
    ASSERT_TRUE(WorkEnds(background.list));
    inPlace.SortByColumn(2, true);
    EXPECT_EQ(ShownKeywords(background.list), ShownKeywords(inPlace));
    FillKeywords(background.table, {"c 1 new", "d 1 new"});
    background.list.RefreshItemCount();
    EXPECT_EQ(ShownKeywords(background.list).last(), QStringLiteral("c 1 new"));

    // Clearing the filter is at once.
    background.list.SetFilter(CKeywordFilter());
    EXPECT_FALSE(background.list.IsWorking());
    EXPECT_EQ(background.list.GetItemCount(), 1002);
}

// With only the latest run's rows shown, a harvest's merges say which rows they stamped:
// the rows shown after each merge are those that filtering every row again shows, when a
// merge finds rows again, adds rows, or begins a newer run.
TEST_F(ListBackgroundWorkTest, TheLatestRunsRowsFollowTheRowsAMergeStamps)
{
    CGenericTableData table;
    const QString seen = QStringLiteral("Last Seen");
    auto stamp = [&](int row, double date) { table.SetValue(row, seen, CVariant::Date(date)); };
    for (int r = 0; r < 300; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"),
                       CVariant::Text(QStringLiteral("k%1 %2").arg(r).arg(r % 2 ? QStringLiteral("b") : QStringLiteral("a"))));
        stamp(r, r % 3 == 0 ? 5.0 : 2.0 + r % 3);
    }
    CXTKwListCtrl list;
    list.AttachTable(&table, kSpec);
    const CKeywordFilter filter(QStringLiteral("a"), true);
    list.SetFilter(filter);
    ASSERT_GT(list.GetItemCount(), 0);

    const struct {
        const char* name;
        std::vector<std::pair<int, double>> stamps;   // row (-1: a new row) and its stamp
        std::vector<int> told;                          // the rows the merge tells of (-1: the new rows)
    } merges[] = {
        {"found again, shown already, not passing, new rows", {{2, 5}, {4, 5}, {6, 5}, {7, 5}, {-1, 5}, {-1, 5}},
         {2, 4, 6, 7, -1}},
        {"a new row nobody told of", {{-1, 5}, {8, 5}}, {8}},
        {"a newer run begins", {{10, 6}, {11, 6}, {-1, 6}}, {10, 11, -1}},
        {"the newer run finds more", {{12, 6}, {0, 6}, {-1, 6}}, {12, 0, -1}},
    };
    for (const auto& merge : merges) {
        std::vector<int> told;
        for (const auto& [row, date] : merge.stamps) {
            const int at = row >= 0 ? row : table.GetRowCount();
            if (row < 0)
                table.SetValue(at, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("new %1 a").arg(at)));
            stamp(at, date);
            if (std::find(merge.told.begin(), merge.told.end(), row) != merge.told.end())
                told.push_back(at);
        }
        list.FollowStampedRows(told);
        list.RefreshItemCount();
        CXTKwListCtrl again;
        again.AttachTable(&table, kSpec);
        again.SetFilter(filter);
        EXPECT_EQ(ShownKeywords(list), ShownKeywords(again)) << merge.name;
    }
}
