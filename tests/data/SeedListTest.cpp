/*
 * Checks how a seed list is turned into search seeds, first from raw bytes, then from files on
 * disk, and last the key that decides when two seeds are the same. The rows of one table go
 * through a single parameterised test that calls ParseSeedList and compares either the seeds and
 * the duplicate count or a part of the error message. The file test goes through ReadSeedList,
 * where the extension takes the place of the table's csv flag. The key test calls
 * SeedComparisonKey directly, without any list around it.
 */
#include "data/SeedList.h"
#include "text/SeedKey.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct SListCase {
    const char* name;
    // A plain literal converts only up to its first zero byte, so a row with zero bytes inside
    // must pass its length, as the UTF-32 row does with 8.
    QByteArray bytes;
    bool csv;
    QStringList seeds;
    // Counts dropped lines, not distinct seeds: the eight lines of "normalised duplicates" leave
    // three seeds, so 5.
    int duplicates;
    const char* error;   // a part of the message; nullptr when the list is valid
};

class SeedListTableTest : public ::testing::TestWithParam<SListCase> {
};

TEST_P(SeedListTableTest, ReadsSeedsOnceInOrderOrSaysWhy)
{
    const SListCase& c = GetParam();
    const SSeedList list = ParseSeedList(c.bytes, c.csv);
    // Rows that expect an error stop here, so their seeds and duplicate count are never compared:
    // "only duplicates" says 0 although its seed stands there three times.
    if (c.error) {
        EXPECT_TRUE(list.error.contains(S(c.error))) << list.error.toStdString();
        return;
    }
    EXPECT_EQ(list.error, QString());
    EXPECT_EQ(list.seeds, c.seeds);
    EXPECT_EQ(list.duplicatesDropped, c.duplicates);
}

