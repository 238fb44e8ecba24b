#include "data/GenericTableData.h"
#include "data/RowSort.h"
#include "text/AsciiCase.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {
const QString kKeyword = QStringLiteral("Keyword");
const QString kCount = QStringLiteral("Count");

CGenericTableData& Fill(CGenericTableData& table, const QString& column, const std::vector<CVariant>& values)
{
    for (const CVariant& v : values)
        table.SetValue(table.GetRowCount(), column, v);
    return table;
}

std::vector<QString> Texts(const CGenericTableData& table, const QString& column)
{
    std::vector<QString> texts;
    for (int r = 0; r < table.GetRowCount(); ++r)
        texts.push_back(table.GetText(r, column));
    return texts;
}

std::vector<QString> Q(std::initializer_list<const char*> items)
{
    std::vector<QString> out;
    for (const char* item : items)
        out.push_back(QString::fromUtf8(item));
    return out;
}
}

TEST(GenericTableTest, FirstStoreCreatesColumnAndRow)
{
    CGenericTableData table;
    EXPECT_TRUE(table.SetValue(0, kKeyword, CVariant::Text(u"red shoes")));
    ASSERT_EQ(table.GetColumnCount(), 1);
    ASSERT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(table.GetRow(0).GetSize(), 1);
    EXPECT_EQ(table.GetValue(0, QStringLiteral("keyword")).TextValue(), QStringLiteral("red shoes"));
    EXPECT_EQ(table.FindHeading(QStringLiteral("KEYWORD")), 0);
    EXPECT_EQ(table.FindHeading(QString()), -1);
    EXPECT_FALSE(table.AddColumn(QStringLiteral("kEyWoRd")));
    EXPECT_EQ(table.GetHeading(0), kKeyword);
    EXPECT_EQ(table.GetHeading(1), QString());
    EXPECT_EQ(table.GetHeading(-1), QString());
}

TEST(GenericTableTest, ColumnNamesFoldOnlyAsciiLetters)
{
    CGenericTableData table;
    table.AddColumn(QStringLiteral("\u00c4rger"));
    EXPECT_EQ(table.FindHeading(QStringLiteral("\u00e4rger")), -1);
    EXPECT_EQ(table.FindHeading(QStringLiteral("\u00c4RGER")), 0);
}

TEST(GenericTableTest, StoreBeyondTheEndFailsButKeepsTheNewColumn)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"b"), CVariant::Text(u"c")});
    EXPECT_FALSE(table.SetValue(5, kCount, CVariant::I4(1)));
    EXPECT_EQ(table.FindHeading(kCount), 1);
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_FALSE(table.SetValue(-1, kCount, CVariant::I4(1)));
    EXPECT_TRUE(table.SetValue(3, kCount, CVariant::I4(1)));
    EXPECT_EQ(table.GetRowCount(), 4);
    EXPECT_EQ(table.GetRow(3).GetSize(), 2);
}

TEST(GenericTableTest, RowsKeepTheirCellCountUntilStoredInto)
{
    CGenericTableData table;
    table.AddColumn(kKeyword);
    table.AddColumn(QStringLiteral("Google"));
    const int older = table.AddRow();
    const int row = table.AddRow();
    EXPECT_EQ(table.GetRow(row).GetSize(), 2);
    EXPECT_TRUE(table.GetValue(row, kKeyword).IsEmpty());
    table.SetValue(row, QStringLiteral("SID"), CVariant::I4(row));
    EXPECT_EQ(table.GetRow(row).GetSize(), 3);
    EXPECT_EQ(table.GetRow(older).GetSize(), 2);
    EXPECT_TRUE(table.GetValue(older, QStringLiteral("SID")).IsEmpty());
    EXPECT_EQ(table.GetText(older, QStringLiteral("SID")), QString());
    EXPECT_EQ(table.GetText(row, QStringLiteral("SID")), QStringLiteral("1"));
}

TEST(GenericTableTest, OutOfRangeReadsAndRemovalsAreHarmless)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"a")});
    EXPECT_TRUE(table.GetValue(1, kKeyword).IsEmpty());
    EXPECT_TRUE(table.GetValue(-1, kKeyword).IsEmpty());
    EXPECT_TRUE(table.GetValue(0, QStringLiteral("Nope")).IsEmpty());
    EXPECT_EQ(table.GetText(7, kKeyword), QString());
    EXPECT_FALSE(table.RemoveRow(-1));
    EXPECT_FALSE(table.RemoveRow(1));
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_TRUE(table.GetRow(0).GetCell(-1).IsEmpty());
    CGenericDataRow row;
    EXPECT_FALSE(row.SetCell(-1, CVariant::I4(1)));
    EXPECT_TRUE(row.SetCell(2, CVariant::I4(1)));
    EXPECT_EQ(row.GetSize(), 3);
}

