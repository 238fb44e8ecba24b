// show and export read the results file a row at a time: the bytes they print are those
// of the whole table sorted, filtered and cut as before, and a limit stops the reading.
#include "tests/e2e/CliFixture.h"

#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SafeWrite.h"
#include "data/TableExportTexts.h"
#include "data/TableFileRows.h"
#include "data/UnicodeTextFile.h"
#include "tools/ResultsOutput.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {
// Rows that differ in what they hold: missing and empty cells, ties, every kind of
// number, texts that need quoting or escaping, a lone surrogate, a column the printed
// ones leave out.
void FillAwkwardTable(CGenericTableData& table)
{
    // Each row's other cells follow from its index, and the special cases below (r == 3, 4 and 6)
    // pick rows by their place here, so inserting a text in the middle shifts them all. Rows 0, 2
    // and 3 begin with a lower-case letter and come before the lone surrogate in row 4; the
    // expression filter of the first test depends on that order.
    const QString keywords[] = {S("red shoes"), S("Blue \"suede\", shoes"), S("zebra\tline\nbreak \u00e9 \U0001F600"),
                                S("apple"), QString(QChar(0xD800)) + S("\x01 lone"), S("red shoes 2"), S("b"),
                                S("a,b"), S("Apple")};
    for (int r = 0; r < int(std::size(keywords)); ++r) {
        table.SetValue(r, S("Keyword"), CVariant::Text(keywords[r]));
        // Google is left out of rows 1, 4 and 7 and is otherwise 1 + r % 4: 1, 3, 4, 2, 3, 1 for
        // rows 0, 2, 3, 5, 6, 8. The equal values make a sort show how it orders ties.
        if (r % 3 != 1)
            table.SetValue(r, S("Google"), CVariant::UI1(std::uint8_t(1 + r % 4)));
        if (r % 2 == 0)
            table.SetValue(r, S("Bing"), CVariant::UI1(std::uint8_t(1 + r % 3)));
        // Row 4 gets an empty value, which differs from a cell that is never set. The others run
        // through -1, 0 and 1, so a sort meets negative numbers, zero and ties.
        table.SetValue(r, S("Count"), r == 4 ? CVariant() : CVariant::I4(r % 3 - 1));
        if (r != 3)
            table.SetValue(r, S("Strength"), CVariant::R4(r == 6 ? 1e-5f : 0.5f * float(r % 4)));
        table.SetValue(r, S("Last Seen"), CVariant::Date(46000.25 + r % 2));
        // One column mixes two types, R8 in odd rows and Currency in even ones, so the printed
        // text has to follow each cell's own type.
        table.SetValue(r, S("Score"), r % 2 ? CVariant::R8(1.0 / 3) : CVariant::Currency(-12345));
    }
    // The last row is short: it has no cell for the later columns at all.
    const int shortRow = table.AddRow();
    table.SetValue(shortRow, S("Keyword"), CVariant::Text(S("short")));
    // No other row is given a Modifier, so sorting by it compares one text with nine absent cells.
    table.SetValue(shortRow, S("Modifier"), CVariant::Text(S("for")));
}

// Lets print write to a temporary file and returns the bytes it left there; the file is removed
// when it is closed.
QByteArray Captured(const std::function<void(std::FILE*)>& print)
{
    std::FILE* out = std::tmpfile();
    print(out);
    // A stream that was written must be repositioned before it is read; rewind also flushes what
    // print left in the buffer.
    std::rewind(out);
    QByteArray bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;)
        bytes.append(block, qsizetype(n));
    std::fclose(out);
    return bytes;
}

// What show printed when it loaded the whole table: sorted, then filtered, then cut;
// nothing when the filter could not decide a row.
std::optional<QByteArray> PrintedFromTable(const QString& path, const SRowChoice& choice, EOutputFormat format)
{
    CGenericTableData table;
    CStandardErrorSink sink;
    LoadTableFile(path, table, &sink);
    std::vector<int> rows = OrderRows(table, choice.sort);
    bool tooComplex = false;
    // A null or inactive filter keeps every row. Once Matches reports that it could not decide,
    // the flag stays set and the remaining rows are dropped without being matched; what is left of
    // the list is not printed, because nullopt is returned below.
    if (choice.filter && choice.filter->IsActive())
        std::erase_if(rows, [&](int r) {
            return tooComplex || !choice.filter->Matches(table.GetValue(r, S("Keyword")).TextView(), &tooComplex);
        });
    if (tooComplex)
        return std::nullopt;
    // The comparison guards the resize: with limit 100 and ten rows, resize would lengthen the
    // list with zeros and so print row 0 ninety more times.
    if (choice.limit && qsizetype(rows.size()) > *choice.limit)
        rows.resize(std::size_t(*choice.limit));
    return Captured([&](std::FILE* out) { WriteResults(out, table, rows, format); });
}
}

