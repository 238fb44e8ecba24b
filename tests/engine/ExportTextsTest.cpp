/*
 * Checks how keyword rows become text for files and lists, comparing whole strings so that
 * separators, quoting and line ends are pinned exactly. The first tests pass plain string lists to
 * the formatting functions and then check the UTF-16 bytes that the file writer leaves on disk.
 * The later ones fill a table cell by cell and ask for chosen columns and rows. FillResults gives
 * several of them the same two rows, one without a Bing cell, so that missing values are covered
 * too.
 */
#include "data/ExportTexts.h"
#include "data/SafeWrite.h"
#include "data/UnicodeTextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
}

TEST(ExportTexts, SplitColumnList)
{
    EXPECT_EQ(SplitColumnList(S("Keyword,Google,Bing,Yahoo")),
              (QStringList{S("Keyword"), S("Google"), S("Bing"), S("Yahoo")}));
    // Empty pieces vanish and the tab before "Keyword" goes with the line break, but spaces stay:
    // "Keyword " and " x y" are not trimmed.
    EXPECT_EQ(SplitColumnList(S(",,#;\r\n\tKeyword ,; x y\n")), (QStringList{S("#"), S("Keyword "), S(" x y")}));
    EXPECT_TRUE(SplitColumnList(S(";,\r\n")).isEmpty());
    EXPECT_TRUE(SplitColumnList(QString()).isEmpty());
}

TEST(ExportTexts, KeywordLinesAndBarList)
{
    const QStringList k{S("red"), S("blue")};
    EXPECT_EQ(KeywordLinesText(k), S("red\r\nblue\r\n"));
    // The bar ends an item rather than separating two, so the last one has it as well.
    EXPECT_EQ(BarListText(QStringList{S("a b"), S("c")}), S("a b|c|"));
    EXPECT_EQ(KeywordLinesText({}), QString());
    EXPECT_EQ(BarListText({}), QString());
}

TEST(ExportTexts, CsvQuotesOnlyFieldsThatNeedIt)
{
    const QList<QStringList> rows{
        {S("red shoes"), S("x"), S("-")},
        {S("red, shoes"), S("-"), S("x")},
        {S("the \"red\" one"), S("x"), S("x")},
        {S("two\nlines"), S(""), S("x")},
    };
    // A comma, a quote or a line break brings on quoting, and inner quotes are doubled. The line
    // feed inside a field stays bare while rows end in CR LF, and an empty field gets no quotes.
    EXPECT_EQ(CsvText(rows),
              S("Keyword,Google #,Bing #\r\n"
                "red shoes,x,-\r\n"
                "\"red, shoes\",-,x\r\n"
                "\"the \"\"red\"\" one\",x,x\r\n"
                "\"two\nlines\",,x\r\n"));
    EXPECT_EQ(CsvText({}), S("Keyword,Google #,Bing #\r\n"));
}

TEST(ExportTexts, TableAndListRows)
{
    const QList<QStringList> rows{{S("1"), S("red, shoes")}, {S("2"), S("blue")}};
    EXPECT_EQ(TableRowsText(rows), S("1\tred, shoes\r\n2\tblue\r\n"));
    // Unlike the CSV, this form never quotes: "red, shoes" keeps its comma, so the line cannot be
    // split back into two fields reliably.
    EXPECT_EQ(ListRowsText(rows), S("1,red, shoes\r\n2,blue\r\n"));
}

TEST(UnicodeTextFile, WritesUtf16WithByteOrderMarkAndReplaces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("out.txt"));
    // The longer text goes first, so a second write that failed to truncate would leave a tail and
    // break the size check.
    ASSERT_TRUE(WriteUnicodeTextFile(path, S("previous content that is longer")));
    ASSERT_TRUE(WriteUnicodeTextFile(path, KeywordLinesText({S("red"), S("blue")})));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 2 bytes of byte order mark plus 11 UTF-16 units (3 + 2 + 4 + 2) of 2 bytes each.
    ASSERT_EQ(bytes.size(), 24);
    // The explicit length is needed: without it the literal would end at its first zero byte.
    EXPECT_EQ(bytes, QByteArray("\xFF\xFEr\0e\0d\0\r\0\n\0b\0l\0u\0e\0\r\0\n\0", 24));
    EXPECT_EQ(UnicodeTextFileBytes(S("\u00e9\u20ac")), QByteArray("\xFF\xFE\xE9\x00\xAC\x20", 6));
}

TEST(UnicodeTextFile, CannotCreateIsNotAWriteFailure)
{
    QTemporaryDir dir;
    SWriteFailure failure;
    // Preset to the opposite value, so the check below proves that the call itself clears it.
    failure.created = true;
    EXPECT_FALSE(WriteUnicodeTextFile(dir.filePath(S("missing/folder/out.txt")), S("x"), &failure));
    EXPECT_FALSE(failure.created);
    EXPECT_EQ(failure.reason, S("No such file or directory"));
    EXPECT_EQ(DiskFullMessage(), S("Disk full while accessing an unnamed file."));
}