TEST(GenericTableTest, FindRowIsExact)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"red shoes"), CVariant::Text(u"Red Shoes")});
    table.SetValue(0, kCount, CVariant::I4(2));
    table.AddRow();   // empty cells everywhere
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"Red Shoes")), 1);
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"red shoes")), 0);
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"red shoe")), -1);
    EXPECT_EQ(table.FindRow(QStringLiteral("count"), CVariant::I4(2)), 0);
    EXPECT_EQ(table.FindRow(kCount, CVariant::I2(2)), -1);
    EXPECT_EQ(table.FindRow(kCount, CVariant()), -1);
    EXPECT_EQ(table.FindRow(QStringLiteral("Nope"), CVariant::I4(2)), -1);
}

// A table read elsewhere takes the place of another whole: names, rows, path and the
// find index over the column last searched go with the rows they index.
TEST(GenericTableTest, SwapExchangesEverythingTheFindIndexIncluded)
{
    CGenericTableData loaded;
    Fill(loaded, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"b"), CVariant::Text(u"c")});
    loaded.SetFilePath(QStringLiteral("/data/kw.bin"));
    CGenericTableData shown;
    Fill(shown, kKeyword, {CVariant::Text(u"x"), CVariant::Text(u"c")});
    shown.SetValue(0, kCount, CVariant::I4(7));
    ASSERT_EQ(loaded.FindRow(kKeyword, CVariant::Text(u"c")), 2);   // both indexes built
    ASSERT_EQ(shown.FindRow(kKeyword, CVariant::Text(u"c")), 1);

    shown.Swap(loaded);
    EXPECT_EQ(Texts(shown, kKeyword), Q({"a", "b", "c"}));
    EXPECT_EQ(shown.FindHeading(kCount), -1);
    EXPECT_EQ(shown.FilePath(), QStringLiteral("/data/kw.bin"));
    EXPECT_EQ(shown.FindRow(kKeyword, CVariant::Text(u"c")), 2);
    EXPECT_EQ(loaded.FindRow(kKeyword, CVariant::Text(u"c")), 1);
    EXPECT_EQ(loaded.FilePath(), QString());
    // Later stores keep each index right.
    shown.SetValue(3, kKeyword, CVariant::Text(u"d"));
    EXPECT_EQ(shown.FindRow(kKeyword, CVariant::Text(u"d")), 3);
    EXPECT_EQ(loaded.FindRow(kKeyword, CVariant::Text(u"d")), -1);
}

TEST(GenericTableTest, SortByColumn)
{
    struct SCase {
        QString column;
        std::vector<CVariant> values;
        bool ascending;
        std::vector<QString> expected;
    };
    const SCase cases[] = {
        {kCount, {CVariant::I4(1), CVariant::I4(3), CVariant::I4(2), CVariant()}, true, Q({"3", "2", "1", ""})},
        {kCount, {CVariant::I4(1), CVariant(), CVariant::I4(3), CVariant::I4(2)}, false, Q({"", "1", "2", "3"})},
        {kKeyword, {CVariant::Text(u"b"), CVariant::Text(u"A"), CVariant::Text(u"c")}, true, Q({"A", "b", "c"})},
        {kKeyword, {CVariant::Text(u"b"), CVariant::Text(u"A"), CVariant::Text(u"c")}, false, Q({"c", "b", "A"})},
        {QStringLiteral("Strength"),
         {CVariant::R4(0.7f), CVariant::R4(3.1f), CVariant::R4(0.0f), CVariant::R4(1.6f)},
         true,
         Q({"3.1", "1.6", "0.7", "0"})},
    };
    for (const SCase& c : cases) {
        CGenericTableData table;
        Fill(table, c.column, c.values);
        table.SortByColumn(c.column, c.ascending);
        EXPECT_EQ(Texts(table, c.column), c.expected) << c.column.toStdString() << " " << c.ascending;
    }
}

TEST(GenericTableTest, RowsWithoutTheCellSortLast)
{
    CGenericTableData table;
    table.SetValue(0, kKeyword, CVariant::Text(u"no count"));
    table.SetValue(1, kCount, CVariant::I4(1));
    table.SetValue(2, kKeyword, CVariant::Text(u"empty count"));
    table.SetValue(2, kCount, CVariant());
    table.SortByColumn(kCount, true);
    EXPECT_EQ(Texts(table, kKeyword), Q({"", "empty count", "no count"}));
    table.SortByColumn(kCount, false);
    EXPECT_EQ(Texts(table, kKeyword), Q({"no count", "empty count", ""}));
}

