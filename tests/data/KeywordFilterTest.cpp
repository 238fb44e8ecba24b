#include "data/KeywordFilter.h"
#include "data/GenericTableData.h"

#include <gtest/gtest.h>

namespace {
const QStringList kKeywords{QStringLiteral("red shoes for women"), QStringLiteral("Red Shoes Men"),
                            QStringLiteral("red shoes sale"),      QStringLiteral("blue shoes"),
                            QStringLiteral("RÖTE schuhe"),         QStringLiteral("red-shoes 2024")};

struct SFilterCase {
    const char* text;
    std::vector<int> shown;
};

TEST(KeywordFilter, WordsExclusionsAndExpressions)
{
    const SFilterCase cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"   ", {0, 1, 2, 3, 4, 5}},
        {"-", {0, 1, 2, 3, 4, 5}},      // a lone minus excludes nothing
        {"red", {0, 1, 2, 5}},          // A to Z folded
        {"RED  shoes", {0, 1, 2, 5}},   // every word, in any order and place
        {"shoes red", {0, 1, 2, 5}},
        {"red -men", {0, 2, 5}},   // "women" holds "men", but not at a word's start
        {"hoes", {}},              // a word matches at a word's start only
        {"shoe", {0, 1, 2, 3, 5}},
        {"-hoes", {0, 1, 2, 3, 4, 5}},
        {"-red", {3, 4}},
        {"shoes -sale -women", {1, 3, 5}},
        {"röte", {}},   // only A to Z fold: Ö is not ö
        {"RÖTE", {4}},
        {"/^red shoes/", {0, 1, 2}},   // letter case ignored, spaces belong to it
        {"/ (men|sale)$/", {1, 2}},
        {"/\\d+/", {5}},
        {"/ö/", {4}},   // the expression ignores case beyond A to Z
        {"//", {0, 1, 2, 3, 4, 5}},
        {"/", {}},   // one slash is a word
    };
    for (const SFilterCase& c : cases) {
        const CKeywordFilter filter(QString::fromUtf8(c.text));
        EXPECT_TRUE(filter.IsValid()) << c.text;
        EXPECT_EQ(FilteredRows(kKeywords, filter), c.shown) << c.text;
    }
}

TEST(KeywordFilter, AnInvalidExpressionFiltersNothingAndSaysWhy)
{
    const CKeywordFilter filter(QStringLiteral("/red (shoes/"));
    EXPECT_FALSE(filter.IsValid());
    EXPECT_FALSE(filter.ErrorText().isEmpty());
    EXPECT_FALSE(filter.IsActive());
    EXPECT_EQ(FilteredRows(kKeywords, filter), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Expressions that backtrack without end were taken for "no match" after seconds
// per row, dropping rows that match; now the match limit ends them and says so.
TEST(KeywordFilter, AnExpressionTooComplexShowsEveryRowAndSaysSo)
{
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows.append(QString(30, QLatin1Char('a')) + QLatin1Char('!'));
    for (const char* text : {"/(a|a)*$/", "/(a+)+$/", "/(.*a){25}/"}) {
        const CKeywordFilter filter(QString::fromUtf8(text));
        ASSERT_TRUE(filter.IsValid()) << text;
        QString error;
        EXPECT_EQ(FilteredRows(rows, filter, &error).size(), std::size_t(rows.size())) << text;
        EXPECT_EQ(error, kExpressionTooComplex) << text;
        bool tooComplex = false;
        EXPECT_TRUE(filter.Matches(rows[0], &tooComplex));
        EXPECT_TRUE(tooComplex) << text;
    }
    // An expression that decides every row says nothing, and a later call forgets an earlier error.
    QString error = kExpressionTooComplex;
    EXPECT_EQ(FilteredRows(kKeywords, CKeywordFilter(QStringLiteral("/(red|blue) s/")), &error),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(error.isEmpty());
}

TEST(KeywordFilter, TableRowsByTheirKeywordCell)
{
    CGenericTableData table;
    table.SetValue(0, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("red shoes")));
    table.SetValue(1, QStringLiteral("Count"), CVariant::I4(3));     // a row without a keyword
    table.SetValue(2, QStringLiteral("Keyword"), CVariant::I4(7));   // not a text
    table.SetValue(3, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("blue shoes")));
    EXPECT_EQ(FilteredRows(table, CKeywordFilter(QStringLiteral("shoes"))), (std::vector<int>{0, 3}));
    EXPECT_EQ(FilteredRows(table, CKeywordFilter(QStringLiteral("-red"))), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(FilteredRows(table, CKeywordFilter()), (std::vector<int>{0, 1, 2, 3}));
}

TEST(KeywordFilter, LatestRunOnlyKeepsTheRowsOfTheLatestStampWithTheText)
{
    CGenericTableData table;
    const char* keywords[] = {"red shoes", "red boots", "blue shoes", "red hats"};
    for (int r = 0; r < 4; ++r)
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QString::fromLatin1(keywords[r])));
    // Row 3 comes from a table written before runs were stamped.
    const double stamps[] = {46000.5, 46001.25, 46001.25};
    for (int r = 0; r < 3; ++r)
        table.SetValue(r, QStringLiteral("Last Seen"), CVariant::Date(stamps[r]));
    EXPECT_EQ(FilteredRows(table, CKeywordFilter(QString(), true)), (std::vector<int>{1, 2}));
    EXPECT_EQ(FilteredRows(table, CKeywordFilter(QStringLiteral("red"), true)), (std::vector<int>{1}));
    EXPECT_TRUE(CKeywordFilter(QString(), true).IsActive());
    EXPECT_FALSE(CKeywordFilter(QString(), true).SameAs(CKeywordFilter()));
    // A table that no stamped run has touched shows nothing for the latest run.
    CGenericTableData old;
    old.SetValue(0, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("red shoes")));
    EXPECT_TRUE(FilteredRows(old, CKeywordFilter(QString(), true)).empty());
}
}

TEST(KeywordFilter, AKeywordSetNarrowsWithTheTextOnEveryThread)
{
    // Enough keywords that the rows are shared out among threads.
    QStringList keywords;
    for (int i = 0; i < 250000; ++i)
        keywords.append(QStringLiteral("tea %1").arg(i));
    auto chosen = std::make_shared<QSet<QString>>(QSet<QString>{"tea 7", "tea 17", "tea 199999", "tea 249999"});
    const CKeywordFilter group = CKeywordFilter().RestrictedTo(chosen);
    EXPECT_TRUE(group.IsActive());
    EXPECT_EQ(FilteredRows(keywords, group), (std::vector<int>{7, 17, 199999, 249999}));
    const CKeywordFilter both = CKeywordFilter(QStringLiteral("-199")).RestrictedTo(chosen);
    EXPECT_EQ(FilteredRows(keywords, both), (std::vector<int>{7, 17, 249999}));
    EXPECT_EQ(both.Text(), "-199");
    // Taking the set off leaves the text alone: numbers starting with 199 go.
    EXPECT_EQ(FilteredRows(keywords, both.RestrictedTo(nullptr)).size(), keywords.size() - 1111);
    EXPECT_FALSE(CKeywordFilter().RestrictedTo(nullptr).IsActive());
}
