#include "tests/e2e/CliFixture.h"

#include "data/DataFolderLock.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsFile.h"
#include "text/VendorTexts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSysInfo>

namespace {
// A results file of about 14 KB: small enough to have been written in one buffer.
QByteArray WriteOldResults(const QString& path)
{
    CGenericTableData table;
    for (int r = 0; r < 160; ++r)
        table.SetValue(r, S("Keyword"), CVariant::Text(S("old keyword number %1").arg(r)));
    CStandardErrorSink sink;
    EXPECT_TRUE(SaveTableFile(path, table, &sink));
    return ReadFileBytes(path);
}
}

// Out of room while saving (a full disk, here a file size limit of 4 KB): the
// files keep their bytes, the reason and the path are printed, the exit status says so.
TEST_F(CliHarvest, AFullDiskKeepsTheOldFilesAndFailsTheRun)
{
    StartService({S("garden tools"), S("garden tools set")}, {S("--block-after"), S("0")});
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString results = QDir(home.DataFolder()).filePath(kResultsFileName);
    const QByteArray oldResults = WriteOldResults(results);
    ASSERT_GT(oldResults.size(), 8192);

    const SCliResult run = home.RunWithFileSizeLimit(4, {S("harvest"), S("--no-wait"), S("garden tools")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(S("Could not write %1: File too large").arg(results).toUtf8()))
        << run.err.toStdString();
    EXPECT_EQ(ReadFileBytes(results), oldResults);
    // Google's refusal left the run unfinished: it is kept beside the old results, and no temporary file stays.
    EXPECT_EQ(QDir(home.DataFolder()).entryList(QDir::Files),
              (QStringList{kResultsFileName, S("unfinished-run.json")}));

    // The settings file: a larger one, written by config.
    const QString settings = home.Path(S("config/%1/Quenbrook.conf").arg(VendorName()));
    QSettings::SettingsMap map;
    for (int i = 0; i < 300; ++i)
        map.insert(S("Base keywords/%1").arg(i), S("keyword history entry %1").arg(i));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteSettingsFile(buffer, map));
    ASSERT_TRUE(WriteUtf8File(settings, QString::fromUtf8(buffer.data())));
    const QByteArray oldSettings = ReadFileBytes(settings);
    ASSERT_GT(oldSettings.size(), 8192);

    const SCliResult config = home.RunWithFileSizeLimit(4, {S("config"), S("Settings"), S("Run Count"), S("7")});
    EXPECT_EQ(config.exitCode, 1);
    EXPECT_TRUE(config.err.contains(S("Could not write %1: File too large").arg(settings).toUtf8()))
        << config.err.toStdString();
    EXPECT_EQ(ReadFileBytes(settings), oldSettings);
    EXPECT_EQ(home.Run({S("config"), S("Settings"), S("Run Count")}).out, QByteArray("0\n"));   // still the default
}

// One harvest writer per data folder: a second one is refused, naming the holder;
// reading goes on; the lock of a process that has ended is taken over.
TEST_F(CliHarvest, ASecondHarvestIsRefusedWhileTheDataFolderIsHeld)
{
    StartService({S("garden tools"), S("garden tools set")}, {S("--block-after"), S("0")});
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString folder = home.DataFolder() + u'/';
    {
        CDataFolderLock held(folder);
        ASSERT_TRUE(held.TryLock());
        const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(S("(process %1)").arg(QCoreApplication::applicationPid()).toUtf8()))
            << run.err.toStdString();
        EXPECT_TRUE(QueriesOf(logPath, "BING").isEmpty());
        EXPECT_FALSE(QFile::exists(folder + kResultsFileName));
        EXPECT_EQ(home.Run({S("show")}).exitCode, 0);
    }

    // A lock left behind by a process that has ended.
    QProcess ended;
    ended.start(S("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_TRUE(WriteUtf8File(folder + S("quenbrook.lock"),
                              S("%1\nquenbrook\n%2\n").arg(endedPid).arg(QSysInfo::machineHostName())));
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder + kResultsFileName));
}

TEST_F(CliHarvest, ADataFolderThatCannotBeMadeFailsTheRunWithItsReason)
{
    ASSERT_TRUE(WriteUtf8File(home.Path(S("data")), S("a file where the folder would be")));
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("garden tools")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(S("cannot create the folder %1: Not a directory").arg(home.DataFolder()).toUtf8()))
        << run.err.toStdString();
}
