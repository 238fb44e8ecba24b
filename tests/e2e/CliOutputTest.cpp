// quenbrook-cli for scripts: help and usage errors, the output forms of show and
// export, sorting and limits, and the empty setting.
#include "tests/e2e/CliFixture.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/UnicodeTextFile.h"
#include "tests/support/SourcesTableFixture.h"
#include "tools/ResultsOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
// One row of the table that the CliOutput tests store on disk and read back through the program.
// The expected texts in those tests are written out by hand from these values, so changing a row
// means changing the TSV, CSV, JSON and sort expectations with it.
struct SFixtureRow {
    const char* keyword;
    int google;   // 0: no position
    int bing;
    int count;
    float strength;   // below 0: not computed yet
};

// Quotes, a comma, a TAB, a line break, a backslash and non-ASCII in the
// keywords; empty positions and a row without strength.
const SFixtureRow kRows[] = {
    {"red shoes", 2, 0, 3, 0.5f},
    {"blue \"suede\", shoes", 1, 1, 1, 2.5f},
    {"zebra\tline\nbreak \\ \u00e9 \U0001F600", 0, 3, 7, 0.8333333f},
    {"apple", 5, 2, 4, -1},
};

// The raw form is what CSV and JSON must give back unchanged, since their quoting can carry a TAB
// or a line break. TSV has no quoting, so it is compared with the escaped form below, in which the
// backslash itself stays single.
const QString kZebra = S("zebra\tline\nbreak \\ \u00e9 \U0001F600");
// In TSV a TAB or line break in a keyword would forge a column or a line.
const QString kZebraEscaped = S("zebra\\tline\\nbreak \\ \u00e9 \U0001F600");

// Leaves a cell unset instead of storing 0 or -1, because an unset cell is what the outputs show
// as empty or null. For "apple" the strength is -1, so its Strength is never set and its TSV line
// ends in a TAB with nothing after it. Positions are narrowed to eight bits, so fixture values
// have to stay below 256.
void FillTable(CGenericTableData& table)
{
    for (const SFixtureRow& f : kRows) {
        const int r = table.AddRow();
        table.SetValue(r, S("Keyword"), CVariant::Text(S(f.keyword)));
        if (f.google)
            table.SetValue(r, S("Google"), CVariant::UI1(std::uint8_t(f.google)));
        if (f.bing)
            table.SetValue(r, S("Bing"), CVariant::UI1(std::uint8_t(f.bing)));
        table.SetValue(r, S("Count"), CVariant::I4(f.count));
        if (f.strength >= 0)
            table.SetValue(r, S("Strength"), CVariant::R4(f.strength));
    }
}

class CliOutput : public ::testing::Test {
protected:
    // Writes the table where the program looks for its stored results, so the folder must exist
    // before the save. A failed ASSERT here makes GoogleTest skip the test body, so no test runs
    // against a half-prepared home. GoogleTest builds a new fixture object for each test, so
    // settings or files written by one test do not reach the next.
    void SetUp() override
    {
        ASSERT_TRUE(home.IsValid());
        ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
        CGenericTableData table;
        FillTable(table);
        CStandardErrorSink sink;
        ASSERT_TRUE(SaveTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));
    }

    // The keywords of a JSON output, in order.
    static QStringList JsonKeywords(const QByteArray& out)
    {
        // Text that does not parse gives an empty list, the same as a valid empty array. A caller
        // that may expect no rows therefore has to check the parse error itself, as the sort test
        // does for --limit 0.
        QStringList keywords;
        for (const QJsonValue& row : QJsonDocument::fromJson(out).array())
            keywords.append(row.toObject().value(S("Keyword")).toString());
        return keywords;
    }

    CCliHome home;
};
}