TEST(GenericTableTest, SortKeepsTheShellSortOrderOfTies)
{
    // Gap 4, then 1: the row at the higher position is compared first, so ties
    // end up in this order and not in a stable one (c, e, a, b, d).
    CGenericTableData table;
    const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
    const int counts[] = {1, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) {
        table.SetValue(i, kKeyword, CVariant::Text(names[i]));
        table.SetValue(i, kCount, CVariant::I4(counts[i]));
    }
    table.SortByColumn(kCount, true);
    EXPECT_EQ(Texts(table, kKeyword), Q({"e", "c", "b", "d", "a"}));
}

TEST(GenericTableTest, SortOnUnknownColumnOrTinyTableChangesNothing)
{
    CGenericTableData table;
    table.SortByColumn(kKeyword, true);
    Fill(table, kKeyword, {CVariant::Text(u"b")});
    table.SortByColumn(kKeyword, false);
    Fill(table, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"c")});
    table.SortByColumn(QStringLiteral("Nope"), true);
    EXPECT_EQ(Texts(table, kKeyword), Q({"b", "a", "c"}));
}

TEST(GenericTableTest, GetTextUsesTheSystemDecimalSeparator)
{
    CGenericTableData table;
    table.SetValue(0, QStringLiteral("Strength"), CVariant::R4(1.6f));
    table.SetValue(0, QStringLiteral("Google"), CVariant::UI1(7));
    const QString expected = QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("6");
    EXPECT_EQ(table.GetText(0, QStringLiteral("Strength")), expected);
    EXPECT_EQ(table.GetText(0, QStringLiteral("google")), QStringLiteral("7"));
}

TEST(GenericTableTest, RemoveAllRowsKeepsOrDropsNames)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"b")});
    table.RemoveAllRows(false);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetColumnCount(), 1);
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"a")), -1);
    Fill(table, kKeyword, {CVariant::Text(u"a")});
    table.RemoveAllRows(true);
    EXPECT_EQ(table.GetColumnCount(), 0);
}

TEST(GenericTableTest, RemoveRowsInOnePass)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"b"), CVariant::Text(u"c"), CVariant::Text(u"d")});
    EXPECT_EQ(table.RemoveRows({3, 0, 0, 9, -2}), 2);
    EXPECT_EQ(Texts(table, kKeyword), Q({"b", "c"}));
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"c")), 1);
}

// The index behind FindRow must give the same first match as a plain scan,
// whatever happens to the table in between: with a few keywords held by many rows,
// and with keywords mostly held once (where the index follows removals and put-backs).
// From a big table, deletes and undos take more rows than the index follows, and it is
// built again in parts, with changes and finds between the parts.
struct SFindWalk {
    int keywords;
    int startRows;
};
class FindRowWalk : public testing::TestWithParam<SFindWalk> { };

TEST_P(FindRowWalk, FindRowAgreesWithAScanThroughEveryChange)
{
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const int keywords = GetParam().keywords;
    auto keyword = [&] { return CVariant::Text(QString::number(pick(keywords), 36)); };
    // Rows taken out as Delete Selected does, put back as its Undo does.
    std::vector<int> takenAt;
    CRowArray taken;
    auto scan = [](const CGenericTableData& table, const QString& column, const CVariant& v) {
        const int c = table.FindHeading(column);
        for (int r = 0; r < table.GetRowCount(); ++r) {
            const CGenericData* cell = table.GetRow(r).CellAt(c);
            if (cell && cell->Value().Matches(v))
                return r;
        }
        return -1;
    };

    CGenericTableData table;
    for (int r = 0; r < GetParam().startRows; ++r)
        table.SetValue(r, kKeyword, keyword());
    int halfBuilt = 0;   // parts after which more of the index was left to build
    for (int step = 0; step < 4000; ++step) {
        const int rows = table.GetRowCount();
        switch (pick(13)) {
        case 0:
        case 1:
        case 2: table.SetValue(rows, kKeyword, keyword()); break;
        case 3:
        case 4:
            if (rows)
                table.SetValue(pick(rows), kKeyword, keyword());
            break;
        case 5:
            if (rows)
                table.SetValue(pick(rows), kKeyword, CVariant());
            break;
        case 6: table.SetValue(pick(rows + 1), kCount, CVariant::I4(pick(4))); break;
        case 7:
            if (rows)
                table.RemoveRow(pick(2) ? rows - 1 : pick(rows));
            break;
        case 8: table.SortByColumn(pick(2) ? kKeyword : kCount, pick(2)); break;
        case 9:
            if (pick(40) == 0 && GetParam().startRows == 0)
                table.RemoveAllRows(false);
            else
                table.RemoveRows({pick(rows + 1), pick(rows + 1)});
            break;
        case 10: {
            // A worker's order of the rows there were; rows added since keep their places.
            std::vector<int> order(std::size_t(rows > 0 ? pick(rows) + 1 : 0));
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            std::shuffle(order.begin(), order.end(), random);
            table.ApplyOrder(order);
            break;
        }
        case 11:
            if (taken.empty()) {
                takenAt.clear();
                // A third of the rows or nine in ten: with most rows gone the taken keep the
                // table's array.
                const int share = pick(2) ? 3 : 9;
                for (int r = 0; r < rows; ++r) {
                    if (pick(10) < share)
                        takenAt.push_back(r);
                }
                taken = table.TakeRows(takenAt);
            } else {
                table.PutBackRows(takenAt, std::move(taken));
                taken = CRowArray();
            }
            break;
        case 12:
            halfBuilt += table.BuildFindIndexPart(std::size_t(pick(3000))) ? 1 : 0;
            break;
        }
        // A find finishes a build; fewer of them leave changes to meet a build half done.
        if (GetParam().startRows > 0 && pick(4) != 0)
            continue;
        CVariant probe = pick(5) ? keyword() : CVariant::I4(pick(4));
        // Half the keywords looked for are some row's, wherever the changes put it.
        if (probe.Type() == VT_BSTR && table.GetRowCount() > 0 && pick(2)) {
            const CVariant held = table.GetValue(pick(table.GetRowCount()), kKeyword);
            if (!held.IsEmpty())
                probe = held;
        }
        const QString column = probe.Type() == VT_BSTR ? kKeyword : kCount;
        ASSERT_EQ(table.FindRow(column, probe), scan(table, column, probe)) << "step " << step;
        EXPECT_FALSE(table.IsFindIndexBuilding());
    }
    // The big table's walk must have met builds half done.
    EXPECT_TRUE(GetParam().startRows == 0 || halfBuilt > 10) << halfBuilt;
}

