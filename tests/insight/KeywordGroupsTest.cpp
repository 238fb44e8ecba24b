/*
 * Checks how keywords are sorted into named groups, by shared words or by modifier, and how the
 * groups are written out as text. Most tests build a small table, turn it into an SGroupingInput,
 * run GroupKeywords with chosen options and compare the groups by name and keywords. A group holds
 * row numbers into its input, so input and result have to be kept together for every comparison
 * and every text. The last tests cover the stored stop word lists and reading the same input
 * straight from a table file.
 */
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/ResultColumns.h"
#include "data/TableFileRows.h"
#include "insight/KeywordGroups.h"
#include "insight/KeywordGroupsText.h"
#include "insight/StopWords.h"
#include "tests/support/SettingsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Readable failures for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {
// One table row to fill in. An empty modifier means that the cell is not written at all.
struct SKeywordRow {
    QString keyword;
    QString modifier;
};

void Fill(CGenericTableData& table, const QList<SKeywordRow>& rows)
{
    for (const SKeywordRow& row : rows) {
        const int r = table.AddRow();
        table.SetValue(r, QString::fromLatin1(ResultColumns::kKeyword), CVariant::Text(row.keyword));
        if (!row.modifier.isEmpty())
            table.SetValue(r, QString::fromLatin1(ResultColumns::kModifier), CVariant::Text(row.modifier));
    }
}

// The table is gone when this returns, so callers rely on the input standing on its own. No
// modifier cell is written, which leaves a grouping by modifier with only the keyword text to go
// by.
SGroupingInput InputOf(const QStringList& keywords)
{
    CGenericTableData table;
    QList<SKeywordRow> rows;
    for (const QString& k : keywords)
        rows.append({k, QString()});
    Fill(table, rows);
    return SGroupingInput::FromTable(table);
}

// Takes the built-in stop words instead of the stored list, so a changed setting cannot alter the
// expected groups. The smallest group size stays at its default unless a test sets it.
SGroupingOptions WordOptions(const QString& language, const QString& seed, int nameWords = 1)
{
    SGroupingOptions options;
    options.by = EGroupBy::kWords;
    options.language = language;
    options.seed = seed;
    options.stopWords = DefaultStopWords(language);
    options.nameWords = nameWords;
    return options;
}

// Group name -> its keywords, in the order the grouping gives them.
std::vector<std::pair<QString, QStringList>> Named(const SGroupingInput& input, const SGroupingResult& result)
{
    // A vector of pairs and not a map, since the order of the groups and of the keywords within
    // them is part of what the tests expect.
    std::vector<std::pair<QString, QStringList>> out;
    for (const SKeywordGroup& group : result.groups) {
        QStringList keywords;
        for (const int r : group.rows)
            keywords.append(input.rows[std::size_t(r)].keyword.TextValue());
        out.emplace_back(group.name, keywords);
    }
    return out;
}

struct SWordsCase {
    // Printed when the case fails, as the test's own name is the same for all of them.
    const char* what;
    QString language;
    QString seed;
    // With 2, a pair of words may name the group if it is frequent enough in it. "burr grinder" is
    // in 3 of the 4 keywords of its group and gives the name; in the next case it is in 1 of 4, so
    // the name stays "grinder". The pair changes the name only: "coffee grinder manual" belongs to
    // the group either way.
    int nameWords;
    QStringList keywords;
    std::vector<std::pair<QString, QStringList>> groups;   // "other" last
};

class KeywordGroupsWordsTest : public ::testing::TestWithParam<SWordsCase> {};

TEST_P(KeywordGroupsWordsTest, GroupsAsAPersonWould)
{
    const SWordsCase& c = GetParam();
    const SGroupingInput input = InputOf(c.keywords);
    const SGroupingResult result = GroupKeywords(input, WordOptions(c.language, c.seed, c.nameWords));
    EXPECT_EQ(Named(input, result), c.groups) << c.what;
}