QByteArray Utf16WithMark(const QString& text)
{
    // encode() returns a proxy that does the work on conversion to QByteArray; the return converts
    // it while the encoder still exists.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The first spelling of a seed is the one expected back, with its spaces tidied but its letter
// case kept. The literal for "straße" is split before its last "e" because a hex escape would take
// that letter as another digit.
const SListCase kCases[] = {
    {"plain", "red shoes\nblue shoes\r\n\n  # a comment\n#another\ngreen shoes", false,
     {S("red shoes"), S("blue shoes"), S("green shoes")}, 0, nullptr},
    // Trimmed, inner spaces collapsed, letter case folded (beyond A to Z), NFC: all one seed.
    {"normalised duplicates",
     "Red  Shoes\n red shoes \nRED SHOES\ncaf\xc3\xa9\ncafe\xcc\x81\nCAF\xc3\x89\nstra\xc3\x9f" "e\nSTRASSE\n", false,
     {S("Red Shoes"), S("café"), S("straße")}, 5, nullptr},
    {"utf-8 mark", "\xef\xbb\xbfseed one\nseed two\n", false, {S("seed one"), S("seed two")}, 0, nullptr},
    {"a plain list keeps a line named seed", "seed\nkeyword\n", false, {S("seed"), S("keyword")}, 0, nullptr},
    {"csv first column and header", "Keyword,Google,Bing\r\n\"shoes, red\",1,2\r\nboots,3,\r\n\"say \"\"hi\"\"\",,\r\n",
     true, {S("shoes, red"), S("boots"), S("say \"hi\"")}, 0, nullptr},
    {"csv header named seed, comments and blanks", "seed\n# note\n,ignored\nboots\n", true, {S("boots")}, 0, nullptr},
    {"csv header only on the first line", "boots\nseed\n", true, {S("boots"), S("seed")}, 0, nullptr},
    {"csv utf-16 as the exports write it", Utf16WithMark(S("Keyword,Google\r\nüber,1\r\nboots,2\r\n")), true,
     {S("über"), S("boots")}, 0, nullptr},
    {"empty", "", false, {}, 0, "holds no seeds"},
    {"only blanks and comments", "\n  \n# x\n", false, {}, 0, "holds no seeds"},
    {"csv header alone", "keyword\r\n", true, {}, 0, "holds no seeds"},
    {"only duplicates", "shoes\nShoes\n SHOES\n", false, {}, 0, "only \"shoes\", 3 times"},
    {"control character", "fine\nbad\x01seed\n", false, {}, 0, "Line 2 of the seed list holds a control character (U+0001)"},
    {"tab", "fine\nbad\tseed\n", false, {}, 0, "Line 2"},
    // Invisible format characters make a seed another text than the one shown, or reorder it.
    {"right-to-left override first", "fine\n\xe2\x80\xaeseohs der\n", false, {}, 0,
     "Line 2 of the seed list holds an invisible format character (U+202E)"},
    {"zero-width space first", "\xe2\x80\x8bred shoes\n", false, {}, 0, "Line 1 of the seed list holds an invisible"},
    {"zero-width space inside", "red\xe2\x80\x8bshoes\n", false, {}, 0, "(U+200B)"},
    {"word joiner last", "red shoes\xe2\x81\xa0\n", false, {}, 0, "(U+2060)"},
    {"a joiner alone at the start", "\xe2\x80\x8dred\n", false, {}, 0, "(U+200D)"},
    {"tag character beyond the BMP", "red \xf3\xa0\x80\x81shoes\n", false, {}, 0, "(U+E0001)"},
    // Between letters the joiners shape Persian words and emoji.
    {"joiners inside a word", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85\n"
     "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb laptop\n", false,
     {S("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"), S("\U0001F469\u200d\U0001F4BB laptop")}, 0, nullptr},
    {"line break in a quoted csv field", "a\n\"two\nlines\"\n", true, {}, 0, "Line 2 of the seed list holds a control"},
    {"long line", QByteArray("ok\n") + QByteArray(1024 * 1024, 'x'), false, {}, 0,
     "Line 2 of the seed list is longer than 1000 characters"},
    // UTF-32 as the byte order mark says, holding a surrogate's code point: no character.
    {"utf-32 surrogate", QByteArray("\xff\xfe\x00\x00\x00\xd8\x00\x00", 8), false, {}, 0, "not UTF-8"},
    {"not utf-8", "ok\n\xff\xfe\xfd\x80zz\n", false, {}, 0, "not UTF-8"},
};

// GoogleTest accepts only letters, digits and underscores in these names, so "utf-8 mark" becomes
// "utf_8_mark". Names must also stay unique after the replacement.
INSTANTIATE_TEST_SUITE_P(Cases, SeedListTableTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // The cast matters because isalnum is undefined for negative char values.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(SeedListFileTest, ReadsByExtensionAndSaysWhenAFileCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension checks that letter case does not matter when choosing CSV.
    const QString csv = dir.filePath(QStringLiteral("seeds.CSV"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Seed,Note\nboots,x\n");
    // Closing flushes the buffered text, which the read by path below depends on.
    f.close();
    EXPECT_EQ(ReadSeedList(csv).seeds, QStringList{S("boots")});

    // The same bytes under another extension: now the header is a seed and the commas stay in the
    // text.
    const QString txt = dir.filePath(QStringLiteral("seeds.txt"));
    ASSERT_TRUE(QFile::copy(csv, txt));
    EXPECT_EQ(ReadSeedList(txt).seeds, (QStringList{S("Seed,Note"), S("boots,x")}));

    const SSeedList missing = ReadSeedList(dir.filePath(QStringLiteral("none.txt")));
    EXPECT_TRUE(missing.error.startsWith(S("The seed list \"") + dir.filePath(QStringLiteral("none.txt"))
                                         + S("\" cannot be read")))
        << missing.error.toStdString();
    EXPECT_TRUE(missing.seeds.isEmpty());
    // A path that exists but is no file must also give an invalid list.
    EXPECT_FALSE(ReadSeedList(dir.path()).IsValid());   // a folder
}

TEST(SeedKeyTest, ComparesTrimmedCollapsedComposedAndFolded)
{
    // A run of spaces and tabs becomes one space here, whereas a tab inside a list line is an
    // error.
    EXPECT_EQ(SeedComparisonKey(S("  Red \t Shoes ")), S("red shoes"));
    EXPECT_EQ(SeedComparisonKey(S("Cafe\u0301")), SeedComparisonKey(S("CAFÉ")));
    // Needs full case folding, which turns "ß" into "ss"; lower-casing alone would leave the two
    // different.
    EXPECT_EQ(SeedComparisonKey(S("Straße")), SeedComparisonKey(S("STRASSE")));
    // Spaces are collapsed but never removed, so a word boundary still tells seeds apart.
    EXPECT_NE(SeedComparisonKey(S("red shoes")), SeedComparisonKey(S("redshoes")));
}
}