INSTANTIATE_TEST_SUITE_P(GenericTableTest, FindRowWalk,
                         testing::Values(SFindWalk{12, 0}, SFindWalk{100000, 0}, SFindWalk{100000, 15000},
                                         SFindWalk{12, 15000}));

// A delete of a few rows and its undo keep the find index in step; a delete of many drops
// it. Either way every keyword is found where it is, and a deleted one nowhere.
TEST(GenericTableTest, FindRowAfterTakingAndPuttingBackFewAndManyRows)
{
    const int rows = 40000;
    for (const int step : {400, 2}) {   // 100 rows taken, then 20,000 (more than the index follows)
        CGenericTableData table;
        for (int r = 0; r < rows; ++r)
            table.SetValue(r, kKeyword, CVariant::Text(QString::number(r)));
        ASSERT_EQ(table.FindRow(kKeyword, CVariant::Text(u"0")), 0);
        std::vector<int> at;
        for (int r = 1; r < rows; r += step)
            at.push_back(r);
        CRowArray taken = table.TakeRows(at);
        for (const int r : {0, 1, 2, 3, rows - 1}) {
            const bool gone = std::binary_search(at.begin(), at.end(), r);
            const int expected = gone ? -1 : r - int(std::upper_bound(at.begin(), at.end(), r) - at.begin());
            EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(QString::number(r))), expected) << step << " " << r;
        }
        table.PutBackRows(at, std::move(taken));
        for (const int r : {0, 1, 2, 3, rows / 2 + 1, rows - 1})
            EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(QString::number(r))), r) << step << " " << r;
    }
}

// After a big delete or undo the index is built again in parts; stores, new rows and a
// new order between the parts leave every keyword found where it is.
TEST(GenericTableTest, FindRowThroughAnIndexBuiltInParts)
{
    const int rows = 20000;
    CGenericTableData table;
    for (int r = 0; r < rows; ++r)
        table.SetValue(r, kKeyword, CVariant::Text(QStringLiteral("k%1").arg(r)));
    ASSERT_EQ(table.FindRow(kKeyword, CVariant::Text(u"k0")), 0);
    std::vector<int> at;
    for (int r = 1; r < rows; r += 2)
        at.push_back(r);
    auto everyRowFound = [&table] {
        for (int r = 0; r < table.GetRowCount(); ++r) {
            if (table.FindRow(kKeyword, table.GetValue(r, kKeyword)) != r)
                return r;
        }
        return -1;
    };
    CRowArray taken = table.TakeRows(at);
    for (const bool putBack : {false, true}) {
        if (putBack)
            table.PutBackRows(at, std::move(taken));
        ASSERT_TRUE(table.IsFindIndexBuilding());
        EXPECT_TRUE(table.BuildFindIndexPart(3000));
        table.SetValue(100, kKeyword, CVariant::Text(QStringLiteral("low %1").arg(putBack)));
        table.SetValue(8000, kKeyword, CVariant::Text(QStringLiteral("high %1").arg(putBack)));
        table.SetValue(table.GetRowCount(), kKeyword, CVariant::Text(QStringLiteral("new %1").arg(putBack)));
        EXPECT_TRUE(table.BuildFindIndexPart(1000));
        // Rows not built yet move below the rows built.
        std::vector<int> order(6000);
        for (int i = 0; i < 6000; ++i)
            order[std::size_t(i)] = 5999 - i;
        table.ApplyOrder(order);
        EXPECT_TRUE(table.BuildFindIndexPart(4000));
        EXPECT_EQ(everyRowFound(), -1) << putBack;
        EXPECT_FALSE(table.IsFindIndexBuilding());
        if (!putBack)
            EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"k1")), -1);
    }
}