// A group is named with a form as typed and not with the stem: "beans" occurs twice and "bean"
// once, so "beans" it is. A word found in a single keyword, like "maker", is too small a group and
// goes to "other". In the case without a seed, "coffee" is in all 4 keywords and is treated as the
// seed, while "grinder" with its forms is in 3 of 4 and still makes a group.
INSTANTIATE_TEST_SUITE_P(
    Languages, KeywordGroupsWordsTest,
    ::testing::Values(
        SWordsCase{"the stemmer joins the forms of a word; small groups go to other",
                   "en",
                   "coffee",
                   1,
                   {"coffee grinder", "coffee grinders", "coffee beans", "coffee grinding", "coffee bean",
                    "best coffee beans", "coffee maker"},
                   {{"grinder", {"coffee grinder", "coffee grinders", "coffee grinding"}},
                    {"beans", {"coffee beans", "coffee bean", "best coffee beans"}},
                    {"other", {"coffee maker"}}}},
        SWordsCase{"stop words and the seed never make a group",
                   "en",
                   "Coffee",
                   1,
                   {"how to make coffee", "how to grind coffee", "what is coffee", "coffee for the office"},
                   {{"other", {"how to make coffee", "how to grind coffee", "what is coffee", "coffee for the office"}}}},
        SWordsCase{"a compound of two words of the list joins their group",
                   "de",
                   "trinkwasser",
                   1,
                   {"trinkwasser test", "trinkwasser filter", "trinkwassertest", "trinkwasser test kit",
                    "trinkwasserfilter", "trinkwasser filter kaufen"},
                   {{"test", {"trinkwasser test", "trinkwassertest", "trinkwasser test kit"}},
                    {"filter", {"trinkwasser filter", "trinkwasserfilter", "trinkwasser filter kaufen"}}}},
        SWordsCase{"a tie goes to the word seen first",
                   "en",
                   "shoes",
                   1,
                   {"shoes red leather", "shoes leather red", "red leather shoes sale"},
                   {{"red", {"shoes red leather", "shoes leather red", "red leather shoes sale"}}}},
        SWordsCase{"a pair that recurs names the group",
                   "en",
                   "coffee",
                   2,
                   {"coffee burr grinder", "best coffee burr grinder", "coffee burr grinder electric",
                    "coffee grinder manual"},
                   {{"burr grinder",
                     {"coffee burr grinder", "best coffee burr grinder", "coffee burr grinder electric",
                      "coffee grinder manual"}}}},
        SWordsCase{"a pair rarer than its word apart does not",
                   "en",
                   "coffee",
                   2,
                   {"coffee burr grinder", "coffee grinder manual", "coffee grinder electric", "coffee grinder cheap"},
                   {{"grinder",
                     {"coffee burr grinder", "coffee grinder manual", "coffee grinder electric", "coffee grinder cheap"}}}},
        SWordsCase{"Cyrillic without a stemmer, kept as typed",
                   "ru",
                   "кофе",
                   1,
                   {"Кофе молотый", "кофе молотый купить", "кофе молотый цена", "кофе в зёрнах"},
                   {{"молотый", {"Кофе молотый", "кофе молотый купить", "кофе молотый цена"}},
                    {"other", {"кофе в зёрнах"}}}},
        SWordsCase{"accents kept, forms joined",
                   "fr",
                   "café",
                   1,
                   {"café crème", "Café crèmes", "café crème prix", "café au lait"},
                   {{"crème", {"café crème", "Café crèmes", "café crème prix"}}, {"other", {"café au lait"}}}},
        SWordsCase{"without a seed, the words of most keywords stand for it",
                   "en",
                   "",
                   1,
                   {"coffee grinder", "coffee grinders", "coffee grinding", "coffee maker"},
                   {{"grinder", {"coffee grinder", "coffee grinders", "coffee grinding"}}, {"other", {"coffee maker"}}}},
        SWordsCase{"Spanish stems too",
                   "es",
                   "zapatos",
                   1,
                   {"zapatos rojos", "zapatos rojo", "zapatos roja mujer"},
                   {{"rojos", {"zapatos rojos", "zapatos rojo", "zapatos roja mujer"}}}}));

// "cleaning" is in only two keywords, while "machine" and "tablets" are in three each, so its two
// keywords go to those groups and no third one arises.
TEST(KeywordGroupsTest, SameGroupsOnEveryRunAndNoChaining)
{
    // "espresso machine" and "machine cleaning" share a word, "cleaning tablets" shares one
    // with the second only: similarity never carries a keyword into a group without its stem.
    const SGroupingInput input = InputOf({"coffee espresso machine", "coffee machine cleaning",
                                          "coffee machine repair", "coffee cleaning tablets",
                                          "coffee tablets", "coffee tablets dishwasher"});
    SGroupingOptions options = WordOptions("en", "coffee");
    const SGroupingResult first = GroupKeywords(input, options);
    EXPECT_THAT(Named(input, first),
                ElementsAre(Pair(QString("machine"),
                                 QStringList{"coffee espresso machine", "coffee machine cleaning",
                                             "coffee machine repair"}),
                            Pair(QString("tablets"),
                                 QStringList{"coffee cleaning tablets", "coffee tablets", "coffee tablets dishwasher"})));
    // Running again with the same input must give the same names in the same order; an order taken
    // from a hash container would fail here now and then.
    EXPECT_EQ(Named(input, GroupKeywords(input, options)), Named(input, first));
    // Both groups have 3 keywords, so a minimum of 4 dissolves them and all 6 keywords end up in
    // "other".
    options.minSize = 4;
    EXPECT_THAT(Named(input, GroupKeywords(input, options)), ElementsAre(Pair(QString("other"), ::testing::SizeIs(6))));
}

