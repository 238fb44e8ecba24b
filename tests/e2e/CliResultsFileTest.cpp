/*
 * Follows the stored results table through several runs of the program: harvests fill it and add
 * to it, while show and export read it. The tests that harvest start a local suggestion service
 * first, since its corpus decides which keywords can be found. Expected rows are compared as whole
 * lines, with the row number counted anew for each output. One test writes a cut-off file by hand,
 * and another compares the stored bytes before and after filtering to prove that reading leaves
 * them alone.
 */
#include "tests/e2e/CliFixture.h"

#include "data/UnicodeTextFile.h"

// The results file between runs: saved after a harvest, shown, exported, added to.
TEST_F(CliHarvest, SavedTableIsShownExportedAndGrowsOverRuns)
{
    // The quotes and the comma make this keyword need quoting in CSV, while TSV, the text layout
    // and the bar layout write it as it is.
    const QString pro = S("garden tools \"pro\", 2m");
    // Google refuses at once, so Bing alone answers (quickly: it is never paced).
    StartService({S("garden tools"), S("garden tools set"), pro, S("tools garden")}, {S("--block-after"), S("0")});

    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The Google column stays empty in all three rows because that source refuses from the start.
    const QStringList expected{kHeader, S("1\tgarden tools\t\t1\t1\t1.5"), S("2\tgarden tools set\t\t1\t2\t1.5"),
                               S("3\t") + pro + S("\t\t3\t1\t0.8333333")};
    EXPECT_EQ(Lines(run.out), expected);
    EXPECT_TRUE(QFile::exists(QDir(home.DataFolder()).filePath(S("kwsuggestions.bin"))));

    const SCliResult shown = home.Run({S("show")});
    EXPECT_EQ(shown.exitCode, 0);
    // The table was empty before, so what the run found and what is stored are the same, down to
    // the byte.
    EXPECT_EQ(shown.out, run.out);
    EXPECT_TRUE(shown.err.isEmpty());

    ASSERT_EQ(home.Run({S("export"), S("txt"), home.Path(S("k.txt"))}).exitCode, 0);
    ASSERT_EQ(home.Run({S("export"), S("bar"), home.Path(S("k-bar.txt"))}).exitCode, 0);
    ASSERT_EQ(home.Run({S("export"), S("csv"), home.Path(S("k.csv"))}).exitCode, 0);
    // The text layout ends each keyword with CR LF and the bar layout with "|", the last one
    // included. Neither has a header.
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.txt"))),
              UnicodeTextFileBytes(S("garden tools\r\ngarden tools set\r\n") + pro + S("\r\n")));
    EXPECT_EQ(ReadFileBytes(home.Path(S("k-bar.txt"))),
              UnicodeTextFileBytes(S("garden tools|garden tools set|") + pro + S("|")));
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.csv"))),
              UnicodeTextFileBytes(S("Keyword,Google #,Bing #\r\ngarden tools,-,x\r\ngarden tools set,-,x\r\n"
                                     "\"garden tools \"\"pro\"\", 2m\",-,x\r\n")));

    // A second run adds to the rows it finds: the counts grow.
    const SCliResult again = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The counts 1, 2 and 1 become 2, 4 and 2. Positions and strengths stay, and no row appears
    // twice.
    const QStringList twice{kHeader, S("1\tgarden tools\t\t1\t2\t1.5"), S("2\tgarden tools set\t\t1\t4\t1.5"),
                            S("3\t") + pro + S("\t\t3\t2\t0.8333333")};
    EXPECT_EQ(Lines(again.out), twice);
}