// The index follows the rows through an order instead of being built again: each
// keyword is found where it went, and with a value in two rows the new first one.
TEST(GenericTableTest, FindRowFollowsTheRowsThroughAnOrder)
{
    CGenericTableData table;
    Fill(table, kKeyword, {CVariant::Text(u"a"), CVariant::Text(u"b"), CVariant::Text(u"c"), CVariant::Text(u"d")});
    table.SetValue(4, kCount, CVariant::I4(9));   // a row the order leaves alone, without a keyword
    ASSERT_EQ(table.FindRow(kKeyword, CVariant::Text(u"a")), 0);
    table.ApplyOrder({2, 0, 3, 1});
    EXPECT_EQ(Texts(table, kKeyword), Q({"c", "a", "d", "b", ""}));
    for (const char* keyword : {"c", "a", "d", "b"})
        EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(QString::fromLatin1(keyword))),
                  int(std::string("cadb").find(keyword)));
    table.SetValue(5, kKeyword, CVariant::Text(u"e"));
    EXPECT_EQ(table.FindRow(kKeyword, CVariant::Text(u"e")), 5);

    CGenericTableData repeats;
    Fill(repeats, kKeyword, {CVariant::Text(u"x"), CVariant::Text(u"y"), CVariant::Text(u"x")});
    ASSERT_EQ(repeats.FindRow(kKeyword, CVariant::Text(u"x")), 0);
    repeats.ApplyOrder({1, 2, 0});
    EXPECT_EQ(repeats.FindRow(kKeyword, CVariant::Text(u"x")), 1);
    EXPECT_EQ(repeats.FindRow(kKeyword, CVariant::Text(u"y")), 0);
}

namespace {
// A table whose Sort can be called with the plain row comparison, to check
// SortByColumn's faster path against it.
class CPlainSortTable : public CGenericTableData {
public:
    void PlainSort(const QString& column, bool ascending)
    {
        const int c = FindHeading(column);
        if (ascending)
            Sort(CompareRows, c);
        else
            Sort([](const CGenericDataRow& x, const CGenericDataRow& y,
                    std::intptr_t p) { return -CompareRows(x, y, p); },
                 c);
    }
};
}

// Same comparisons, same swaps: the order of ties included, over texts with a
// shared start, letter case, zero units, mixed types, columns of one number
// type (NaN among them), empty and missing cells.
TEST(GenericTableTest, SortByColumnMatchesThePlainShellSort)
{
    std::mt19937 random(11);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QString stems[] = {QStringLiteral("red shoes "), QStringLiteral("Red Shoes"),
                             QStringLiteral("red sh"),     QStringLiteral("red\u0000shoes"),
                             QStringLiteral(""),           QStringLiteral("red shoes for women and men in the sale ")};
    auto value = [&]() -> CVariant {
        switch (pick(12)) {
        case 0: return CVariant();
        case 1: return CVariant::I4(pick(5) - 2);
        case 2: return CVariant::R4(float(pick(4)) / 2.0f);
        case 3: return CVariant::UI1(std::uint8_t(pick(3)));
        case 4: return CVariant::Date(double(pick(3)));
        default: {
            QString text = stems[pick(6)];
            for (int i = pick(4); i > 0; --i)
                text += QChar(char16_t(pick(2) ? u'a' + pick(3) : u'A' + pick(3)));
            return CVariant::Text(text);
        }
        }
    };
    for (int round = 0; round < 60; ++round) {
        CPlainSortTable fast;
        CPlainSortTable plain;
        const int rows = 1 + pick(300);
        const bool mixed = round % 3 == 0;
        const bool numbers = round % 3 == 1;
        for (int r = 0; r < rows; ++r) {
            CVariant v = value();
            if (numbers && !v.IsEmpty()) {
                const int n = pick(7) - 3;
                switch (round % 4) {
                case 0: v = CVariant::I4(n); break;
                case 1: v = CVariant::UI1(std::uint8_t(n + 3)); break;
                case 2: v = CVariant::Date(double(n) / 2); break;
                default: v = CVariant::R4(round % 8 == 3 && n == 0 ? std::nanf("") : float(n) / 2); break;
                }
            } else if (!mixed && v.Type() != VT_BSTR && !v.IsEmpty()) {
                v = CVariant::Text(v.ToDisplayText());
            }
            const bool missing = pick(10) == 0;
            for (CPlainSortTable* t : {&fast, &plain}) {
                t->SetValue(r, QStringLiteral("Id"), CVariant::I4(r));
                if (!missing)
                    t->SetValue(r, kKeyword, v);
            }
        }
        const bool ascending = pick(2);
        fast.SortByColumn(kKeyword, ascending);
        plain.PlainSort(kKeyword, ascending);
        ASSERT_EQ(Texts(fast, QStringLiteral("Id")), Texts(plain, QStringLiteral("Id"))) << "round " << round;
    }
}

