// quenbrook-cli harvest --seeds: a list of seeds against the offline service.
#include "tests/e2e/CliFixture.h"
#include "tests/support/SpinUntil.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// Twenty seeds, written as a user would, and five lines that repeat one of them.
const QStringList kSeeds{S("apple"),  S("banana"), S("Cherry"), S("damson"), S("elder"),  S("fig"),    S("grape"),
                         S("guava"),  S("kiwi"),   S("lemon"),  S("lime"),   S("mango"),  S("melon"),  S("nectar"),
                         S("olive"),  S("papaya"), S("peach"),  S("pear"),   S("plum"),   S("quince")};

// Each test starts with a running service, a corpus of two keywords per seed and a seed file of
// twenty seeds and five repeats. An ASSERT that fails in SetUp keeps the test body from running,
// so the tests can use the service and seedsPath without checking them again.
class CliSeedList : public CliHarvest {
protected:
    void SetUp() override
    {
        // Two keywords per seed, such as "cherry" and "cherry juice", so the whole list comes to
        // 40 rows. They are lower case even where the seed is not, which lets a test tell a
        // keyword from the seed's own spelling.
        QStringList corpus;
        for (const QString& seed : kSeeds)
            corpus += {seed.toLower(), seed.toLower() + S(" juice")};
        // DuckDuckGo refuses for a second after its 40th answer, which falls in the second seed.
        StartService(corpus, {S("--delay"), S("10"), S("--refuse-source"), S("duckduckgo"), S("--refuse-after"),
                              S("40"), S("--refuse-style"), S("429"), S("--retry-after"), S("1")});
        // The address needs the port, which is known only once the service runs, so this has to
        // follow StartService.
        ASSERT_EQ(home.Run({S("config"), S("Settings"), S("DuckDuckGo Suggest Host"),
                            S("http://127.0.0.1:%1").arg(service->Port())})
                      .exitCode,
                  0);
        QString lines = S("# fruit to research\n\n");
        for (qsizetype i = 0; i < kSeeds.size(); ++i) {
            lines += kSeeds[i] + QLatin1Char('\n');
            // The repeats come after the first spelling and differ from it in case or in blanks:
            // "APPLE" and "  banana " here, three more after "lemon". The first spelling must win:
            // "Cherry" keeps its capital in the plan and the later "cherry" is dropped.
            if (i == 2)
                lines += S("APPLE\n  banana \n");
            if (i == 9)
                lines += S("cherry\nFig\nKiwi  \n");
        }
        seedsPath = home.Path(S("seeds.txt"));
        ASSERT_TRUE(WriteUtf8File(seedsPath, lines));
    }

    QString seedsPath;
};
}