TEST(KeywordGroupsTest, ModifierGroupsWithAndWithoutTheModifierColumn)
{
    CGenericTableData table;
    // The modifier column goes before the text: "coffee for how many people" lands under "how"
    // although "for" comes first in it. A modifier in the column also needs no place in the list,
    // which is how "and" gets its group. Where the column is empty, the text is searched without
    // regard to letter case, as "What" shows.
    Fill(table, {{"how to grind coffee", {}},
                 {"coffee for espresso", {}},
                 {"coffee vs tea", {}},
                 {"coffee for how many people", "how"},
                 {"coffee beans", {}},
                 {"What coffee is best", {}},
                 {"coffee and tea", "and"}});
    SGroupingOptions options;
    options.by = EGroupBy::kModifier;
    options.seed = QStringLiteral("coffee");
    options.modifiers = {"how", "what", "for", "vs"};
    const SGroupingInput input = SGroupingInput::FromTable(table);
    const SGroupingResult result = GroupKeywords(input, options);
    // Groups follow the order of the modifier list and not of the rows: "what" stands before "for"
    // although its row comes later. "and", which is not on the list, follows after them, and
    // "other" closes. Groups of a single keyword are kept here, unlike in the grouping by words.
    EXPECT_THAT(Named(input, result),
                ElementsAre(Pair(QString("how"), QStringList{"how to grind coffee", "coffee for how many people"}),
                            Pair(QString("what"), QStringList{"What coffee is best"}),
                            Pair(QString("for"), QStringList{"coffee for espresso"}),
                            Pair(QString("vs"), QStringList{"coffee vs tea"}),
                            Pair(QString("and"), QStringList{"coffee and tea"}),
                            Pair(QString("other"), QStringList{"coffee beans"})));

    // A modifier of several words, and a seed that holds a modifier word.
    const SGroupingInput german = InputOf({"kaffee in der nähe", "kaffee für büro", "kaffee für die nähe"});
    // "für" is now part of the seed and no longer counts as a modifier, so neither keyword with it
    // makes a group. "kaffee für die nähe" has only one word of "in der nähe", and a modifier of
    // several words must be there whole.
    options.seed = QStringLiteral("kaffee für");
    options.modifiers = {"für", "in der nähe"};
    EXPECT_THAT(Named(german, GroupKeywords(german, options)),
                ElementsAre(Pair(QString("in der nähe"), QStringList{"kaffee in der nähe"}),
                            Pair(QString("other"), QStringList{"kaffee für büro", "kaffee für die nähe"})));
}

