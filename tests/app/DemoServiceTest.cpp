#include "app/DemoService.h"
#include "app/WindowBrowserLauncher.h"
#include "data/DataFolderLock.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/SpinUntil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A table of rows named by keyword, each with a Google position and, when given, a Modifier.
void AddRow(CGenericTableData& table, const QString& keyword, int google, const QString& modifier = QString())
{
    const int row = table.GetRowCount();
    table.SetValue(row, S("Keyword"), CVariant::Text(keyword));
    table.SetValue(row, S("Google"), CVariant::UI1(std::uint8_t(google)));
    if (!modifier.isEmpty())
        table.SetValue(row, S("Modifier"), CVariant::Text(modifier));
}

QStringList KeywordsOf(const CGenericTableData& table)
{
    QStringList keywords;
    for (int row = 0; row < table.GetRowCount(); ++row)
        keywords.append(table.GetText(row, S("Keyword")));
    return keywords;
}

// The user's results before the demo: "garden tools" at Google 1 and "red shoes".
void SaveUsersResults()
{
    CGenericTableData mine;
    AddRow(mine, S("garden tools"), 1);
    AddRow(mine, S("red shoes"), 2);
    ASSERT_TRUE(SaveTableToDataFolder(kResultsFileName, mine, nullptr));
}

// The demo's rows, saved where its window saves them.
void SaveDemoResults()
{
    CGenericTableData demo;
    AddRow(demo, S("Garden Tools"), 3);
    AddRow(demo, S("how garden tools work"), 4, S("how"));
    AddRow(demo, S("garden tools vs coffee maker"), 5);
    ASSERT_TRUE(SaveTableToDataFolder(kResultsFileName, demo, nullptr));
}