TEST(CliStreamedOutput, PrintsTheBytesOfTheWholeTableSortedFilteredAndCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("results.bin"));
    CStandardErrorSink sink;
    {
        CGenericTableData table;
        FillAwkwardTable(table);
        ASSERT_TRUE(SaveTableFile(path, table, &sink));
    }
    const CKeywordFilter none;
    const CKeywordFilter word(S("red"));
    const CKeywordFilter expression(S("/^[a-z]/"));   // undecidable on the lone surrogate
    const CKeywordFilter words(S("-shoes"));
    const std::optional<SOutputSort> sorts[] = {
        std::nullopt,
        SOutputSort{S("Keyword"), true},
        SOutputSort{S("Keyword"), false},
        SOutputSort{S("Count"), true},
        SOutputSort{S("Count"), false},
        SOutputSort{S("Strength"), false},
        SOutputSort{S("Google"), true},
        SOutputSort{S("Modifier"), false},
        SOutputSort{S("Sources"), true},   // a column the table lacks: the file's order
    };
    // No limit, one that leaves no row, one that cuts the ten rows and one above their number.
    // With 3 formats, 9 sorts and 4 filters this makes 432 combinations.
    const std::optional<qsizetype> limits[] = {std::nullopt, 0, 3, 100};
    for (const EOutputFormat format : {EOutputFormat::kTsv, EOutputFormat::kCsv, EOutputFormat::kJson})
        for (const auto& sort : sorts)
            for (const auto limit : limits)
                for (const CKeywordFilter* filter : {&none, &word, &words, &expression}) {
                    SCOPED_TRACE(QStringLiteral("format %1, sort %2 %3, limit %4, filter %5")
                                     .arg(int(format))
                                     .arg(sort ? sort->column : S("-"), sort && !sort->ascending ? S("desc") : S(""))
                                     .arg(limit ? QString::number(*limit) : S("-"), filter->Text())
                                     .toStdString());
                    const SRowChoice choice{sort, limit, filter};
                    // The expression filter is expected to end in kFilterTooComplex at every
                    // limit, even at 3 without a sort: rows 0, 2 and 3 match and fill the limit,
                    // yet row 4 cannot be decided. So the streamed run has to judge rows past the
                    // limit while a filter is active, and must hold back its output until all are
                    // decided.
                    const std::optional<QByteArray> expected = PrintedFromTable(path, choice, format);
                    const QByteArray streamed = Captured([&](std::FILE* out) {
                        CTableFileRows file(path, &sink);
                        EXPECT_EQ(PrintResultsFile(out, file, choice, format),
                                  expected ? EPrintOutcome::kPrinted : EPrintOutcome::kFilterTooComplex);
                    });
                    EXPECT_EQ(streamed, expected.value_or(QByteArray()));
                }

    // A file that cannot be read prints what an empty table prints.
    const SRowChoice all;
    const QByteArray missing = Captured([&](std::FILE* out) {
        CTableFileRows file(dir.filePath(S("none.bin")), &sink);
        EXPECT_EQ(PrintResultsFile(out, file, all, EOutputFormat::kJson), EPrintOutcome::kPrinted);
    });
    EXPECT_EQ(missing, "[]\n");
}

TEST(CliStreamedOutput, FilterTooComplexPrintsNothingAndFullOutputFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("results.bin"));
    CStandardErrorSink sink;
    {
        CGenericTableData table;
        FillAwkwardTable(table);
        // Comes after the ten rows. The ways (a+)+ can split the run of a's double with each
        // letter, and the '!' makes every split fail at $.
        table.SetValue(table.AddRow(), S("Keyword"), CVariant::Text(S("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")));
        ASSERT_TRUE(SaveTableFile(path, table, &sink));
    }
    const CKeywordFilter backtracking(S("/(a+)+$/"));
    const QByteArray out = Captured([&](std::FILE* to) {
        CTableFileRows file(path, &sink);
        EXPECT_EQ(PrintResultsFile(to, file, SRowChoice{std::nullopt, 2, &backtracking}, EOutputFormat::kTsv),
                  EPrintOutcome::kFilterTooComplex);
    });
    EXPECT_TRUE(out.isEmpty());
    // /dev/full, where it exists, can be opened but fails writes as a full disk does. Output this
    // short can sit in the stream's buffer, so PrintResultsFile has to flush before it returns to
    // report kWriteFailed; the fclose here comes too late for that.
    if (std::FILE* full = std::fopen("/dev/full", "w")) {
        CTableFileRows file(path, &sink);
        EXPECT_EQ(PrintResultsFile(full, file, SRowChoice{}, EOutputFormat::kCsv), EPrintOutcome::kWriteFailed);
        std::fclose(full);
    }
}