TEST(KeywordGroupsTest, FiguresOfAGroup)
{
    CGenericTableData table;
    // All three forms share one stem and make one group. Two of the rows carry "for" and one has
    // no modifier, so the group's modifier is "for".
    Fill(table, {{"coffee grinder", "for"}, {"coffee grinders", {}}, {"coffee grinding", "for"}});
    const QString google = QString::fromLatin1(ResultColumns::kGoogle);
    const QString bing = QString::fromLatin1(ResultColumns::kBing);
    const QString count = QString::fromLatin1(ResultColumns::kCount);
    const QString strength = QString::fromLatin1(ResultColumns::kStrength);
    table.SetValue(0, google, CVariant::UI1(3));
    table.SetValue(1, google, CVariant::UI1(2));
    table.SetValue(2, bing, CVariant::UI1(7));
    table.AddColumn(QString::fromLatin1(ResultColumns::kYouTube));   // no row lists it
    // The counts are 1, 2 and 3, which the group adds up to 6.
    for (int r = 0; r < 3; ++r)
        table.SetValue(r, count, CVariant::I4(r + 1));
    table.SetValue(0, strength, CVariant::R4(10));
    table.SetValue(1, strength, CVariant::R4(20));   // row 2 has none: not counted as 0
    const SGroupingInput input = SGroupingInput::FromTable(table);
    const SGroupingResult result = GroupKeywords(input, WordOptions("en", "coffee"));
    ASSERT_EQ(result.groups.size(), 1u);
    const SKeywordGroup& g = result.groups[0];
    // Every source column of the table is listed, even YouTube, which has no position in any row.
    // The group's own number of sources counts just those that list one of its keywords, hence 2.
    EXPECT_EQ(result.sources, QStringList({"Google", "Bing", "YouTube"}));
    EXPECT_EQ(g.rows.size(), 3u);
    EXPECT_DOUBLE_EQ(g.count, 6);
    // The mean of the two known values, (10 + 20) / 2. Taking the missing one as 0 would give 10.
    EXPECT_DOUBLE_EQ(g.strength, 15);
    EXPECT_EQ(g.sources, 2);
    // Runs parallel to result.sources. The best position is the smallest, 2 out of 3 and 2 for
    // Google, and 0 means that no keyword of the group was found there.
    EXPECT_EQ(g.bestPositions, (std::vector<int>{2, 7, 0}));
    EXPECT_EQ(g.modifier, "for");

    // The files: CSV one line per keyword with the group's figures, JSON the groups.
    const QString csv = GroupsCsvText(input, result);
    EXPECT_TRUE(csv.startsWith("Group,Keyword,Size,Count,Strength,Sources,Google,Bing,YouTube,Modifier\r\n"));
    // Every line repeats the figures of the whole group: this keyword has no Google position of
    // its own, yet the line says 2. The empty field is YouTube, whose 0 must not appear as if it
    // were a position; in the JSON below it is null for the same reason.
    EXPECT_TRUE(csv.contains("grinder,coffee grinding,3,6,15,2,2,7,,for\r\n"));
    const QJsonArray json = QJsonDocument::fromJson(GroupsJsonText(input, result).toUtf8()).array();
    ASSERT_EQ(json.size(), 1);
    const QJsonObject group = json[0].toObject();
    EXPECT_EQ(group["Group"].toString(), "grinder");
    EXPECT_EQ(group["Best"].toObject()["Bing"].toInt(), 7);
    EXPECT_TRUE(group["Best"].toObject()["YouTube"].isNull());
    EXPECT_EQ(group["Keywords"].toArray().size(), 3);
}

TEST(KeywordGroupsTest, TextFormsKeepAnyKeywordWhole)
{
    // The keywords contain what could break a format: quotation marks and a comma for CSV, a
    // backslash for JSON, and letters outside Latin-1 for both.
    const SGroupingInput input = InputOf({"кофе \"молотый\", 1", "кофе молотый купить", "кофе молотый цена", "кофе\\x"});
    const SGroupingResult result = GroupKeywords(input, WordOptions("ru", "кофе"));
    // Without the last flag the lines are separated by tabs, end in a bare line feed and keep
    // quotation marks as they are.
    EXPECT_EQ(KeywordGroupLines(input, result, false),
              "Keyword\tGroup\nкофе \"молотый\", 1\tмолотый\nкофе молотый купить\tмолотый\n"
              "кофе молотый цена\tмолотый\nкофе\\x\tother\n");
    // With the flag the lines are CSV: a field holding a comma or quotation marks is enclosed in
    // them, those inside are doubled, and lines end in CR LF.
    EXPECT_TRUE(KeywordGroupLines(input, result, true).contains("\"кофе \"\"молотый\"\", 1\",молотый\r\n"));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(GroupsJsonText(input, result).toUtf8(), &error);
    // Parsing comes first and stops the test on an error, since a badly escaped backslash would
    // make the whole text unreadable and the next check meaningless. The element with index 1 is
    // "other", which comes last.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(json.array()[1].toObject()["Keywords"].toArray()[0].toString(), "кофе\\x");
}

TEST(KeywordGroupsTest, EmptyTableAndEmptyKeywords)
{
    for (const EGroupBy by : {EGroupBy::kWords, EGroupBy::kModifier}) {
        SGroupingOptions options;
        options.by = by;
        // No rows means no groups at all, not an empty "other". Both ways of grouping have to keep
        // to this.
        EXPECT_TRUE(GroupKeywords(InputOf({}), options).groups.empty());
        // An empty text, spaces and mere punctuation contain no word to group by. Their rows are
        // still not dropped: all three point to group 0, the only one, which is marked as "other".
        const SGroupingInput blanks = InputOf({"", "  ", "!!"});
        const SGroupingResult result = GroupKeywords(blanks, options);
        ASSERT_EQ(result.groups.size(), 1u);
        EXPECT_TRUE(result.groups[0].isOther);
        EXPECT_EQ(result.groupOfRow, (std::vector<int>{0, 0, 0}));
    }
}

