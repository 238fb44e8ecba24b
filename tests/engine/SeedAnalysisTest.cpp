/*
 * Checks two sets of free functions that turn text and ranks into what a search works with. A seed
 * is counted in words, compared with the stop word list and turned into the phrases to look up.
 * Ranks in up to three result lists are added up to one strength. The tests share no state and can
 * run in any order.
 */
#include "engine/SeedAnalysis.h"
#include "engine/KeywordStrength.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
}

TEST(SeedAnalysis, CountWords)
{
    struct SCase {
        const char* text;
        int words;
    };
    // Only the space character separates words, and runs of spaces count as one break: a tab
    // leaves "red\tshoes" a single word.
    const SCase cases[] = {
        {"", 0},           {"   ", 0},     {"shoes", 1}, {"red shoes", 2}, {"Red   Shoes", 2}, {"  red shoes  ", 2},
        {"red\tshoes", 1}, {"a b c d", 4}, {"x y", 2},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CountWords(S(c.text)), c.words) << c.text;
    // Only the first 256 characters count.
    EXPECT_EQ(CountWords(QString(255, QLatin1Char('a')) + S(" b c")), 1);
    // 250 letters plus " b c" make 254 characters and fit, giving three words; with 255 letters
    // the cut falls right after the first space, so one is left.
    EXPECT_EQ(CountWords(QString(250, QLatin1Char('a')) + S(" b c")), 3);
}

TEST(SeedAnalysis, StopWords)
{
    EXPECT_EQ(StopWords().size(), 137);
    EXPECT_TRUE(StopWords().contains(S("\u2022")));
    EXPECT_EQ(StopWords().first(), S("while"));
    EXPECT_EQ(StopWords().last(), S(","));
}

TEST(SeedAnalysis, BasePhrases)
{
    struct SCase {
        const char* seed;
        QStringList phrases;
    };
    // The seed comes first as typed, then its words without stop words and extra spaces, then
    // those swapped if exactly two remain. A phrase equal to an earlier one is left out, so "red
    // shoes" gives two phrases, not three. With nothing but stop words the second phrase is empty.
    const SCase cases[] = {
        {"red shoes", {S("red shoes"), S("shoes red")}},
        {"how to fix a car", {S("how to fix a car"), S("fix car"), S("car fix")}},
        {"Red   Shoes", {S("Red   Shoes"), S("Red Shoes"), S("Shoes Red")}},
        {"shoes", {S("shoes")}},
        {"the of", {S("the of"), S("")}},
        {"THE Garden", {S("THE Garden"), S("Garden")}},
        {"red shoes for women", {S("red shoes for women"), S("red shoes women")}},
        // Accented capitals do not fold: "\u00c0" is no stop word "\u00e0".
        {"caf\u00e9 \u00c0", {S("caf\u00e9 \u00c0"), S("\u00c0 caf\u00e9")}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(BasePhrasesFromSeed(S(c.seed)), c.phrases) << c.seed;
}

TEST(KeywordStrength, PositionsWeighGoogleAboveBing)
{
    EXPECT_EQ(KeywordStrength(1, 0, 0), 1.600000023841858f);
    // A rank r adds 1/r plus a fixed share, 0.6 in the first list and 0.5 in the other two, and
    // rank 0 adds nothing: (1, 0, 1) gives 1.6 + 1.5 = 3.1.
    EXPECT_EQ(double(KeywordStrength(1, 0, 1)), 3.0999999046325684);
    EXPECT_EQ(KeywordStrength(0, 0, 2), 1.0f);
    EXPECT_EQ(double(KeywordStrength(10, 0, 0)), 0.7000000476837158);
    EXPECT_EQ(KeywordStrength(0, 0, 0), 0.0f);
    EXPECT_NEAR(KeywordStrength(3, 0, 0), 0.933, 0.001);
    EXPECT_NEAR(KeywordStrength(0, 0, 3), 0.833, 0.001);
    EXPECT_NEAR(KeywordStrength(0, 2, 0), 1.0, 1e-6);
    EXPECT_NEAR(KeywordStrength(1, 1, 1), 4.6, 1e-6);
}