TEST_F(CliOutput, HelpVersionAndUsageErrors)
{
    const SCliResult help = home.Run({S("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"harvest", "show", "export", "config"}) {
        SCOPED_TRACE(command);
        // The leading line break and two spaces pin the command to its own line in the list, so a
        // mention in running text does not count.
        EXPECT_TRUE(help.out.contains(QByteArray("\n  ") + command + ' '));
        // Both spellings, "show --help" and "help show", must lead to the same kind of page: exit
        // code 0, a usage line for that command and its exit statuses.
        for (const QStringList& args : {QStringList{S(command), S("--help")}, QStringList{S("help"), S(command)}}) {
            const SCliResult one = home.Run(args);
            EXPECT_EQ(one.exitCode, 0);
            EXPECT_TRUE(one.out.startsWith(QByteArray("usage: quenbrook-cli ") + command + ' '))
                << one.out.toStdString();
            EXPECT_TRUE(one.out.contains("Exit status:"));
        }
    }
    const SCliResult version = home.Run({S("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quenbrook-cli ")) << version.out.toStdString();

    // Each case pairs an argument list with a fragment of the expected message, so the rest of the
    // wording may change freely. "#" is refused as a sort key although it is a printed column,
    // because it only numbers the output rows.
    const struct {
        QStringList args;
        const char* says;
    } kErrors[] = {
        {{}, "a command is missing"},
        {{S("frobnicate")}, "unknown command frobnicate"},
        {{S("show"), S("--format"), S("xml")}, "unknown format \"xml\""},
        {{S("show"), S("--format")}, "--format needs a value"},
        {{S("show"), S("--limit=-1")}, "--limit wants a number"},
        {{S("show"), S("--limit"), S("ten")}, "--limit wants a number"},
        {{S("show"), S("--sort"), S("Colour")}, "cannot sort by \"Colour\""},
        {{S("show"), S("--sort"), S("#")}, "cannot sort by \"#\""},
        {{S("show"), S("--sort"), S("Count:up")}, "asc or desc"},
        {{S("show"), S("--colour")}, "unknown option --colour"},
        {{S("show"), S("extra")}, "show takes options only"},
        {{S("export"), S("--format"), S("json"), S("txt"), S("out.txt")}, "give no layout or file"},
        {{S("export"), S("txt")}, "export needs a layout and a file"},
        {{S("export"), S("pdf"), S("out.pdf")}, "unknown export layout"},
        {{S("harvest")}, "harvest needs a seed keyword"},
        {{S("harvest"), S("--language"), S("klingon"), S("x")},
         "unknown language \"klingon\"; one of: en:English, de:German, it:Italian, fr:French, es:Spanish, nl:Dutch"},
        {{S("harvest"), S("--country"), S("XX"), S("x")}, "unknown country \"XX\"; one of: US, UK, DE"},
        {{S("config"), S("Settings")}, "config needs a section"},
        {{S("help"), S("frobnicate")}, "help takes one command"},
    };
    for (const auto& e : kErrors) {
        SCOPED_TRACE(e.args.join(u' ').toStdString());
        // Usage errors share exit code 2, while a well-formed command that fails gives 1. Standard
        // output has to stay empty so that a script reading it never takes an error message for
        // data.
        const SCliResult run = home.Run(e.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(e.says)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("usage: quenbrook-cli")) << run.err.toStdString();
    }
}

TEST_F(CliOutput, ShowPrintsEachForm)
{
    const SCliResult tsv = home.Run({S("show")});
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    // TSV is the default form, so leaving out --format must give the same bytes as naming it.
    EXPECT_EQ(tsv.out, home.Run({S("show"), S("--format"), S("tsv")}).out);
    // An empty position still keeps its column: "red shoes" has Google 2 and no Bing, which gives
    // "2", two TABs, then the count 3. The quotes and the comma in row 2 stay bare, as they mean
    // nothing in TSV.
    EXPECT_EQ(QString::fromUtf8(tsv.out),
              kHeader
                  + S("\n"
                      "1\tred shoes\t2\t\t3\t0.5\n"
                      "2\tblue \"suede\", shoes\t1\t1\t1\t2.5\n"
                      "3\t")
                  + kZebraEscaped
                  + S("\t\t3\t7\t0.8333333\n"
                      "4\tapple\t5\t2\t4\t\n"));

    const SCliResult csv = home.Run({S("show"), S("--format=csv")});
    ASSERT_EQ(csv.exitCode, 0);
    // Records end in CR LF, but the line break inside the zebra keyword stays a plain LF within
    // its quotes. Only fields that need it are quoted, with inner quotes doubled: "red shoes"
    // stays bare while "suede" becomes ""suede"".
    EXPECT_EQ(QString::fromUtf8(csv.out),
              S("#,Keyword,Google,Bing,Count,Strength\r\n"
                "1,red shoes,2,,3,0.5\r\n"
                "2,\"blue \"\"suede\"\", shoes\",1,1,1,2.5\r\n"
                "3,\"")
                  + kZebra
                  + S("\",,3,7,0.8333333\r\n"
                      "4,apple,5,2,4,\r\n"));

    const SCliResult json = home.Run({S("show"), S("--format"), S("json")});
    ASSERT_EQ(json.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    ASSERT_TRUE(doc.isArray());
    const QJsonArray rows = doc.array();
    ASSERT_EQ(rows.size(), 4);
    const QJsonObject zebra = rows[2].toObject();
    // All six columns must be present even where a cell is empty, so a reader can count on the
    // same keys in each row.
    EXPECT_EQ(zebra.keys().size(), 6);
    EXPECT_EQ(zebra[S("#")], QJsonValue(3));
    EXPECT_EQ(zebra[S("Keyword")], QJsonValue(kZebra));
    // On this const object a missing key would read as undefined, not null, so this also proves
    // that the key was written.
    EXPECT_TRUE(zebra[S("Google")].isNull());
    EXPECT_EQ(zebra[S("Bing")], QJsonValue(3));
    EXPECT_EQ(zebra[S("Count")], QJsonValue(7));
    EXPECT_NEAR(zebra[S("Strength")].toDouble(), 0.8333333, 1e-7);
    EXPECT_TRUE(rows[3].toObject()[S("Strength")].isNull());
    EXPECT_EQ(rows[1].toObject()[S("Keyword")], QJsonValue(S("blue \"suede\", shoes")));

    // export --format prints what show prints.
    EXPECT_EQ(home.Run({S("export"), S("--format"), S("json")}).out, json.out);
}

TEST_F(CliOutput, SortAndLimitChooseTheRows)
{
    const QString zebra = kZebra;
    // Empty cells sort last in both directions: with Google positions 2, 1, none and 5, ascending
    // gives 1, 2, 5, none and descending gives 5, 2, 1, none. Column names match without regard to
    // case, and the direction defaults to ascending. The limit applies after the sort:
    // "Strength:desc" with 2 yields 2.5 and 0.8333333, whereas cutting first would have kept "red
    // shoes". The first case must remain the one without options, as the check of the stored order
    // below uses it.
    const struct {
        QStringList options;
        QStringList keywords;
    } kCases[] = {
        {{}, {S("red shoes"), S("blue \"suede\", shoes"), zebra, S("apple")}},
        {{S("--sort"), S("Keyword")}, {S("apple"), S("blue \"suede\", shoes"), S("red shoes"), zebra}},
        {{S("--sort"), S("keyword:desc")}, {zebra, S("red shoes"), S("blue \"suede\", shoes"), S("apple")}},
        {{S("--sort"), S("Google:asc")}, {S("blue \"suede\", shoes"), S("red shoes"), S("apple"), zebra}},
        {{S("--sort"), S("Google:desc")}, {S("apple"), S("red shoes"), S("blue \"suede\", shoes"), zebra}},
        {{S("--sort"), S("Strength")}, {S("red shoes"), zebra, S("blue \"suede\", shoes"), S("apple")}},
        {{S("--sort"), S("Strength:desc"), S("--limit"), S("2")}, {S("blue \"suede\", shoes"), zebra}},
        {{S("--limit"), S("1")}, {S("red shoes")}},
        {{S("--limit"), S("0")}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const SCliResult run = home.Run(QStringList{S("show"), S("--format"), S("json")} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(run.out, &error).array();
        // Checked before the keywords are compared, since for --limit 0 broken output would
        // otherwise look like the expected empty list.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        EXPECT_EQ(JsonKeywords(run.out), c.keywords);
        // "#" counts the rows as printed.
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].toObject()[S("#")], QJsonValue(int(i + 1)));
    }

    // The file layouts take the same choice of rows; the stored table keeps its order.
    ASSERT_EQ(
        home.Run({S("export"), S("--sort"), S("Count:desc"), S("--limit"), S("2"), S("csv"), home.Path(S("top.csv"))})
            .exitCode,
        0);
    // Sorted by count downwards, the first two rows are zebra with 7 and "apple" with 4. This
    // layout marks only whether a position exists: zebra has no Google position but Bing 3, hence
    // "-,x".
    EXPECT_EQ(ReadFileBytes(home.Path(S("top.csv"))),
              UnicodeTextFileBytes(S("Keyword,Google #,Bing #\r\n\"") + kZebra + S("\",-,x\r\napple,x,x\r\n")));
    EXPECT_EQ(JsonKeywords(home.Run({S("show"), S("--format"), S("json")}).out), kCases[0].keywords);
    // Choosing no rows is fine for show, which prints an empty array, but export to a file reports
    // it as a failure. The code is 1 and not 2 because the arguments themselves are valid.
    const SCliResult none = home.Run({S("export"), S("--limit"), S("0"), S("txt"), home.Path(S("none.txt"))});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("nothing exported"));
}

TEST_F(CliOutput, EmptySettingReadsBackEmptyAndUnsetOneFails)
{
    // The empty string has to arrive as an argument of its own. If it were dropped, this would be
    // the reading form of the command, the one used next.
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("Google Suggest Host"), QString()}).exitCode, 0);
    const SCliResult read = home.Run({S("config"), S("Settings"), S("Google Suggest Host")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    // An empty value prints as a bare line break with exit code 0, whereas an unset one prints
    // nothing and exits with 1. A script can thus tell the two apart.
    EXPECT_EQ(read.out, QByteArray("\n"));

    const SCliResult unset = home.Run({S("config"), S("Modifiers"), S("Never Written")});
    EXPECT_EQ(unset.exitCode, 1);
    EXPECT_TRUE(unset.out.isEmpty());
    EXPECT_TRUE(unset.err.contains("is not set"));
}

// The writer's own fast number forms must read exactly as the table words them.
TEST(ResultsOutput, NumbersReadAsTheTableWordsThemAndBadTextStaysValid)
{
    CGenericTableData table;
    // Whole numbers, fractions, very small and large values, and zero. The expected text is taken
    // from the table's own GetText further down, so the writer is held to the table's wording and
    // not to a copy of it here.
    const float reals[] = {0.5f, 0.8333333f, 2.433333f, 100.f, 1e-5f, 0.0001f, 1234567.f, 12345678.f, 3.1f, 0.f};
    for (float v : reals) {
        const int r = table.AddRow();
        table.SetValue(r, S("Strength"), CVariant::R4(v));
        // The smallest 32-bit integer, whose sign cannot simply be flipped because the positive
        // value does not fit. It is written as a subtraction because 2147483648 is itself too
        // large for an int literal.
        table.SetValue(r, S("Count"), CVariant::I4(-2147483647 - 1));
    }
    const int odd = table.AddRow();
    // Half of a surrogate pair followed by a control character. The space after \x01 also ends the
    // hex escape in the source.
    table.SetValue(odd, S("Keyword"), CVariant::Text(QString(QChar(0xD800)) + S("\x01 ok")));

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Without a sort order the rows come in table order, which the loop below relies on when it
    // compares line r + 1 with table row r.
    const std::vector<int> rows = OrderRows(table, std::nullopt);
    ASSERT_TRUE(WriteResults(out, table, rows, EOutputFormat::kTsv));
    ASSERT_TRUE(WriteResults(out, table, rows, EOutputFormat::kJson));
    // Both forms were written to the same stream, and C requires a repositioning between writing
    // to a stream and reading from it.
    std::rewind(out);
    QByteArray bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;)
        bytes.append(block, qsizetype(n));
    std::fclose(out);

    // The JSON array opens at the start of a line, right after the last TSV line. Adding 1 leaves
    // that line break with the TSV part and makes the JSON part begin at the bracket.
    const qsizetype jsonStart = bytes.indexOf("\n[") + 1;
    const QStringList tsv = Lines(bytes.left(jsonStart));
    ASSERT_EQ(tsv.size(), table.GetRowCount() + 1);
    for (int r = 0; r < int(std::size(reals)); ++r) {
        // Splitting keeps empty fields, so the unset Keyword, Google and Bing cells still count
        // and Count and Strength stay at indexes 4 and 5.
        const QStringList fields = tsv[r + 1].split(u'\t');
        ASSERT_EQ(fields.size(), 6);
        EXPECT_EQ(fields[5], table.GetText(r, S("Strength")));
        EXPECT_EQ(fields[4], S("-2147483648"));
    }
    // Ten number rows come before it, so the odd row is numbered 11. The four closing TABs stand
    // for its empty Google, Bing, Count and Strength.
    EXPECT_EQ(tsv.last(), S("11\t\uFFFD\\x01 ok\t\t\t\t"));
    // A lone surrogate becomes U+FFFD; a control character is escaped.
    const QByteArray json = bytes.mid(jsonStart);
    EXPECT_TRUE(json.contains("\"\xEF\xBF\xBD\\u0001 ok\"")) << json.toStdString();
    QJsonParseError error;
    const QJsonArray parsed = QJsonDocument::fromJson(json, &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    // Row 4 holds 1e-5f. Widened to double that is about 9.9999997e-06, so exact equality with
    // 1e-5 shows that the short decimal form of the float was written.
    EXPECT_EQ(parsed[4].toObject()[S("Strength")].toDouble(), 1e-5);

    // A full disk is a failed write, not a silent short output.
    if (std::FILE* full = std::fopen("/dev/full", "w")) {
        // Such a small output can sit in the stream's buffer without any error, so WriteResults
        // has to flush before it returns to be able to report this failure. Where the device
        // cannot be opened the check is skipped.
        EXPECT_FALSE(WriteResults(full, table, rows, EOutputFormat::kCsv));
        std::fclose(full);
    }
}

// A table with further sources' columns: show prints them, csv-all writes every column (the
// window's "All Columns To CSV File" gives the same bytes), the old layouts stay as they were.
TEST(CliSourcesColumns, ShowAndExportCarryThem)
{
    CCliHome home;
    ASSERT_TRUE(home.IsValid());
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString file = QDir(home.DataFolder()).filePath(kResultsFileName);
    CStandardErrorSink sink;
    {
        CGenericTableData table;
        FillSourcesTable(table);
        ASSERT_TRUE(SaveTableFile(file, table, &sink));
    }
    const QString zebra = S("rote Schuhe gr\u00f6\u00dfe \U0001F600");

    const SCliResult shown = home.Run({S("show")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // Sources counts the filled source columns: "red shoes" has Google 1, DuckDuckGo 3 and YouTube
    // 2, which makes 3.
    EXPECT_EQ(
        Lines(shown.out),
        (QStringList{S("#\tKeyword\tGoogle\tBing\tDuckDuckGo\tYouTube\tAmazon\tWikipedia\tSources\tCount\tStrength\t"
                       "Modifier"),
                     S("1\tred shoes\t1\t\t3\t2\t\t\t3\t4\t1.5\t"),
                     S("2\tred, \"big\" shoes\t\t2\t\t\t1\t\t2\t1\t0.5\tfor"),
                     S("3\t") + zebra + S("\t\t\t\t\t\t5\t1\t1\t\t")}));
    // The source counts are 3, 2 and 1 in stored order, so ascending order turns the table round
    // and the zebra row comes first.
    const SCliResult bySources = home.Run({S("show"), S("--sort"), S("sources:asc"), S("--format"), S("json")});
    ASSERT_EQ(bySources.exitCode, 0) << bySources.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(bySources.out).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()[S("Keyword")], QJsonValue(zebra));
    EXPECT_EQ(rows[0].toObject()[S("Wikipedia")], QJsonValue(5));
    EXPECT_TRUE(rows[0].toObject()[S("DuckDuckGo")].isNull());
    EXPECT_EQ(rows[2].toObject()[S("Sources")], QJsonValue(3));

    ASSERT_EQ(home.Run({S("export"), S("csv-all"), home.Path(S("all.csv"))}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(home.Path(S("all.csv"))), UnicodeTextFileBytes(SourcesTableCsv()));
    ASSERT_EQ(home.Run({S("export"), S("csv"), home.Path(S("k.csv"))}).exitCode, 0);
    // DuckDuckGo, YouTube, Amazon, Wikipedia and Sources do not appear in this layout. Modifier
    // does, although the export of the CliOutput table, which has no such column, ends at Bing.
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.csv"))),
              UnicodeTextFileBytes(S("Keyword,Google #,Bing #,Modifier\r\nred shoes,x,-,\r\n"
                                     "\"red, \"\"big\"\" shoes\",-,x,for\r\n")
                                   + zebra + S(",-,-,\r\n")));
    // UTF-8 on request, the same text without a byte order mark; nothing else is an encoding.
    ASSERT_EQ(home.Run({S("export"), S("--encoding"), S("utf-8"), S("csv-all"), home.Path(S("u.csv"))}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(home.Path(S("u.csv"))), SourcesTableCsv().toUtf8());
    // In the second case the value is left out, so the layout name "csv" stands where the encoding
    // belongs. Both must be refused as usage errors before the target file is created.
    for (const QStringList& bad : {QStringList{S("--encoding"), S("latin1")}, QStringList{S("--encoding")}}) {
        const SCliResult refused = home.Run(QStringList{S("export")} + bad + QStringList{S("csv"), home.Path(S("x.csv"))});
        EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(home.Path(S("x.csv"))));
    }

    // A write that runs out of room keeps the file that was there.
    {
        CGenericTableData table;
        FillSourcesTable(table);
        // Starts at 3 to leave the three source rows alone. The added keywords come to more than
        // 200,000 characters, so the export cannot fit under the limit set for the next run.
        for (int r = 3; r < 20000; ++r)
            table.SetValue(r, S("Keyword"), CVariant::Text(S("keyword %1").arg(r)));
        ASSERT_TRUE(SaveTableFile(file, table, &sink));
    }
    // Aims at all.csv on purpose, because the earlier export has already filled it with the
    // three-row table.
    const SCliResult full = home.RunWithFileSizeLimit(4, {S("export"), S("csv-all"), home.Path(S("all.csv"))});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("Could not write")) << full.err.toStdString();
    // The old bytes must be there in full, neither cut short nor mixed with new rows.
    EXPECT_EQ(ReadFileBytes(home.Path(S("all.csv"))), UnicodeTextFileBytes(SourcesTableCsv()));
}
