// How a harvest ends when it is not let finish, and what reaches the terminal.
#include "tests/e2e/CliFixture.h"
#include "tests/support/SpinUntil.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <sys/stat.h>

namespace {
class CliStopSignal : public CliHarvest, public ::testing::WithParamInterface<int> {};
}

// A `timeout`, a service stop or a closed terminal ends the run as Ctrl-C does:
// the rows are saved, the run is kept, the lock goes, and the exit says it was stopped.
TEST_P(CliStopSignal, SavesTheRowsKeepsTheRunAndReleasesTheLock)
{
    const int signal = GetParam();
    QStringList phrases{S("garden tools")};
    for (char c = 'a'; c <= 'z'; ++c)
        phrases.append(S("garden tools ") + QLatin1Char(c) + S("x"));
    StartService(phrases, {S("--delay"), S("150")});
    const std::unique_ptr<QProcess> cli = home.Start({S("harvest"), S("garden tools")});
    ASSERT_TRUE(SpinUntil([&] { return QueriesOf(logPath, "GOOGLE").size() >= 2; }));
    ASSERT_EQ(::kill(pid_t(cli->processId()), signal), 0);
    ASSERT_TRUE(cli->waitForFinished(30000));
    const QByteArray err = cli->readAllStandardError();
    EXPECT_EQ(cli->exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(cli->exitCode(), 128 + signal) << err.toStdString();
    // The rows found so far are printed and saved.
    const QStringList out = Lines(cli->readAllStandardOutput());
    ASSERT_GE(out.size(), 2) << err.toStdString();
    EXPECT_TRUE(out[1].startsWith(S("1\tgarden tools"))) << out[1].toStdString();
    const QDir data(home.DataFolder());
    EXPECT_TRUE(data.exists(S("kwsuggestions.bin")));
    EXPECT_TRUE(data.exists(S("unfinished-run.json")));
    EXPECT_FALSE(data.exists(S("quenbrook.lock")));
    if (signal != SIGTERM)
        return;   // going on after the stop is the same for each signal
    const SCliResult resumed = home.Run({S("harvest"), S("--resume"), S("garden tools")});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_FALSE(data.exists(S("unfinished-run.json")));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST_F(CliHarvest, ADamagedRunFileIsKeptAsideAndTheRunStartsAfresh)
{
    StartService({S("garden tools"), S("garden tools set")});
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString kept = QDir(home.DataFolder()).filePath(S("unfinished-run.json"));
    // The file that crashed the resume: a chain in its modifier lookups and no base phrase.
    const QByteArray crafted = "{\"seed\":\"garden tools\",\"language\":\"en:English\",\"country\":\"US\","
                               "\"basePhrases\":[],\"letterCount\":26,\"modifierCount\":5,"
                               "\"google\":{\"phrase\":0,\"letter\":0,\"modifier\":2},"
                               "\"bing\":{\"phrase\":0,\"letter\":0,\"modifier\":2}}";
    ASSERT_TRUE(WriteUtf8File(kept, QString::fromUtf8(crafted)));
    const SCliResult run = home.Run({S("harvest"), S("--resume"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("The file of unfinished runs was damaged (the base phrases are missing); it is kept "
                                 "as \""))
        << run.err.toStdString();
    EXPECT_EQ(Lines(run.out).size(), 3);
    const QStringList aside = QDir(home.DataFolder()).entryList({S("unfinished-run.damaged-*.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFileBytes(QDir(home.DataFolder()).filePath(aside[0])), crafted);
}

// The run could not be kept (a folder in the file's place): said once, and the exit says so.
TEST_F(CliHarvest, AnUnfinishedRunThatCannotBeKeptIsSaidOnceAndFailsTheRun)
{
    StartService({S("garden tools"), S("garden tools set"), S("tools garden")}, {S("--block-after"), S("0")});
    ASSERT_TRUE(QDir().mkpath(QDir(home.DataFolder()).filePath(S("unfinished-run.json"))));
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count("The unfinished run could not be kept in the data folder: Could not write "), 1)
        << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(home.DataFolder()).filePath(kResultsFileName)));
}

// A FIFO or a device as export target is written in place: a rename over it would
// have put a regular file in its place (as root even over /dev/full).
TEST(CliExport, SpecialFilesAreWrittenInPlaceNeverReplaced)
{
    CCliHome home;
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    CGenericTableData table;
    table.SetValue(table.AddRow(), S("Keyword"), CVariant::Text(S("red shoes")));
    CStandardErrorSink sink;
    ASSERT_TRUE(SaveTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));

    const QString fifo = home.Path(S("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    const SCliResult toFifo = home.Run({S("export"), S("txt"), fifo});
    reader.join();
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(received.constData()), received.size() / 2),
              S("\uFEFFred shoes\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    // Only once a FIFO is known to stay one are the system's devices tried: as root a
    // replace would put a regular file in place of /dev/null for the whole machine.
    ASSERT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(QDir(home.Path(QString())).entryList({S("pipe*")}, QDir::AllEntries | QDir::System).size(), 1);

    const SCliResult toNull = home.Run({S("export"), S("csv-all"), S("/dev/null")});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err.toStdString();
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // A full device is a failure said aloud, and stays the device.
    const SCliResult toFull = home.Run({S("export"), S("txt"), S("/dev/full")});
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_TRUE(toFull.err.contains("No space left on device")) << toFull.err.toStdString();
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(CliFilter, AnExpressionTooComplexIsAUsageErrorNotAnEmptyResult)
{
    CCliHome home;
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    CGenericTableData table;
    for (int r = 0; r < 50; ++r)
        table.SetValue(table.AddRow(), S("Keyword"), CVariant::Text(QString(30, u'a') + u'!'));
    CStandardErrorSink sink;
    ASSERT_TRUE(SaveTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));
    for (const QStringList& args : {QStringList{S("show"), S("--filter"), S("/(a+)+$/")},
                                    QStringList{S("export"), S("--filter=/(a|a)*$/"), S("txt"), home.Path(S("x.txt"))}}) {
        const SCliResult r = home.Run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("expression too complex")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(home.Path(S("x.txt"))));
}