#include "data/GenericTableData.h"
#include "data/TableExportTexts.h"

namespace {
// Rows: red (Google 1, no Bing), blue (Google 2, Bing 3).
void FillResults(CGenericTableData& t)
{
    // The order in which columns are first set matters: the all-columns CSV test expects its
    // header in this order.
    t.SetValue(0, S("Keyword"), CVariant::Text(S("red")));
    t.SetValue(0, S("Google"), CVariant::UI1(1));
    t.SetValue(1, S("Keyword"), CVariant::Text(S("blue")));
    t.SetValue(1, S("Google"), CVariant::UI1(2));
    t.SetValue(1, S("Bing"), CVariant::UI1(3));
}
}

TEST(TableExportTexts, RowsOfNamedColumns)
{
    CGenericTableData t;
    FillResults(t);
    // Yahoo is no column of the table, yet it still takes its place as an empty cell, so the lines
    // keep three tabs.
    EXPECT_EQ(TableRowsText(t, S("Keyword,Google,Bing,Yahoo")), S("red\t1\t\t\r\nblue\t2\t3\t\r\n"));
    EXPECT_EQ(TableRowsText(t, S("#;keyword")), S("1\tred\r\n2\tblue\r\n"));
    // "#" is the row's one-based place in the table, not in the selection: index 1 gives 2.
    EXPECT_EQ(TableRowsText(t, S("#,Keyword"), {1}), S("2\tblue\r\n"));
    CGenericTableData empty;
    EXPECT_EQ(TableRowsText(empty, S("Keyword")), QString());
}

TEST(TableExportTexts, ShownTextsKeywordsAndCsv)
{
    CGenericTableData t;
    FillResults(t);
    t.SetValue(2, S("Keyword"), CVariant::Text(QString(300, QLatin1Char('k'))));
    EXPECT_EQ(ResultsListText(t, 0, S("Google")), S("x"));
    EXPECT_EQ(ResultsListText(t, 0, S("Bing")), QString());
    EXPECT_EQ(ResultsListText(t, 1, S("#")), S("2"));
    // The 300-character keyword is cut to 255.
    EXPECT_EQ(ResultsListText(t, 2, S("Keyword")).size(), 255);
    // Rows 0 to 2 exist; an index past the end yields an empty text.
    EXPECT_EQ(ResultsListText(t, 3, S("Keyword")), QString());
    EXPECT_EQ(ResultsKeywords(t, {1, 0}), (QStringList{S("blue"), S("red")}));
    // A position shows as "x" and a missing one as "-", whereas the list text above leaves a
    // missing one empty.
    EXPECT_EQ(ResultsCsvText(t, {0, 1}), S("Keyword,Google #,Bing #\r\nred,x,-\r\nblue,x,x\r\n"));
}

// Every field of every column is quoted exactly when RFC 4180 needs it, in the header too.
TEST(TableExportTexts, AllColumnsCsvQuotesEachFieldThatNeedsIt)
{
    const struct {
        const char* text;
        const char* field;
    } kCases[] = {
        {"plain", "plain"},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"lf\nhere", "\"lf\nhere\""},
        {"both\r\n", "\"both\r\n\""},
        {"", ""},
        {"gr\u00f6\u00dfe \u00e9 \U0001F600", "gr\u00f6\u00dfe \u00e9 \U0001F600"},
        {" tab\tsemi;colon ", " tab\tsemi;colon "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CGenericTableData t;
        t.SetValue(0, S("Keyword"), CVariant::Text(S("k")));
        // The heading itself holds a comma and quotes, and the column sits between two others, so
        // a misquoted field would shift its neighbours.
        t.SetValue(0, S("Note, \"quoted\""), CVariant::Text(S(c.text)));
        t.SetValue(0, S("Count"), CVariant::I4(7));
        EXPECT_EQ(AllColumnsCsvText(t), S("Keyword,\"Note, \"\"quoted\"\"\",Count\r\nk,") + S(c.field) + S(",7\r\n"));
    }
}

TEST(TableExportTexts, AllColumnsCsvTakesTheTableOrderAndTheGivenRows)
{
    CGenericTableData t;
    FillResults(t);
    t.SetValue(0, S("Sources"), CVariant::UI1(1));
    // Here the cells keep their numbers, and missing ones stay empty instead of becoming "-".
    EXPECT_EQ(AllColumnsCsvText(t), S("Keyword,Google,Bing,Sources\r\nred,1,,1\r\nblue,2,3,\r\n"));
    EXPECT_EQ(AllColumnsCsvText(t, {1, 0}), S("Keyword,Google,Bing,Sources\r\nblue,2,3,\r\nred,1,,1\r\n"));
    // An empty row list selects no rows, while leaving the argument out exports them all.
    EXPECT_EQ(AllColumnsCsvText(t, {}), S("Keyword,Google,Bing,Sources\r\n"));
    CGenericTableData empty;
    // With no columns the header is an empty line, so its line end remains.
    EXPECT_EQ(AllColumnsCsvText(empty), S("\r\n"));
}
