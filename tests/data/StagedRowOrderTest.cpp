/*
 * Checks a reordering of table rows that is done in steps. CStagedRowOrder copies rows with
 * CopyMore until that returns true, and PutIn then puts them into the table, with the same result
 * as ApplyOrder in one go. A change to the table between parts makes the copy start again, and a
 * change after the last part makes PutIn refuse. The last test carries the shown, selected and
 * focused rows along with FollowMovedRows, which takes the new place of each old row.
 */
#include "data/StagedRowOrder.h"
#include "data/GenericTableData.h"
#include "data/ShownSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
const QString kKeyword = QStringLiteral("Keyword");
const QString kCount = QStringLiteral("Count");

// Texts long enough to live on the heap, and one row with more cells than a row keeps
// inside itself, so that a row copied as bytes shares what a store would free.
void Fill(CGenericTableData& table, int rows)
{
    // The tables start empty and grow as cells are set in rows past their end.
    for (int r = 0; r < rows; ++r) {
        table.SetValue(r, kKeyword, CVariant::Text(QStringLiteral("keyword number %1 of the table").arg(r)));
        table.SetValue(r, kCount, CVariant::I4(r));
    }
    for (int c = 0; c < 8; ++c)
        table.SetValue(1, QStringLiteral("Extra %1").arg(c), CVariant::Text(QStringLiteral("extra cell %1").arg(c)));
}

std::vector<QString> Column(const CGenericTableData& table, const QString& column)
{
    std::vector<QString> texts;
    for (int r = 0; r < table.GetRowCount(); ++r)
        texts.push_back(table.GetText(r, column));
    return texts;
}

// Copies a row at a time, running between(part) before each part, then puts the rows in.
bool CopyAndPutIn(CStagedRowOrder& staged, CGenericTableData& table, const std::function<void(int)>& between)
{
    // The limit turns a copy that keeps starting again into a failed test instead of an endless
    // loop.
    for (int part = 0; part < 100; ++part) {
        // Runs before the copy, so a change made at part 3 comes after three calls of CopyMore.
        between(part);
        if (staged.CopyMore(table, 1))
            return staged.PutIn(table);
    }
    return false;
}
}

TEST(StagedRowOrderTest, PutsInTheOrderApplyOrderGivesAndStartsAgainAfterAChange)
{
    // This order is its own inverse: rows 0 and 3 change places, so do 2 and 4, and 1 stays.
    // NewPlace therefore equals it.
    const std::vector<int> order{3, 1, 4, 0, 2};
    struct SCase {
        const char* name;
        std::function<void(CGenericTableData&, int part)> between;
        int restarts;
    };
    const QString changed = QStringLiteral("a keyword stored while the rows were copied");
    for (const SCase& c : {
             SCase{"unchanged", [](CGenericTableData&, int) {}, 0},
             SCase{"a cell stored",
                   [&](CGenericTableData&t, int part) {
                       // Tied to one part, so the change happens once and costs one restart.
                       if (part == 3)
                           t.SetValue(4, kKeyword, CVariant::Text(changed));
                   },
                   1},
             SCase{"a cell of the many-celled row stored",
                   [](CGenericTableData&t, int part) {
                       // Row 1 is second both in the table and in the order, so it has been copied
                       // by part 2 and the copy is out of date.
                       if (part == 2)
                           t.SetValue(1, QStringLiteral("Extra 7"), CVariant::I4(7));
                   },
                   1},
             SCase{"a row added",
                   [](CGenericTableData&t, int part) {
                       // Adds a sixth row, which the order of five does not name; the order can
                       // still be applied.
                       if (part == 4)
                           t.SetValue(5, kCount, CVariant::I4(5));
                   },
                   1},
         }) {
        SCOPED_TRACE(c.name);
        CGenericTableData staged;
        CGenericTableData applied;
        Fill(staged, 5);
        Fill(applied, 5);
        // A search before the move as well as after it shows that no old answer is kept: row 0 is
        // found at 0 here and at 3 later.
        ASSERT_EQ(staged.FindRow(kKeyword, CVariant::Text(QStringLiteral("keyword number 0 of the table"))), 0);
        CStagedRowOrder rows(order);
        ASSERT_TRUE(rows.IsValid());
        EXPECT_EQ(rows.NewPlace(), (std::vector<int>{3, 1, 4, 0, 2}));
        // Both tables get the same changes, so ApplyOrder on the second one gives the expected
        // result.
        ASSERT_TRUE(CopyAndPutIn(rows, staged, [&](int part) {
            c.between(staged, part);
            c.between(applied, part);
        }));
        EXPECT_EQ(rows.Restarts(), c.restarts);
        applied.ApplyOrder(order);
        for (const QString& column : {kKeyword, kCount, QStringLiteral("Extra 0"), QStringLiteral("Extra 7")})
            EXPECT_EQ(Column(staged, column), Column(applied, column)) << column.toStdString();
        // The find index followed the rows.
        EXPECT_EQ(staged.FindRow(kKeyword, CVariant::Text(QStringLiteral("keyword number 0 of the table"))), 3);
    }
}