// The user's tour: plan, harvest, Ctrl-C in the middle, resume; every seed's rows,
// one history run per seed, and the per-seed summary at the end.
TEST_F(CliSeedList, HarvestedStoppedAndResumedAsOneList)
{
    // Without Google no phrase grows, and a one-word seed has no words to turn round. So each
    // source asks the seed and its 26 letters: 27 lookups, 54 for both sources, 1080 for twenty
    // seeds.
    const QStringList sources{S("--sources"), S("bing,duckduckgo")};
    const SCliResult plan = home.Run(QStringList{S("harvest")} + sources + QStringList{S("--dry-run"), S("--seeds"), seedsPath});
    ASSERT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QStringList planned = Lines(plan.out);
    // One line per seed in list order, then the line of totals.
    ASSERT_EQ(planned.size(), 21);
    EXPECT_EQ(planned.mid(0, 20), kSeeds);
    EXPECT_TRUE(planned[20].startsWith(S("20 seeds, 5 duplicates dropped, 1080 lookups planned, about ")))
        << planned[20].toStdString();
    EXPECT_TRUE(ReadFileBytes(logPath).isEmpty());   // a plan asks nothing

    const QString summaryPath = home.Path(S("summary.json"));
    const std::unique_ptr<QProcess> cli
        = home.Start(QStringList{S("harvest")} + sources + QStringList{S("--summary"), summaryPath, S("--seeds"), seedsPath});
    // Waiting for a query in the log, not for a fixed time, puts the stop inside a known seed:
    // "guava" is the eighth, index 7 in kSeeds.
    ASSERT_TRUE(SpinUntil([&] { return QueriesOf(logPath, "BING").contains(S("guava b")); }));
    ASSERT_EQ(::kill(pid_t(cli->processId()), SIGINT), 0);
    ASSERT_TRUE(cli->waitForFinished(30000));
    const QString stoppedErr = QString::fromUtf8(cli->readAllStandardError());
    // The shell's convention for a program ended by a signal: 128 + 2 = 130 for SIGINT.
    EXPECT_EQ(cli->exitCode(), 128 + SIGINT) << stoppedErr.toStdString();
    EXPECT_TRUE(stoppedErr.contains(S("20 seeds; 5 duplicates dropped"))) << stoppedErr.toStdString();
    EXPECT_TRUE(stoppedErr.contains(S(" lookups, seed 1 of 20"))) << stoppedErr.toStdString();
    EXPECT_TRUE(stoppedErr.contains(S("Stopped: 8 of 20 seeds"))) << stoppedErr.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(home.DataFolder()).filePath(S("unfinished-run.json"))));
    QThread::msleep(1100);   // DuckDuckGo takes lookups again

    // --sources is left out because a resumed run goes on with the sources it was started with;
    // the chains below show that both were asked. The summary goes to the same path again and now
    // has to cover all twenty seeds.
    const SCliResult resumed = home.Run({S("harvest"), S("--resume"), S("--summary"), summaryPath, S("--seeds"), seedsPath});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("Continuing the unfinished list run at seed 8 of 20, \"guava\""))
        << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("\nDone: 20 seeds, ")) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains(" lookups, 0 failed, ")) << resumed.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(home.DataFolder()).filePath(S("unfinished-run.json"))));

    // Each lookup of the list was asked once over both runs, the refused one again after its pause.
    QStringList chain;
    for (const QString& seed : kSeeds)
        chain += WithLetters(seed);
    // Comparing the whole chain checks order as well as content: a lookup lost at the stop, or
    // asked again after the resume, would break it. Refused lookups are logged under a tag of
    // their own, so a refused query stands in the DUCKDUCKGO chain once, for its answer.
    EXPECT_EQ(QueriesOf(logPath, "BING"), chain);
    EXPECT_EQ(QueriesOf(logPath, "DUCKDUCKGO"), chain);
    const QStringList refused = QueriesOf(logPath, "DUCKDUCKGO-REFUSED");
    ASSERT_FALSE(refused.isEmpty());
    // "apple" takes 27 of the 40 answers, so the 40th is the 13th of "banana" and the refusal
    // falls there.
    EXPECT_TRUE(refused.first().startsWith(S("banana"))) << refused.first().toStdString();

    // Every row carries the seed that found it.
    CGenericTableData table;
    CStandardErrorSink sink;
    ASSERT_TRUE(LoadTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));
    ASSERT_EQ(table.GetRowCount(), 40);
    for (const QString& seed : kSeeds) {
        for (const QString& keyword : {seed.toLower(), seed.toLower() + S(" juice")}) {
            const int row = table.FindRow(S("Keyword"), CVariant::Text(keyword));
            ASSERT_GE(row, 0) << keyword.toStdString();
            // The Seed column keeps the spelling of the list: the row "cherry" holds "Cherry".
            EXPECT_EQ(table.GetText(row, S("Seed")), seed) << keyword.toStdString();
        }
    }

    // One run per seed in the history; the stopped one went on in its own record.
    const SCliResult history = home.Run({S("history")});
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    QStringList historySeeds;
    // mid(1) skips the heading line. The history lists the newest run first, so prepending brings
    // the seeds back into list order.
    for (const QString& line : Lines(history.out).mid(1)) {
        const QStringList f = line.split(u'\t');
        ASSERT_GE(f.size(), 11);
        historySeeds.prepend(f[1]);
        EXPECT_EQ(f[10], S("done")) << line.toStdString();
    }
    // Equality also rules out a second record for "guava": that would make 21 entries.
    EXPECT_EQ(historySeeds, kSeeds);

    // The summary file covers the whole list, both runs of it.
    const QJsonArray summary = QJsonDocument::fromJson(ReadFileBytes(summaryPath)).array();
    ASSERT_EQ(summary.size(), 20);
    int refusals = 0;
    for (qsizetype i = 0; i < summary.size(); ++i) {
        const QJsonObject s = summary[i].toObject();
        EXPECT_EQ(s[S("seed")].toString(), kSeeds[i]);
        // The stopped seed's two parts may each count a row they both found.
        if (i == 7)
            EXPECT_GE(s[S("keywords")].toInt(), 2);
        else
            EXPECT_EQ(s[S("keywords")].toInt(), 2) << kSeeds[i].toStdString();
        // Unlike the keyword count, this one is exact for the stopped seed too: a row stored
        // before the stop is not new when the resumed part finds it again.
        EXPECT_EQ(s[S("new")].toInt(), 2) << kSeeds[i].toStdString();
        EXPECT_EQ(s[S("lookups")].toInt(), 54) << kSeeds[i].toStdString();
        EXPECT_EQ(s[S("failed")].toInt(), 0);
        EXPECT_EQ(s[S("status")].toString(), S("done"));
        EXPECT_GE(s[S("timeMs")].toDouble(), 0);
        refusals += s[S("refused")].toInt();
    }
    // The entry for "banana" and the sum over the list both equal the refusals in the log, so the
    // other nineteen seeds have none.
    EXPECT_EQ(summary[1].toObject()[S("refused")].toInt(), refused.size());
    EXPECT_EQ(refusals, refused.size());
    // "apple" was finished before the stop, so its line here shows that the resumed run reports
    // the first run's counts too.
    EXPECT_TRUE(resumed.err.contains("\napple: 2 keywords (2 new), 54 lookups, 0 failed, 0 refused, "))
        << resumed.err.toStdString();
}

