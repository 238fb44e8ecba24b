#include "controls/ColumnChooser.h"
#include "data/SettingsEntries.h"
#include "tests/support/SettingsFixture.h"

#include <gtest/gtest.h>

namespace {
QStringList Headings(const QStringList& headings, const QList<int>& order)
{
    QStringList shown;
    for (const int index : order)
        shown.append(headings[index]);
    return shown;
}

TEST(ColumnChooserTest, ChosenOrderPutsNewColumnsBesideTheirNeighbours)
{
    const QStringList headings{"#", "Keyword", "Google", "Bing", "DuckDuckGo", "Count", "Strength"};
    struct {
        const char* saved;
        QStringList expected;
    } const cases[] = {
        {"", headings},
        {"Strength,#,Keyword,Google,Bing,DuckDuckGo,Count",
         {"Strength", "#", "Keyword", "Google", "Bing", "DuckDuckGo", "Count"}},
        // DuckDuckGo was never asked when the order was saved: it goes after Bing.
        {"Keyword:w300,#,Bing,Google,Strength,Count", {"Keyword", "#", "Bing", "DuckDuckGo", "Google", "Strength", "Count"}},
        // "#" is new and has nothing before it: it goes first; a saved column the list lacks is passed over.
        {"Keyword,Naver,Google,Bing,DuckDuckGo,Count,Strength",
         {"#", "Keyword", "Google", "Bing", "DuckDuckGo", "Count", "Strength"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(Headings(headings, ChosenColumnOrder(headings, ParseColumnSpec(QString::fromLatin1(c.saved)))),
                  c.expected);
    }
}

class ColumnChoiceStoreTest : public SettingsTest { };

TEST_F(ColumnChoiceStoreTest, ChoiceRoundTripsAndKeepsAnAbsentColumnsPlace)
{
    SColumnChoice choice;
    choice.SetOrder({"#", "Keyword", "Modifier", "Count"});
    choice.SetWidth(QStringLiteral("Modifier"), 140);
    choice.SetShown(QStringLiteral("Modifier"), true);
    choice.SetShown(QStringLiteral("Count"), false);
    // Modifier is gone from the list for a while; it keeps its place after Keyword and its width.
    choice.SetOrder({"Count", "#", "Keyword"});
    EXPECT_EQ(ColumnLayoutText(choice.order), QStringLiteral("Count,#,Keyword,Modifier:w140"));

    choice.Write(QStringLiteral("Analyse"));
    const SColumnChoice read = SColumnChoice::Read(QStringLiteral("Analyse"));
    EXPECT_EQ(read.order, choice.order);
    EXPECT_TRUE(read.IsShown(QStringLiteral("Modifier"), false));
    EXPECT_FALSE(read.IsShown(QStringLiteral("Count"), true));
    EXPECT_TRUE(read.IsShown(QStringLiteral("Strength"), true));   // never chosen: the default
    EXPECT_FALSE(read.IsShown(QStringLiteral("Seed"), false));
    EXPECT_EQ(read.Width(QStringLiteral("Modifier")), 140);
    // The other list's section holds nothing of it.
    EXPECT_TRUE(SColumnChoice::Read(QStringLiteral("My Keywords")).order.isEmpty());
}

TEST(ColumnChooserTest, FillWidthTakesTheLeftoverButKeepsKeywordsReadable)
{
    struct {
        int list, others, rowsNeed, user, expected;
    } const cases[] = {
        {1000, 400, 300, 0, 600},    // the leftover is enough
        {1000, 800, 450, 0, 450},    // long keywords need more than is left
        {1000, 800, 900, 0, 600},    // ... but get at most 60% of the list
        {1000, 400, 300, 750, 750},  // the user dragged it wider
        {100, 200, 0, 0, 50},        // never below the minimum
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillColumnWidth(c.list, c.others, c.rowsNeed, c.user, 50), c.expected)
            << c.list << " " << c.others << " " << c.rowsNeed << " " << c.user;
}
}