TEST(StagedRowOrderTest, AnOrderThatNoLongerFitsIsNotPutIn)
{
    CGenericTableData table;
    Fill(table, 4);
    const std::vector<QString> keywords = Column(table, kKeyword);

    EXPECT_FALSE(CStagedRowOrder({0, 0, 1}).IsValid());   // not each row once

    // Rows that went while the copy ran, or a cell stored after its last part.
    CStagedRowOrder removed({1, 0, 3, 2});
    // False because two of the four rows are still to be copied.
    EXPECT_FALSE(removed.CopyMore(table, 2));
    // Three rows are left while the order names four, so neither more copying nor PutIn can
    // succeed.
    table.RemoveRows({3});
    EXPECT_FALSE(removed.CopyMore(table, 2));
    EXPECT_FALSE(removed.PutIn(table));

    CStagedRowOrder stored({1, 0, 2});
    ASSERT_TRUE(stored.CopyMore(table, 3));
    // The finished copy holds the old count. Putting it in would lose the 9, so PutIn must refuse
    // and leave the rows in their old order.
    table.SetValue(0, kCount, CVariant::I4(9));
    EXPECT_FALSE(stored.PutIn(table));
    EXPECT_EQ(Column(table, kKeyword), std::vector<QString>(keywords.begin(), keywords.begin() + 3));
    EXPECT_EQ(table.GetText(0, kCount), QStringLiteral("9"));
}

TEST(ShownSelectionTest, ShownAndSelectedRowsFollowTheirRows)
{
    // Rows 0..5 move: row r goes to newPlace[r]; row 6 is past the order and stays.
    const std::vector<int> newPlace{5, 0, 4, 1, 3, 2};
    SShownSelection all;
    all.count = 7;
    all.runs = {{0, 1}, {6, 6}};   // rows 0, 1 and 6
    all.focus = 2;                 // row 2
    // Rows 0, 1 and 6 go to 5, 0 and 6. Sorted, that is 0, 5, 6, which makes the runs 0 to 0 and 5
    // to 6.
    const SShownSelection allAfter = FollowMovedRows(all, newPlace);
    EXPECT_EQ(allAfter.runs, (std::vector<std::pair<int, int>>{{0, 0}, {5, 6}}));
    EXPECT_EQ(allAfter.focus, 4);

    SShownSelection filtered;
    filtered.filtered = true;
    filtered.shown = {0, 2, 3, 6};
    filtered.count = 4;
    filtered.runs = {{0, 1}};   // rows 0 and 2
    filtered.focus = 2;         // row 3
    // With a filter, runs and focus are positions in shown, not rows. Rows 0, 2, 3, 6 become 5, 4,
    // 1, 6 and are sorted to 1, 4, 5, 6. The selected rows, now 5 and 4, stand at positions 2 and
    // 1, and the focused row, now 1, at position 0.
    const SShownSelection filteredAfter = FollowMovedRows(filtered, newPlace);
    EXPECT_EQ(filteredAfter.shown, (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(filteredAfter.runs, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(filteredAfter.focus, 0);
}