// Distinct keywords with long shared beginnings, in mixed letter case, as a harvest
// leaves them: the sort must still give the plain Shell sort's order; an added
// duplicate in other letter case (a tie) must too.
TEST(GenericTableTest, SortOfDistinctKeywordsMatchesThePlainShellSort)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        CPlainSortTable fast;
        CPlainSortTable plain;
        const int rows = 2 + int(random() % 400);
        for (int r = 0; r < rows; ++r) {
            QString text = QStringLiteral("red shoes for ") + QString::number(random() % 100000 * 1000 + r);
            if (random() % 2)
                text = text.toUpper();
            if (round % 4 == 3 && r == rows - 1)
                text = plain.GetText(0, kKeyword).toUpper() == plain.GetText(0, kKeyword)
                    ? plain.GetText(0, kKeyword).toLower()
                    : plain.GetText(0, kKeyword).toUpper();
            for (CPlainSortTable* t : {&fast, &plain}) {
                t->SetValue(r, QStringLiteral("Id"), CVariant::I4(r));
                t->SetValue(r, kKeyword, CVariant::Text(text));
            }
        }
        const bool ascending = round % 2;
        fast.SortByColumn(kKeyword, ascending);
        plain.PlainSort(kKeyword, ascending);
        ASSERT_EQ(Texts(fast, QStringLiteral("Id")), Texts(plain, QStringLiteral("Id"))) << "round " << round;
    }
}

namespace {
// The cells of a table's column as the command line hands them to SortOrder: texts
// folded, a zero unit after each.
class CFoldedEndedColumn {
public:
    CFoldedEndedColumn(const CGenericTableData& table, const QString& column)
    {
        const int c = table.FindHeading(column);
        for (int r = 0; r < table.GetRowCount(); ++r) {
            const CGenericData* cell = table.GetRow(r).CellAt(c);
            m_given.push_back(cell);
            m_cells.emplace_back(cell ? FoldedEnded(cell->Value()) : CVariant());
        }
        for (std::size_t r = 0; r < m_given.size(); ++r)
            m_folded.push_back(m_given[r] ? &m_cells[r] : nullptr);
    }
    const std::vector<const CGenericData*>& Given() const { return m_given; }
    const std::vector<const CGenericData*>& Folded() const { return m_folded; }

private:
    static CVariant FoldedEnded(const CVariant& value)
    {
        const QStringView text = value.TextView();
        if (value.Type() != VT_BSTR || text.isEmpty())
            return value;
        char16_t* units = nullptr;
        CVariant::STextBlock* block = CVariant::AllocateText(std::uint32_t(text.size() + 1), &units);
        for (qsizetype i = 0; i < text.size(); ++i)
            units[i] = AsciiLowerChar(text[i].unicode());
        units[text.size()] = 0;
        block->units = std::uint32_t(text.size());
        return CVariant::AdoptText(block);
    }

    std::vector<const CGenericData*> m_given;
    std::vector<CGenericData> m_cells;
    std::vector<const CGenericData*> m_folded;
};
}

