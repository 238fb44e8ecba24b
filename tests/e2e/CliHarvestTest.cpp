#include "tests/e2e/CliFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/UnicodeTextFile.h"

#include <QDir>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

TEST_F(CliHarvest, WholeRunThroughBothServicesInChainOrder)
{
    const QString pro = S("garden tools \"pro\", 2m");
    StartService({S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden"), pro});

    const SCliResult run = home.Run({S("harvest"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList expected{kHeader, S("1\tgarden tools\t1\t1\t2\t3.1"), S("2\tgarden tools set\t1\t1\t6\t3.1"),
                               S("3\tgarden tools sale\t1\t1\t6\t3.1"), S("4\t") + pro + S("\t1\t1\t4\t3.1")};
    EXPECT_EQ(Lines(run.out), expected);

    // Each service: the seed, its letters (an answer differed from it), then every
    // further base phrase alone (each answered only with itself).
    const QStringList chain = WithLetters(S("garden tools"))
        + QStringList({S("tools garden"), S("garden tools set"), S("garden tools sale"), pro});
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), chain);
    EXPECT_EQ(QueriesOf(logPath, "BING"), chain);

    // Standard error carries progress and the run's summary last (27 + 4 lookups each service),
    // not what each lookup is doing: that is for --verbose.
    EXPECT_FALSE(Lines(run.err).contains(S("Request sent to server"))) << run.err.toStdString();
    EXPECT_EQ(Lines(run.err).last(), S("Done: 4 found (4 new), 4 keywords, 62 lookups")) << run.err.toStdString();

    // A plain run stores no column of the further sources, nor their count.
    CGenericTableData table;
    CStandardErrorSink sink;
    ASSERT_TRUE(LoadTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));
    EXPECT_EQ(table.GetColumnCount(), 9);   // with Seed, First Seen and Last Seen
    for (const char* column : {"DuckDuckGo", "YouTube", "Amazon", "Wikipedia", "Sources"})
        EXPECT_EQ(table.FindHeading(S(column)), -1) << column;
}

TEST_F(CliHarvest, RefusedGooglePausesResumesAndMissesNothingWhileBingSwitchesFormat)
{
    // Google refuses after three answers with a redirect to its sorry page, which answers 429 with
    // Retry-After; Bing is served only in the "as" format.
    const QString pro = S("garden tools \"pro\", 2m");
    StartService({S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden"), pro},
                 {S("--refuse-after"), S("3"), S("--refuse-style"), S("sorry-redirect"), S("--retry-after"), S("2"),
                  S("--bing-formats"), S("as")});
    const SCliResult run = home.Run({S("harvest"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The same table as a run that nobody refused: rows from before and after the pause, in both columns.
    const QStringList expected{kHeader, S("1\tgarden tools\t1\t1\t2\t3.1"), S("2\tgarden tools set\t1\t1\t6\t3.1"),
                               S("3\tgarden tools sale\t1\t1\t6\t3.1"), S("4\t") + pro + S("\t1\t1\t4\t3.1")};
    EXPECT_EQ(Lines(run.out), expected);
    const QStringList chain = WithLetters(S("garden tools"))
        + QStringList({S("tools garden"), S("garden tools set"), S("garden tools sale"), pro});
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), chain);
    EXPECT_EQ(QueriesOf(logPath, "BING"), chain);

    // The request log: the refused lookup, its sorry page, and no Google request until Retry-After has passed.
    const QStringList log = Lines(ReadFileBytes(logPath));
    qsizetype refused = -1;
    for (qsizetype i = 0; i < log.size() && refused < 0; ++i)
        if (log[i].startsWith(S("GOOGLE-REFUSED\t")))
            refused = i;
    ASSERT_GE(refused, 0);
    EXPECT_EQ(log[refused].section(QLatin1Char('\t'), 1, 1), S("garden tools c"));
    const qint64 refusedAt = log[refused].section(QLatin1Char('\t'), 3, 3).toLongLong();
    qsizetype next = refused + 1;
    while (next < log.size() && !log[next].startsWith(S("GOOGLE")))
        ++next;
    ASSERT_LT(next, log.size());
    EXPECT_EQ(log[next].section(QLatin1Char('\t'), 1, 1), S("garden tools c"));
    EXPECT_GE(log[next].section(QLatin1Char('\t'), 3, 3).toLongLong() - refusedAt, 2000);
    EXPECT_TRUE(log.filter(S("SORRY\t")).size() == 1);
    // Bing: qsml once (404), then everything in "as".
    EXPECT_EQ(log.filter(S("BING-404\t")).size(), 1);

    const QStringList err = Lines(run.err);
    EXPECT_TRUE(err.contains(S("Google paused by the service, resuming in 0:02"))) << run.err.toStdString();
    EXPECT_TRUE(err.contains(S("Google resumed"))) << run.err.toStdString();
    EXPECT_TRUE(err.contains(S("Bing answers in the as format"))) << run.err.toStdString();
}

TEST_F(CliHarvest, NoWaitEndsARefusedServicesChainAndBingGoesOn)
{
    StartService({S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden")},
                 {S("--block-after"), S("1")});
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList expected{kHeader, S("1\tgarden tools\t1\t1\t2\t3.1"), S("2\tgarden tools set\t2\t1\t4\t2.6"),
                               S("3\tgarden tools sale\t3\t1\t4\t2.433333")};
    EXPECT_EQ(Lines(run.out), expected);
    // The second Google lookup was refused with the "Sorry..." page; none followed.
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), QStringList{S("garden tools")});
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE-REFUSED"), QStringList{S("garden tools a")});
    EXPECT_EQ(QueriesOf(logPath, "BING"),
              WithLetters(S("garden tools"))
                  + QStringList({S("tools garden"), S("garden tools set"), S("garden tools sale")}));
    EXPECT_TRUE(Lines(run.err).contains(S("Google refused a lookup; its lookups end for this run")))
        << run.err.toStdString();
}

TEST_F(CliHarvest, FailedLookupsAreStatusTextsAndTheRunStillSucceeds)
{
    StartService({S("garden tools"), S("tools garden")});
    // Bing at a port where nothing listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString deadHost = S("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("Bing Suggest Host"), deadHost}).exitCode, 0);

    const SCliResult run = home.Run({S("harvest"), S("--country"), S("-"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Lines(run.out), (QStringList{kHeader, S("1\tgarden tools\t1\t\t1\t1.6")}));
    // The summary counts the failure and gives its text.
    const QString summary = Lines(run.err).last();
    EXPECT_TRUE(summary.startsWith(S("Done: 1 found (1 new), 1 keywords, 3 lookups, 1 failed: ")))
        << summary.toStdString();
    EXPECT_GT(summary.size(), S("Done: 1 found (1 new), 1 keywords, 3 lookups, 1 failed: ").size());
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), (QStringList{S("garden tools"), S("tools garden")}));
    EXPECT_TRUE(QueriesOf(logPath, "BING").isEmpty());
    // Without a country the address carries no "&gl=".
    EXPECT_FALSE(ReadFileBytes(logPath).contains("gl="));
}

TEST_F(CliHarvest, StopAtCountEndsTheRunEarly)
{
    QStringList phrases;
    for (char c = 'a'; c <= 'z'; ++c)
        for (int d = 0; d < 10; ++d)
            phrases.append(S("kw %1%2").arg(QLatin1Char(c)).arg(d));
    // Google refuses at once; Bing answers slowly enough for the timer to see the count.
    StartService(phrases, {S("--block-after"), S("0"), S("--delay"), S("30")});
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("--stop-at"), S("101"), S("kw")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const int rows = int(Lines(run.out).size()) - 1;
    EXPECT_GT(rows, 101);
    EXPECT_LT(rows, 260);
    EXPECT_TRUE(Lines(run.err).contains(S("Lookups Stopped"))) << run.err.toStdString();
    EXPECT_LT(QueriesOf(logPath, "BING").size(), 27);
}

TEST_F(CliHarvest, RunEndedByARefusalIsResumedWithExactlyTheLookupsLeft)
{
    const QString pro = S("garden tools \"pro\", 2m");
    StartService({S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden"), pro},
                 {S("--refuse-after"), S("3"), S("--refuse-style"), S("429"), S("--retry-after"), S("1")});
    const SCliResult first = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString kept = QDir(home.DataFolder()).filePath(S("unfinished-run.json"));
    ASSERT_TRUE(QFile::exists(kept));
    QThread::msleep(1100);   // the service takes lookups again

    const SCliResult resumed = home.Run({S("harvest"), S("--resume"), S("garden tools")});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    // Google went on at its refused lookup; Bing had finished and asked nothing more.
    EXPECT_TRUE(Lines(resumed.err).contains(S("Continuing the unfinished run for \"garden tools\" (132 lookups left)")))
        << resumed.err.toStdString();
    const QStringList chain = WithLetters(S("garden tools"))
        + QStringList({S("tools garden"), S("garden tools set"), S("garden tools sale"), pro});
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), chain);
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE-REFUSED"), QStringList{S("garden tools c")});
    EXPECT_EQ(QueriesOf(logPath, "BING"), chain);
    // Together the two runs merged what one undisturbed run merges.
    const QStringList expected{kHeader, S("1\tgarden tools\t1\t1\t2\t3.1"), S("2\tgarden tools set\t1\t1\t6\t3.1"),
                               S("3\tgarden tools sale\t1\t1\t6\t3.1"), S("4\t") + pro + S("\t1\t1\t4\t3.1")};
    EXPECT_EQ(Lines(home.Run({S("show")}).out), expected);
    // A run that ends normally forgets the kept state.
    EXPECT_FALSE(QFile::exists(kept));
    const SCliResult nothing = home.Run({S("harvest"), S("--resume"), S("garden tools")});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.err.contains("no unfinished run")) << nothing.err.toStdString();
}

TEST_F(CliHarvest, CheckAsksEveryFormatOnceAndTellsWhichWork)
{
    StartService({S("test"), S("test drive"), S("test kit")},
                 {S("--google-formats"), S("firefox"), S("--bing-formats"), S("as"), S("--refuse-after"), S("0"),
                  S("--refuse-style"), S("captcha")});
    SCliResult check = home.Run({S("check")});
    const QString port = QString::number(service->Port());
    const QStringList lines = Lines(check.out);
    ASSERT_EQ(lines.size(), 5) << check.out.toStdString();
    // Google refuses everything here, so only Bing works: exit 1.
    EXPECT_EQ(check.exitCode, 1);
    // Each line names the address asked, so the scheme, market and encoding can be seen.
    EXPECT_EQ(lines[0],
              S("Google toolbar http://127.0.0.1:%1/complete/search?output=toolbar&q=test&hl=en&gl=us&ie=utf-8&oe=utf-8: "
                "status 404, format not recognised, 0 suggestions, no refusal")
                  .arg(port));
    EXPECT_TRUE(lines[1].startsWith(S("Google firefox http://127.0.0.1:%1/complete/search?client=firefox").arg(port)));
    // What an answer held: the start of a page that is no answer, an answer's first suggestions.
    EXPECT_TRUE(lines[1].endsWith(S(": status 200, format not recognised, answer \"<html><head><meta "
                                    "http-equiv=\"content-type\" content=\"text/ht...\", refusal detected")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(S("Bing osjson http://127.0.0.1:%1/osjson.aspx?query=test&market=en-US:").arg(port)));
    EXPECT_TRUE(lines[2].endsWith(S(": status 404, format not recognised, 0 suggestions, no refusal")));
    EXPECT_TRUE(
        lines[3].startsWith(S("Bing as http://127.0.0.1:%1/AS/Suggestions?qry=test&mkt=en-US&cvid=").arg(port)));
    EXPECT_TRUE(lines[3].endsWith(
        S(": status 200, format recognised, 3 suggestions (\"test\", \"test drive\", \"test kit\"), no refusal")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(S("Bing qsml ")));

    // With Google answering again (a fresh service), each service has a working format: exit 0.
    StartService({S("test"), S("test drive")}, {S("--google-formats"), S("firefox"), S("--bing-formats"), S("osjson")});
    check = home.Run({S("check"), S("test d")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(
        Lines(check.out)[1].endsWith(S("status 200, format recognised, 1 suggestion (\"test drive\"), no refusal")));
    // A seed with a space goes out encoded.
    EXPECT_TRUE(Lines(check.out)[1].contains(S("&q=test%20d&"))) << check.out.toStdString();
}

// A server that answers "200" and then drips its body a byte at a time: check gives up at the
// "HTTP Timeout" and says "timed out", never "status 200"; a timeout below a second is the default.
TEST(Cli, CheckObeysTheTimeoutAgainstADrippingServer)
{
    CCliHome home;
    CLoopbackHttpServer dripping([](const CLoopbackHttpServer::SRequest&) {
        CLoopbackHttpServer::CReply reply;
        return reply.Send("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<").Drip(" ", 200, 150);
    });
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("Google Suggest Host"),
                        S("127.0.0.1:%1").arg(dripping.Port())}).exitCode, 0);
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("HTTP Timeout"), S("1")}).exitCode, 0);
    const SCliResult check = home.Run({S("check"), S("--sources"), S("google")}, 20000);
    EXPECT_EQ(check.exitCode, 1) << check.err.toStdString();
    const QStringList lines = Lines(check.out);
    ASSERT_FALSE(lines.isEmpty()) << check.err.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(S(": timed out ("))) << line.toStdString();
        EXPECT_FALSE(line.contains(S("status 200"))) << line.toStdString();
    }
}