TEST_F(CliHarvest, HarvestPrintsWhatItsRunFoundAndTheLookupsTextsOnlyWhenVerbose)
{
    StartService({S("garden tools"), S("garden tools set"), S("tools garden")}, {S("--block-after"), S("0")});
    const SCliResult first = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The progress texts of the lookups are absent unless asked for, as the verbose run below
    // does.
    EXPECT_FALSE(first.err.contains("Request sent to server")) << first.err.toStdString();

    const SCliResult second = home.Run({S("harvest"), S("--no-wait"), S("--verbose"), S("tools")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // The file already holds two rows from the first seed, but this output has just the one that
    // "tools" found, numbered from 1.
    EXPECT_EQ(Lines(second.out), (QStringList{kHeader, S("1\ttools garden\t\t1\t2\t1.5")}));
    EXPECT_TRUE(second.err.contains("Bing: Request sent to server")) << second.err.toStdString();
    // The header, two rows from the first run and one from the second: the short output above did
    // not shorten the stored table.
    EXPECT_EQ(Lines(home.Run({S("show")}).out).size(), 4);
}

TEST_F(CliHarvest, DamagedResultsFileIsReportedAndReadAsFarAsItGoes)
{
    // Two rows of ("ab", 1) and ("cd", 2), cut in the first cell of the second row.
    QByteArray file = QByteArray::fromHex("0200"
                                          "FFFEFF07")
        + QByteArray("K\0e\0y\0w\0o\0r\0d\0", 14) + QByteArray::fromHex("FFFEFF06")
        + QByteArray("G\0o\0o\0g\0l\0e\0", 12)
        + QByteArray::fromHex("02000000"
                              "FFFF01000F00")
        + "CGenericDataRow"
        + QByteArray::fromHex("02000000"
                              "FFFF01000C00")
        + "CGenericData"
        + QByteArray::fromHex("080004000000610062000380110001"
                              "0180"
                              "02000000"
                              "0380"
                              "080004000000");
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString path = QDir(home.DataFolder()).filePath(S("kwsuggestions.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();

    const SCliResult shown = home.Run({S("show")});
    // Damage in the file is no failure of the command. The rows that could be read go to standard
    // output, the complaint with the file's path to the error output.
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.err.contains("past its end")) << shown.err.toStdString();
    EXPECT_TRUE(shown.err.contains(path.toUtf8()));
    const QStringList lines = Lines(shown.out);
    // At least two lines, because the test leaves open whether the row that was cut shows up. The
    // complete first row must be there.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[1], S("1\tab\t1\t\t\t"));

    // A harvest goes on with what could be read.
    StartService({S("garden tools"), S("tools garden")});
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The harvest reads the same damaged file before adding to it, so the message comes again.
    EXPECT_TRUE(run.err.contains("past its end"));
    EXPECT_TRUE(Lines(run.out).contains(S("1\tgarden tools\t1\t1\t2\t3.1")));
    // The recovered row has to survive the save after the harvest. It is matched without its row
    // number, as new rows may stand before it.
    EXPECT_TRUE(home.Run({S("show")}).out.contains("\tab\t1\t"));
}

TEST_F(CliHarvest, FilterChoosesTheRowsShownAndExportedAndLeavesTheFileAlone)
{
    StartService({S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden")},
                 {S("--block-after"), S("0")});
    ASSERT_EQ(home.Run({S("harvest"), S("--no-wait"), S("garden tools")}).exitCode, 0);
    // Kept to compare with the file at the end, after the filtered outputs have been made.
    const QByteArray stored = ReadFileBytes(QDir(home.DataFolder()).filePath(S("kwsuggestions.bin")));
    const QStringList all = Lines(home.Run({S("show")}).out);
    ASSERT_EQ(all.size(), 4);

    // The row numbers index the lines of the unfiltered output, where 0 is the header. "GARDEN
    // -set" matches in either case and leaves out rows with "set", which gives 1 and 3; the
    // expression between slashes finds " set" and " sale", rows 2 and 3.
    const struct {
        const char* filter;
        QList<int> rows;   // lines of the unfiltered show
    } cases[] = {
        {"GARDEN -set", {1, 3}},
        {"/ s[ae]/", {2, 3}},
        {"/(/", {1, 2, 3}},   // does not compile: filters nothing, and says so
        {"hats", {}},
    };
    for (const auto& c : cases) {
        const SCliResult shown = home.Run({S("show"), S("--filter"), S(c.filter)});
        EXPECT_EQ(shown.exitCode, 0) << c.filter;
        // "#" numbers the rows as printed: the rest of each line is the unfiltered one.
        QStringList expected{kHeader};
        for (const int row : c.rows)
            expected.append(QString::number(expected.size()) + all[row].mid(all[row].indexOf(QLatin1Char('\t'))));
        EXPECT_EQ(Lines(shown.out), expected) << c.filter;
        // The string_view makes this a comparison of text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(shown.err.contains("invalid expression"), c.filter == std::string_view("/(/")) << c.filter;
    }

    // The filter stands after the layout and file here and before them in the next export; both
    // orders are accepted.
    ASSERT_EQ(home.Run({S("export"), S("txt"), home.Path(S("k.txt")), S("--filter"), S("-set")}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.txt"))), UnicodeTextFileBytes(S("garden tools\r\ngarden tools sale\r\n")));
    ASSERT_EQ(home.Run({S("export"), S("--filter"), S("sale"), S("csv"), home.Path(S("k.csv"))}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.csv"))),
              UnicodeTextFileBytes(S("Keyword,Google #,Bing #\r\ngarden tools sale,-,x\r\n")));
    const SCliResult none = home.Run({S("export"), S("bar"), home.Path(S("none.txt")), S("--filter"), S("hats")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("no row passes the filter"));
    // A filter that leaves no rows must not leave an empty file behind either.
    EXPECT_FALSE(QFile::exists(home.Path(S("none.txt"))));
    EXPECT_EQ(home.Run({S("show"), S("--filter")}).exitCode, 2);

    EXPECT_EQ(ReadFileBytes(QDir(home.DataFolder()).filePath(S("kwsuggestions.bin"))), stored);
}