// The process whose parent is parent and whose name begins with name; 0 when there is none.
pid_t ChildNamed(qint64 parent, const QByteArray& name)
{
    for (const QString& entry : QDir(S("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(S("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (open >= 0 && close > open && rest.size() > 1 && rest[1].toLongLong() == parent
            && line.mid(open + 1, close - open - 1).startsWith(name.left(15)))
            return pid;
    }
    return 0;
}

// Gone, or a zombie that nobody has reaped yet.
bool ProcessGone(pid_t pid)
{
    QFile stat(S("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

QStringList DemoFolders(const QString& temp)
{
    return QDir(temp).entryList({S("quenbrook-demo-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}
}

TEST(DemoService, PointsEverySourceAtItsServiceTicksSixAndGivesTheUserBackHisEnvironment)
{
    const QByteArray userData = qgetenv("XDG_DATA_HOME");
    const QByteArray userConfig = qgetenv("XDG_CONFIG_HOME");
    {
        CDemoService demo(SuggestdPath());
        QString problem;
        ASSERT_TRUE(demo.Start(&problem)) << problem.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")).startsWith(demo.Home()));
        EXPECT_EQ(ReadSetting(Settings::kSources), S("Google,Bing,YouTube,Amazon,Brave,Yahoo"));
        for (const EHarvestService service : kAllServices)
            EXPECT_EQ(ReadSetting(SuggestHostSetting(service)), S("http://127.0.0.1:%1").arg(demo.Port()))
                << ServiceName(service).toStdString();
        {
            const CUserEnvironment user;
            EXPECT_EQ(qgetenv("XDG_DATA_HOME"), userData);
            EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), userConfig);
        }
        EXPECT_NE(qgetenv("XDG_DATA_HOME"), userData);
    }
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), userData);
    EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), userConfig);
}

namespace {
// Stands in for the desktop's opener, which the offscreen platform lacks: starts the program
// "xdg-open" of PATH with the address, in the environment of the moment, as the desktop does.
class CDesktopOpener : public QObject {
    Q_OBJECT
public:
    CDesktopOpener() { QDesktopServices::setUrlHandler(S("http"), this, "Open"); }
    ~CDesktopOpener() override { QDesktopServices::unsetUrlHandler(S("http")); }

public slots:
    void Open(const QUrl& url) { QProcess::startDetached(S("xdg-open"), QStringList{url.toString()}); }
};
}

TEST(DemoService, ABrowserOpenedFromTheDemoGetsTheUsersOwnFolders)
{
    const CDesktopOpener desktop;
    // A desktop opener that writes down the folders it was started with.
    QTemporaryDir bin;
    const QString seen = bin.filePath(S("seen"));
    const QString opener = bin.filePath(S("xdg-open"));
    ASSERT_TRUE(WriteUtf8File(
        opener,
        S("#!/bin/sh\necho \"$XDG_DATA_HOME|$XDG_CONFIG_HOME|$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(seen)));
    QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const QByteArray user = qgetenv("XDG_DATA_HOME") + '|' + qgetenv("XDG_CONFIG_HOME");
    {
        CDemoService demo(SuggestdPath());
        ASSERT_TRUE(demo.Start(nullptr));
        CWindowBrowserLauncher launcher;
        EXPECT_TRUE(launcher.OpenAddress(S("http://example.test/a")));
        ASSERT_TRUE(SpinUntil([&] { return QFile::exists(seen); }, 10000));
    }
    qputenv("PATH", path);
    EXPECT_EQ(ReadFileBytes(seen).trimmed(), user + "|http://example.test/a");
}

TEST(DemoService, TheCloseSaysTheRowsGoAndKeepThemAddsThemToTheUsersOwnResults)
{
    const struct {
        QList<int> choices;   // Keep them, Drop them, Cancel
        bool closes;
        bool kept;
    } cases[] = {{{0}, true, true}, {{1}, true, false}, {{2}, false, false}};
    for (const auto& c : cases) {
        SaveUsersResults();
        const QString userFile = GetDataFolder() + kResultsFileName;
        const QByteArray before = ReadFileBytes(userFile);
        CDemoService demo(SuggestdPath());
        ASSERT_TRUE(demo.Start(nullptr));
        SaveDemoResults();
        CFakePrompts prompts;
        prompts.choices = c.choices;
        EXPECT_EQ(demo.AskAtClose(prompts, nullptr, 3), c.closes);
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_TRUE(prompts.questions[0].startsWith(S("This is the demo: its 3 rows go when it closes.")));
        EXPECT_EQ(prompts.choiceButtons[0], (QStringList{S("Keep them"), S("Drop them"), S("Cancel")}));
        QString message;
        EXPECT_TRUE(demo.KeepRowsIfAsked(&message));
        if (!c.kept) {
            EXPECT_TRUE(message.isEmpty());
            EXPECT_EQ(ReadFileBytes(userFile), before);
            continue;
        }
        EXPECT_EQ(message, S("2 rows of the demo added to your results (1 you had already)."));
        CGenericTableData mine;
        ASSERT_TRUE(LoadTableFile(userFile, mine, nullptr));
        // The user's rows stay as they were; the demo's new ones follow with their cells.
        EXPECT_EQ(KeywordsOf(mine),
                  (QStringList{S("garden tools"), S("red shoes"), S("how garden tools work"),
                               S("garden tools vs coffee maker")}));
        EXPECT_EQ(mine.GetValue(0, S("Google")).AsUI1(), 1);
        EXPECT_EQ(mine.GetText(2, S("Modifier")), S("how"));
        EXPECT_EQ(mine.GetValue(3, S("Google")).AsUI1(), 5);
    }
    // No rows, no question.
    CDemoService empty(SuggestdPath());
    CFakePrompts prompts;
    EXPECT_TRUE(empty.AskAtClose(prompts, nullptr, 0));
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST(DemoService, KeepThemWaitsForTheUsersOwnWindowAndNeverWritesOverADamagedFile)
{
    SaveUsersResults();
    const QString userFolder = GetDataFolder();
    {
        // The user's own window holds the data folder: keeping would be overwritten at its close.
        CDataFolderLock own(userFolder);
        ASSERT_TRUE(own.TryLock());
        CDemoService demo(SuggestdPath());
        ASSERT_TRUE(demo.Start(nullptr));
        CFakePrompts prompts;
        prompts.choices = {0, 1};
        EXPECT_TRUE(demo.AskAtClose(prompts, nullptr, 1));
        EXPECT_EQ(prompts.questions.size(), 2);
        ASSERT_EQ(prompts.stopMessages.size(), 1);
        EXPECT_TRUE(prompts.stopMessages[0].startsWith(S("The demo's rows cannot be kept now: ")))
            << prompts.stopMessages[0].toStdString();
        EXPECT_FALSE(demo.KeepAsked());
    }
    // A results file that cannot be read whole is left as it is, and so are the demo's rows.
    const QString userFile = userFolder + kResultsFileName;
    QByteArray damaged = ReadFileBytes(userFile);
    damaged.chop(5);
    {
        QFile file(userFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    QString home;
    {
        CDemoService demo(SuggestdPath());
        ASSERT_TRUE(demo.Start(nullptr));
        home = demo.Home();
        SaveDemoResults();
        CFakePrompts prompts;
        ASSERT_TRUE(demo.AskAtClose(prompts, nullptr, 3));
        QString message;
        EXPECT_FALSE(demo.KeepRowsIfAsked(&message));
        EXPECT_TRUE(message.contains(S("They stay in %1").arg(home))) << message.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(userFile), damaged);
    EXPECT_TRUE(QFileInfo::exists(home + S("/data")));
    // Without its marker no later start takes it for a killed demo's. (Other tests running beside
    // this one may leave killed demos' folders in the same temporary folder: only this one counts.)
    CDemoService::RemoveLeftFolders(QFileInfo(home).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(home + S("/data")));
    EXPECT_TRUE(QDir(home).removeRecursively());
}

TEST(DemoService, RemovesOnlyTheFoldersOfDemosThatEnded)
{
    QTemporaryDir temp;
    // A marker naming a process that has ended, as a killed demo leaves it.
    QProcess ended;
    ended.start(S("/bin/sleep"), {S("0.1")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray deadMarker
        = QByteArray::number(endedPid) + "\nquenbrook\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    auto makeFolder = [&](const QString& name, const QByteArray* marker) {
        EXPECT_TRUE(QDir(temp.path()).mkpath(name + S("/data/Quenbrook")));
        if (marker) {
            QFile file(temp.filePath(name + S("/demo.lock")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*marker);
        }
    };
    makeFolder(S("quenbrook-demo-Dead01"), &deadMarker);
    makeFolder(S("quenbrook-demo-NoMark"), nullptr);
    makeFolder(S("quenbrook-demo-short"), &deadMarker);
    makeFolder(S("other-demo-Dead02"), &deadMarker);
    makeFolder(S("quenbrook-demo-Alive1"), nullptr);
    QLockFile alive(temp.filePath(S("quenbrook-demo-Alive1/demo.lock")));
    alive.setStaleLockTime(0);
    ASSERT_TRUE(alive.tryLock(0));
    // A link named as a demo's folder, to an ended demo's folder elsewhere: neither is touched.
    QTemporaryDir elsewhere;
    makeFolder(S("../") + QFileInfo(elsewhere.path()).fileName() + S("/target"), &deadMarker);
    ASSERT_TRUE(QFile::link(elsewhere.filePath(S("target")), temp.filePath(S("quenbrook-demo-Linked"))));

    EXPECT_EQ(CDemoService::RemoveLeftFolders(temp.path()), 1);
    EXPECT_EQ(
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).join(u' ').toStdString(),
        "other-demo-Dead02 quenbrook-demo-Alive1 quenbrook-demo-Linked quenbrook-demo-NoMark quenbrook-demo-short");
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(S("target/demo.lock"))));
}

TEST(DemoService, AKilledDemoTakesItsServiceAlongAndTheNextStartRemovesItsFolder)
{
    QTemporaryDir temp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(S("TMPDIR"), temp.path());
    environment.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
    QProcess demo;
    demo.setProcessEnvironment(environment);
    demo.setProgram(S(QB_QUENBROOK_PATH));
    demo.setArguments({S("--demo")});
    demo.start();
    ASSERT_TRUE(demo.waitForStarted());
    // Up: the window holds the demo's data folder once the service has told its port.
    pid_t service = 0;
    ASSERT_TRUE(SpinUntil([&] {
        service = ChildNamed(demo.processId(), "quenbrook-suggestd");
        const QStringList folders = DemoFolders(temp.path());
        return service != 0 && folders.size() == 1
            && QFileInfo::exists(temp.filePath(folders[0] + S("/data/Quenbrook/quenbrook.lock")));
    }));
    ::kill(pid_t(demo.processId()), SIGKILL);
    ASSERT_TRUE(demo.waitForFinished());
    EXPECT_TRUE(SpinUntil([&] { return ProcessGone(service); }, 10000));
    if (!ProcessGone(service))
        ::kill(service, SIGKILL);
    EXPECT_EQ(DemoFolders(temp.path()).size(), 1);

    // The next start (a plain one) clears what the killed demo left.
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProgram(S(QB_QUENBROOK_PATH));
    next.start();
    ASSERT_TRUE(next.waitForStarted());
    EXPECT_TRUE(SpinUntil([&] { return DemoFolders(temp.path()).isEmpty(); }, 10000));
    next.kill();
    next.waitForFinished();
}

#include "DemoServiceTest.moc"