TEST(Cli, BadUsageExitsWithTwo)
{
    CCliHome home;
    const QList<QStringList> cases{
        {},
        {S("frobnicate")},
        {S("harvest")},
        {S("harvest"), S("   ")},
        {S("harvest"), S("--country"), S("XX"), S("shoes")},
        {S("harvest"), S("--language"), S("en"), S("shoes")},
        {S("harvest"), S("--stop-at"), S("many"), S("shoes")},
        {S("harvest"), S("--stop-at")},
        {S("harvest"), S("--stop-at"), S("-5"), S("shoes")},
        {S("harvest"), S("--stop-at"), S("50"), S("shoes")},
        {S("harvest"), S("--stop-at"), S("2500"), S("shoes")},
        {S("harvest"), S("--letters"), S(""), S("shoes")},
        {S("harvest"), S("--expand"), S(" "), S("shoes")},
        {S("harvest"), S("--color"), S("shoes")},
        {S("show"), S("extra")},
        {S("export"), S("pdf"), S("x.pdf")},
        {S("export"), S("txt")},
        {S("config"), S("Settings")},
        {S("config"), S("/Settings"), S("Run Count")},
        {S("config"), S("Settings"), S("Run Count/"), S("3")},
        {S("check"), S("a"), S("b")},
        {S("harvest"), S("--resume")},
        {S("harvest"), S("--resume"), S("--country"), S("UK"), S("shoes")},
        {S("harvest"), S("--resume"), S("--expand"), S("questions"), S("shoes")},
    };
    for (const QStringList& args : cases) {
        const SCliResult r = home.Run(args, 10000);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(Cli, ConfigWritesIntegersAndTexts)
{
    CCliHome home;
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Max Simul Http Connections"), S("-7")}).exitCode, 0);
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Google Suggest Host"), S("127.0.0.1:8080")}).exitCode, 0);
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Max Simul Http Connections")}).out, QByteArray("-7\n"));
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Google Suggest Host")}).out, QByteArray("127.0.0.1:8080\n"));
    // A section of free names (a host's) has no defaults: an entry never set prints nothing.
    const SCliResult missing = home.Run({S("config"), S("example.test"), S("No Such Entry")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    // A known entry never set prints the default the program reads.
    const SCliResult timeout = home.Run({S("config"), S("Settings"), S("HTTP Timeout")});
    EXPECT_EQ(timeout.exitCode, 0) << timeout.err.toStdString();
    EXPECT_EQ(timeout.out, QByteArray("180\n"));
    EXPECT_EQ(home.Run({S("config"), S("Analyse"), S("Font lfFaceName")}).out, QByteArray("Arial\n"));
    // A misspelt entry of a known section is refused, naming the entry meant, unless forced.
    const SCliResult typo = home.Run({S("config"), S("Settings"), S("Gogle Suggest Host"), S("x")});
    EXPECT_EQ(typo.exitCode, 2);
    EXPECT_TRUE(typo.err.contains("\"Google Suggest Host\"")) << typo.err.toStdString();
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Gogle Suggest Host")}).exitCode, 2);
    EXPECT_EQ(home.Run({S("config"), S("--force"), S("Settings"), S("Gogle Suggest Host"), S("x")}).exitCode, 0);
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("AKA-Google"), S("G")}).exitCode, 0);
    // An empty table exports nothing and says so.
    const SCliResult empty = home.Run({S("export"), S("txt"), home.Path(S("none.txt"))});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(QFile::exists(home.Path(S("none.txt"))));
}

TEST_F(CliHarvest, LanguageLettersAndDigitsFollowEachPhrase)
{
    // Google refuses at once; Bing walks the German letters, then the digits.
    StartService({S("kaffee"), S("kaffeemaschine"), S("kaffee ähnlich"), S("kaffee 2 go")},
                 {S("--block-after"), S("0")});
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("--letters"), S("language,digits"),
                                     S("--language"), S("de:German"), S("kaffee")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList expected{S("kaffee")};
    for (const char* letter :
         {"a", "ä", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "ö", "p", "q", "r",
          "s", "ß", "t", "u", "ü", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        expected.append(S("kaffee ") + S(letter));
    EXPECT_EQ(QueriesOf(logPath, "BING"), expected);
    // Found again by "ä" and by "2".
    EXPECT_TRUE(Lines(run.out).contains(S("2\tkaffee ähnlich\t\t1\t2\t1.5"))) << run.out.toStdString();
    EXPECT_TRUE(Lines(run.out).contains(S("3\tkaffee 2 go\t\t1\t2\t1.5"))) << run.out.toStdString();

    EXPECT_EQ(home.Run({S("harvest"), S("--letters"), S("latin"), S("kaffee")}).exitCode, 2);
}

TEST_F(CliHarvest, ModifierLookupsAndTheirColumnThroughSaveShowAndExport)
{
    StartService({S("kaffeemaschine"), S("kaffeemaschine test"), S("kaffeemaschine für büro"),
                  S("wie kaffeemaschine entkalken"), S("wo kaffeemaschine kaufen")},
                 {S("--block-after"), S("0")});
    const SCliResult run
        = home.Run({S("harvest"), S("--no-wait"), S("--expand"), S("questions,prepositions"), S("--letters"),
                    S("language"), S("--language"), S("de:German"), S("kaffeemaschine")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The phrase, its German letters, then the questions before the seed and the prepositions after it.
    const QStringList queries = QueriesOf(logPath, "BING");
    ASSERT_EQ(queries.size(), 1 + 30 + 11 + 5);
    EXPECT_EQ(queries[2], S("kaffeemaschine ä"));
    EXPECT_EQ(queries.mid(31, 3),
              (QStringList{S("wie kaffeemaschine"), S("was kaffeemaschine"), S("warum kaffeemaschine")}));
    EXPECT_EQ(queries.mid(42),
              (QStringList{S("kaffeemaschine für"), S("kaffeemaschine mit"), S("kaffeemaschine ohne"),
                           S("kaffeemaschine zu"), S("kaffeemaschine in der nähe")}));

    // Each row with the modifier that found it first; "für büro" the letter "f" found before "für".
    const QStringList expected{kHeader + S("\tModifier"),
                               S("1\tkaffeemaschine\t\t1\t1\t1.5\t"),
                               S("2\tkaffeemaschine test\t\t1\t2\t1.5\t"),
                               S("3\tkaffeemaschine für büro\t\t1\t3\t1.5\t"),
                               S("4\twie kaffeemaschine entkalken\t\t1\t1\t1.5\twie"),
                               S("5\two kaffeemaschine kaufen\t\t1\t1\t1.5\two")};
    EXPECT_EQ(Lines(run.out), expected);

    // The list file keeps the column: show and export read it back.
    EXPECT_EQ(Lines(home.Run({S("show")}).out), expected);
    EXPECT_EQ(Lines(home.Run({S("show"), S("--filter"), S("kaufen")}).out),
              (QStringList{expected[0], S("1") + expected[5].mid(1)}));
    const QByteArray json = home.Run({S("show"), S("--format"), S("json"), S("--filter"), S("entkalken")}).out;
    EXPECT_TRUE(json.contains("\"Modifier\": \"wie\"")) << json.toStdString();
    ASSERT_EQ(home.Run({S("export"), S("csv"), home.Path(S("k.csv")), S("--filter"), S("-test")}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(home.Path(S("k.csv"))),
              UnicodeTextFileBytes(
                  S("Keyword,Google #,Bing #,Modifier\r\nkaffeemaschine,-,x,\r\nkaffeemaschine für büro,-,x,\r\n"
                    "wie kaffeemaschine entkalken,-,x,wie\r\nwo kaffeemaschine kaufen,-,x,wo\r\n")));

    EXPECT_EQ(home.Run({S("harvest"), S("--expand"), S("answers"), S("kaffee")}).exitCode, 2);
}