// Columns as lists hold them, sorted both ways, below and at the size from
// which the sort splits its work between threads: the order must be the plain
// Shell sort's, ties included. Texts that only differ past the first units,
// in letter case outside A to Z, by a zero unit or by a unit that needs more
// than a byte are where keys that carry units could go wrong.
TEST(GenericTableTest, SortMatchesThePlainShellSortAtEverySize)
{
    // After one shared beginning: units that need more than a byte, a letter
    // case that is not folded, a surrogate before a unit that is larger in
    // code units but not in code points.
    const QString nonAscii[] = {QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00df"),
                                QStringLiteral("caf\u00c9"), QStringLiteral("cafe"),
                                QStringLiteral("caf\u4e2d"), QStringLiteral("caf\U0001F600"),
                                QStringLiteral("caf\uFFFD"), QStringLiteral("\u0130stanbul")};
    // Most texts agree past what a key holds, then end in numbers that are
    // beginnings of each other, repeated in other letter case: large parts of
    // equal keys that read on, and ties among them.
    const auto longBeginnings = [](int, std::mt19937& random) {
        const QString text
            = QChar(random() % 10 == 0 ? u'b' : u'a') + QString(50, QLatin1Char('x')) + QString::number(random() % 300);
        return CVariant::Text(random() % 3 == 0 ? text.toUpper() : text);
    };
    // One of them, and now and then a zero unit and a digit after it.
    auto nonAsciiOrZero = [&nonAscii](std::mt19937& random) {
        QString text = nonAscii[random() % 8];
        if (random() % 4 == 0)
            text += QChar(char16_t(0)) + QString::number(random() % 10);
        return text;
    };
    const struct {
        const char* name;
        std::function<CVariant(int row, std::mt19937& random)> value;
        bool someRowsWithout = true;   // some rows have no such cell
    } columns[] = {
        {"long beginnings in most texts, ties and beginnings of each other after them", longBeginnings},
        {"few texts in mixed case, empty cells and empty texts",
         [](int, std::mt19937& random) {
             const char16_t* texts[] = {u"Red", u"red", u"RED", u"blue", u"Blue", u""};
             const unsigned pick = random() % 8;
             return pick < 6 ? CVariant::Text(texts[pick]) : CVariant();
         }},
        {"long shared beginnings, repeats in other case",
         [](int row, std::mt19937& random) {
             QString text = QStringLiteral("red shoes for women and men in the sale ")
                 + QString::number(random() % 5000) + QStringLiteral(" size ") + QString::number(row % 7);
             return CVariant::Text(random() % 3 == 0 ? text.toUpper() : text);
         },
         false},
        {"non-ASCII units and zero units",
         [&nonAsciiOrZero](int, std::mt19937& random) {
             const QString text = nonAsciiOrZero(random);
             return CVariant::Text(text + QChar(char16_t(0x41 + random() % 3)));
         }},
        {"strengths: few floats, many ties",
         [](int, std::mt19937& random) {
             return random() % 5 == 0 ? CVariant() : CVariant::R4(float(random() % 40) / 8.0f);
         }},
        {"positions with gaps",
         [](int, std::mt19937& random) { return CVariant::UI1(std::uint8_t(1 + random() % 10)); }},
        // Columns of texts only, which are dealt into buckets before they are ordered.
        {"texts only, all distinct, some agreeing past what a key holds",
         [](int row, std::mt19937& random) {
             QString stem = QStringLiteral("red shoes ");
             if (random() % 4 == 0) {
                 stem = QString(60, QLatin1Char('a'));
                 stem[random() % 60] = QLatin1Char('b');
             }
             return CVariant::Text(stem + QString::number(random() % 1000) + QLatin1Char(' ') + QString::number(row));
         },
         false},
        {"texts only, long beginnings in most texts, ties and beginnings of each other after them", longBeginnings,
         false},
        {"texts only, a few ties in other case",
         [](int row, std::mt19937& random) {
             const QString text = QStringLiteral("keyword ") + QString::number(random() % 64 == 0 ? 7 : row);
             return CVariant::Text(random() % 2 ? text.toUpper() : text);
         },
         false},
        {"texts only, all equal under the comparison",
         [](int, std::mt19937& random) {
             const char16_t* texts[] = {u"Red Shoes", u"red shoes", u"RED SHOES"};
             return CVariant::Text(texts[random() % 3]);
         },
         false},
        {"texts only, non-ASCII units and zero units",
         [&nonAsciiOrZero](int, std::mt19937& random) {
             const QString text = nonAsciiOrZero(random);
             return CVariant::Text(text + QString::number(random() % 100));
         },
         false},
    };
    for (const int rows : {500, kParallelSortRows + 3}) {
        for (const auto& column : columns) {
            std::mt19937 random(rows);
            CPlainSortTable fast;
            CPlainSortTable plain;
            for (int r = 0; r < rows; ++r) {
                const bool missing = column.someRowsWithout && random() % 23 == 0;
                const CVariant v = column.value(r, random);
                for (CPlainSortTable* t : {&fast, &plain}) {
                    t->SetValue(r, QStringLiteral("Id"), CVariant::I4(r));
                    if (!missing)
                        t->SetValue(r, kKeyword, v);
                }
            }
            for (const bool ascending : {true, false}) {
                const CFoldedEndedColumn folded(fast, kKeyword);
                ASSERT_EQ(SortOrder(folded.Folded(), !ascending, ESortTexts::kFoldedEnded),
                          SortOrder(folded.Given(), !ascending))
                    << column.name << ", folded, " << rows << " rows, " << (ascending ? "ascending" : "descending");
                fast.SortByColumn(kKeyword, ascending);
                plain.PlainSort(kKeyword, ascending);
                ASSERT_EQ(Texts(fast, QStringLiteral("Id")), Texts(plain, QStringLiteral("Id")))
                    << column.name << ", " << rows << " rows, " << (ascending ? "ascending" : "descending");
            }
        }
    }
}