TEST(KeywordGroupsTest, ProgressRisesToTheEndAndCancelStops)
{
    QStringList keywords;
    // 20000 rows over 50 different words, so 400 rows for each. The input is large to give the
    // grouping enough work for reports well before the end, which the cancelling below depends on.
    for (int i = 0; i < 20000; ++i)
        keywords.append(QStringLiteral("coffee word%1 grinder").arg(i % 50));
    const SGroupingInput input = InputOf(keywords);
    std::vector<int> seen;
    GroupKeywords(input, WordOptions("en", "coffee"), [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed, so progress may repeat a value but never fall. The last report
    // must be 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);

    std::atomic<bool> cancel{false};
    // The flag is raised from inside the progress callback, so the grouping has to look at it
    // after a report and before it finishes. The test asks for 10 or more because progress may
    // jump over any single value.
    const SGroupingResult result = GroupKeywords(input, WordOptions("en", "coffee"), [&](int p) {
        if (p >= 10)
            cancel = true;
    }, &cancel);
    EXPECT_TRUE(result.cancelled);
    // A cancelled run gives no partial groups, so callers need not tell half a result from a whole
    // one.
    EXPECT_TRUE(result.groups.empty());
}

class StopWordsTest : public SettingsTest {};

TEST_F(StopWordsTest, ListsAreSettingsOfTheirOwn)
{
    // With nothing stored, a known language gives its built-in list and an unknown one an empty
    // list, not an error.
    EXPECT_TRUE(StopWords("de").contains("der"));
    EXPECT_TRUE(StopWords("xx").isEmpty());
    WriteStopWords("de", {"kaufen", "online"});
    // A stored list replaces the built-in one instead of adding to it, so "der" is gone. The words
    // keep their order and are stored as one text joined by commas, under the language code.
    EXPECT_EQ(StopWords("de"), QStringList({"kaufen", "online"}));
    EXPECT_EQ(GetProfileString("Stop Words", "de"), "kaufen,online");
}
}

// The command line reads the rows from the file without the table: the same input as
// the table's copy, for all rows and for chosen ones.
TEST(GroupingInput, FromTheFileAsFromTheTable)
{
    CGenericTableData table;
    Fill(table, {{QStringLiteral("red shoes"), QString()}, {QStringLiteral("red shoes for men"), QStringLiteral("for")}});
    // Positions are written with two different number types, so both ways of reading must bring
    // them to the same value.
    table.SetValue(0, QStringLiteral("Google"), CVariant::UI1(3));
    table.SetValue(1, QStringLiteral("Bing"), CVariant::I4(7));
    table.SetValue(1, QStringLiteral("Count"), CVariant::I4(2));
    // 1.5 has an exact binary form, so the strengths can be compared for equality after passing
    // through the file.
    table.SetValue(0, QStringLiteral("Strength"), CVariant::R4(1.5f));
    table.SetValue(2, QStringLiteral("Keyword"), CVariant::I4(5));   // not a text: no keyword
    // Declared before the file reader further down, so the reader is destroyed first and the
    // directory with its file is removed after it.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("results.bin"));
    ASSERT_TRUE(SaveTableFile(path, table, nullptr));

    // The checks on sizes and sources use ASSERT because the loop indexes both inputs with one
    // number. A failed ASSERT leaves this lambda only, and the test itself goes on.
    const auto same = [](const SGroupingInput& a, const SGroupingInput& b) {
        ASSERT_EQ(a.sources, b.sources);
        ASSERT_EQ(a.positions, b.positions);
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_TRUE(a.rows[r].keyword.TextView() == b.rows[r].keyword.TextView());
            // The type is compared as well as the text: a cell that is not a text could look the
            // same as an empty one if only the text were checked.
            EXPECT_EQ(a.rows[r].keyword.Type(), b.rows[r].keyword.Type());
            EXPECT_TRUE(a.rows[r].modifier.TextView() == b.rows[r].modifier.TextView());
            EXPECT_EQ(a.rows[r].count, b.rows[r].count);
            EXPECT_EQ(a.rows[r].strength, b.rows[r].strength);
            EXPECT_EQ(a.rows[r].hasStrength, b.rows[r].hasStrength);
        }
    };
    CTableFileRows file(path, nullptr);
    const SGroupingInput read = SGroupingInput::FromTableFile(file);
    same(read, SGroupingInput::FromTable(table));
    // A subset in falling order, so the result must follow the order of the choice and not that of
    // the table. It also takes in row 2, whose keyword is a number.
    const std::vector<int> chosen{2, 0};
    // The file is read once in full and the rows are picked from that input, while the table gets
    // the choice handed in. Both ways must agree.
    same(read.Rows(chosen), SGroupingInput::FromTable(table, &chosen));
}