TEST(CliStreamedOutput, AllColumnsCsvIsTheTextOfTheWindowsExportInBothEncodings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("results.bin"));
    CStandardErrorSink sink;
    CGenericTableData table;
    FillAwkwardTable(table);
    ASSERT_TRUE(SaveTableFile(path, table, &sink));
    for (const ETextEncoding encoding : {ETextEncoding::kUtf16, ETextEncoding::kUtf8})
        for (const std::optional<qsizetype> limit : {std::optional<qsizetype>(), std::optional<qsizetype>(2)}) {
            SCOPED_TRACE(int(encoding));
            QList<int> rows;
            // The rows the limit leaves, in the order of the file: all ten without a limit, 0 and
            // 1 with a limit of 2.
            for (int r = 0; r < std::min<int>(table.GetRowCount(), int(limit.value_or(table.GetRowCount()))); ++r)
                rows.append(r);
            const QString expected = dir.filePath(S("expected.csv"));
            ASSERT_TRUE(WriteTextFile(expected, AllColumnsCsvText(table, rows), encoding));
            const QString streamed = dir.filePath(S("streamed.csv"));
            CTableFileRows file(path, &sink);
            SWriteFailure failure;
            EXPECT_EQ(ExportAllColumnsCsv(file, limit, streamed, encoding, &failure), qsizetype(rows.size()));
            // Compared as bytes, so that a differing byte order mark or line ending counts too.
            EXPECT_EQ(ReadFileBytes(streamed), ReadFileBytes(expected));
        }

    // No row to export: the file is not written.
    const QString untouched = dir.filePath(S("untouched.csv"));
    CTableFileRows file(path, &sink);
    EXPECT_EQ(ExportAllColumnsCsv(file, 0, untouched, ETextEncoding::kUtf8, nullptr), qsizetype(0));
    EXPECT_FALSE(QFile::exists(untouched));
}

// The rows past the limit are not read: damage there goes unnoticed, while the rows
// printed are those a full show prints first.
TEST(CliStreamedOutput, LimitReadsOnlyTheRowsItPrints)
{
    CCliHome home;
    ASSERT_TRUE(home.IsValid());
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString path = QDir(home.DataFolder()).filePath(kResultsFileName);
    CStandardErrorSink sink;
    {
        CGenericTableData table;
        for (int r = 0; r < 40; ++r) {
            table.SetValue(r, S("Keyword"), CVariant::Text(S("keyword %1").arg(r)));
            // Count is r % 7, so its lowest and highest values recur all through the 40 rows: the
            // first ten of a sort by it cannot be known before the last row is read.
            table.SetValue(r, S("Count"), CVariant::I4(r % 7));
        }
        ASSERT_TRUE(SaveTableFile(path, table, &sink));
    }
    const SCliResult whole = home.Run({S("show")});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(file.size() - 30));   // cuts the last rows
    }
    const SCliResult cut = home.Run({S("show")});
    EXPECT_TRUE(cut.err.contains("past its end")) << cut.err.toStdString();

    const SCliResult ten = home.Run({S("show"), S("--limit"), S("10")});
    ASSERT_EQ(ten.exitCode, 0);
    EXPECT_TRUE(ten.err.isEmpty()) << ten.err.toStdString();
    EXPECT_EQ(Lines(ten.out), Lines(whole.out).mid(0, 11));

    const SCliResult exported = home.Run({S("export"), S("--limit"), S("10"), S("--encoding"), S("utf-8"), S("txt"),
                                          home.Path(S("ten.txt"))});
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_TRUE(exported.err.isEmpty()) << exported.err.toStdString();
    // The txt export writes no header line, hence ten lines where show prints eleven.
    EXPECT_EQ(Lines(ReadFileBytes(home.Path(S("ten.txt")))).size(), 10);

    // Sorted, every row is read (the damage is told) and the first ten of the order printed.
    const SCliResult sorted = home.Run({S("show"), S("--sort"), S("Count"), S("--limit"), S("10")});
    ASSERT_EQ(sorted.exitCode, 0);
    EXPECT_TRUE(sorted.err.contains("past its end"));
    EXPECT_EQ(Lines(sorted.out).size(), 11);
}