// Bad lists and option mistakes are usage errors that ask nothing and write nothing.
TEST_F(CliSeedList, BadInputIsAUsageErrorThatAsksNothing)
{
    // Writes one bad list and returns its path, for use inside the table below. It checks with
    // EXPECT because a failing ASSERT returns without a value, which a lambda that returns a path
    // cannot do. The file is closed when f goes out of scope, before a run reads it.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(home.Path(S(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return home.Path(S(name));
    };
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{S("--seeds"), write("empty.txt", "# nothing\n\n")}, "The seed list holds no seeds"},
        {{S("--seeds"), write("same.txt", "fig\nFIG\n")}, "The seed list holds only \"fig\", 2 times"},
        {{S("--seeds"), home.Path(S("missing.txt"))}, "cannot be read"},
        {{S("--seeds"), write("long.txt", "fig\n" + QByteArray(1024 * 1024, 'f'))}, "Line 2 of the seed list is longer"},
        {{S("--seeds"), write("ctl.csv", "seed\nfig\x07\n")}, "Line 2 of the seed list holds a control character"},
        {{S("--summary"), home.Path(S("s.txt")), S("--seeds"), seedsPath}, "--summary writes a .csv or a .json file"},
        {{S("--seeds"), seedsPath, S("fig")}, "give either a seed or --seeds FILE"},
        {{S("--dry-run"), S("fig")}, "--dry-run goes with --seeds FILE"},
        {{S("--resume"), S("--dry-run"), S("--seeds"), seedsPath}, "does not go with --resume"},
    };
    for (const auto& c : cases) {
        const SCliResult run = home.Run(QStringList{S("harvest")} + c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // One check after the loop is enough: the runs share one log and one data folder, so a trace
    // left by any of them would still show here.
    EXPECT_TRUE(ReadFileBytes(logPath).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(home.DataFolder()).filePath(kResultsFileName)));
    const SCliResult noList = home.Run({S("harvest"), S("--resume"), S("--seeds"), seedsPath});
    // The arguments are valid and only the unfinished run is absent, so the status is 1, not the 2
    // of a usage error.
    EXPECT_EQ(noList.exitCode, 1);
    EXPECT_TRUE(noList.err.contains("there is no unfinished run for this seed list")) << noList.err.toStdString();
}

// "--seeds -" reads a pipe to its end: through the writer's pauses, and past the
// pieces a pipe hands over at a time.
TEST_F(CliSeedList, StandardInputIsReadToItsEnd)
{
    const std::unique_ptr<QProcess> cli = home.Start({S("harvest"), S("--dry-run"), S("--seeds"), S("-")}, true);
    ASSERT_TRUE(cli->waitForStarted());
    cli->write("red shoes\n");
    ASSERT_TRUE(cli->waitForBytesWritten(5000));
    QThread::msleep(300);
    QByteArray rest = "garden tools\ncoffee maker\n";
    constexpr int kMany = 50000;
    for (int i = 0; i < kMany; ++i)
        rest += "seed number " + QByteArray::number(i) + '\n';
    cli->write(rest);
    cli->closeWriteChannel();
    ASSERT_TRUE(cli->waitForFinished(60000));
    const QString err = QString::fromUtf8(cli->readAllStandardError());
    ASSERT_EQ(cli->exitCode(), 0) << err.toStdString();
    const QStringList planned = Lines(cli->readAllStandardOutput());
    ASSERT_EQ(planned.size(), kMany + 4);
    EXPECT_EQ(planned.mid(0, 3), (QStringList{S("red shoes"), S("garden tools"), S("coffee maker")}));
    EXPECT_EQ(planned[kMany + 2], S("seed number %1").arg(kMany - 1));
    EXPECT_TRUE(planned.last().startsWith(S("%1 seeds, 0 duplicates dropped").arg(kMany + 3))) << planned.last().toStdString();
}