TEST(GenericTableTest, EveryChangeGrowsTheChangeGenerationAndReadsDoNot)
{
    const struct {
        const char* name;
        std::function<void(CGenericTableData&)> change;
    } changes[] = {
        {"store", [](CGenericTableData& t) { t.SetValue(0, QStringLiteral("Count"), CVariant::I4(7)); }},
        {"store in the find column", [](CGenericTableData& t) { t.SetValue(1, QStringLiteral("Keyword"), CVariant::Text(u"z")); }},
        {"new row", [](CGenericTableData& t) { t.AddRow(); }},
        {"new column", [](CGenericTableData& t) { t.AddColumn(QStringLiteral("Note")); }},
        {"remove the last row", [](CGenericTableData& t) { t.RemoveRow(t.GetRowCount() - 1); }},
        {"remove rows", [](CGenericTableData& t) { t.RemoveRows({0}); }},
        {"sort", [](CGenericTableData& t) { t.SortByColumn(QStringLiteral("Keyword"), false); }},
        {"column values", [](CGenericTableData& t) { t.SetColumnValues(QStringLiteral("Count"), {CVariant::I4(1)}); }},
        {"swap", [](CGenericTableData& t) { CGenericTableData other; t.Swap(other); }},
        {"remove all", [](CGenericTableData& t) { t.RemoveAllRows(false); }},
    };
    for (const auto& c : changes) {
        CGenericTableData table;
        for (const char16_t* keyword : {u"b", u"a", u"c"})
            table.SetValue(table.GetRowCount(), QStringLiteral("Keyword"), CVariant::Text(keyword));
        table.FindRow(QStringLiteral("Keyword"), CVariant::Text(u"a"));   // the find index is on Keyword
        const std::uint64_t before = table.ChangeGeneration();
        table.GetText(0, QStringLiteral("Keyword"));
        table.FindRow(QStringLiteral("Keyword"), CVariant::Text(u"c"));
        EXPECT_EQ(table.ChangeGeneration(), before) << c.name;
        c.change(table);
        EXPECT_GT(table.ChangeGeneration(), before) << c.name;
    }
}

// An undo puts the rows a delete took back where they stood; where rows went meanwhile,
// those that would land past the end follow the rows kept.
TEST(GenericTableTest, RowsTakenArePutBackWhereTheyStood)
{
    const auto fill = [](CGenericTableData& table) {
        Fill(table, kKeyword,
             {CVariant::Text(u"k0"), CVariant::Text(u"k1"), CVariant::Text(u"k2"), CVariant::Text(u"k3"),
              CVariant::Text(u"k4")});
    };
    for (const std::vector<int>& taken :
         std::vector<std::vector<int>>{{}, {0}, {4}, {1, 2}, {0, 2, 4}, {0, 1, 2, 3, 4}}) {
        CGenericTableData table;
        fill(table);
        CRowArray rows = table.TakeRows(taken);
        ASSERT_EQ(table.GetRowCount(), 5 - int(taken.size()));
        table.PutBackRows(taken, std::move(rows));
        EXPECT_EQ(Texts(table, kKeyword), Q({"k0", "k1", "k2", "k3", "k4"})) << taken.size();
    }
    CGenericTableData table;
    fill(table);
    CRowArray rows = table.TakeRows({3, 4});
    table.RemoveRows({1, 2});
    table.PutBackRows({3, 4}, std::move(rows));
    EXPECT_EQ(Texts(table, kKeyword), Q({"k0", "k3", "k4"}));
    // Most rows taken, so they keep the table's array: a row merged in meanwhile, then the
    // undo; and a row merged in and one removed.
    CGenericTableData grown;
    fill(grown);
    rows = grown.TakeRows({0, 1, 2, 4});
    grown.SetValue(1, kKeyword, CVariant::Text(u"k5"));
    grown.PutBackRows({0, 1, 2, 4}, std::move(rows));
    EXPECT_EQ(Texts(grown, kKeyword), Q({"k0", "k1", "k2", "k3", "k4", "k5"}));
    CGenericTableData changed;
    fill(changed);
    rows = changed.TakeRows({0, 2, 3, 4});
    changed.SetValue(1, kKeyword, CVariant::Text(u"k5"));
    changed.RemoveRows({0});
    changed.PutBackRows({0, 2, 3, 4}, std::move(rows));
    EXPECT_EQ(Texts(changed, kKeyword), Q({"k0", "k5", "k2", "k3", "k4"}));
}
