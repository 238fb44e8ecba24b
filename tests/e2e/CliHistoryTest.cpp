#include "tests/e2e/CliFixture.h"

#include "history/HistoryDatabase.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <mutex>

// Two runs of a seed whose answers changed, compared from the command line.
namespace {
// The place in the list is the rank that diff reports: "garden tools for kids" stands third here,
// so it is later lost from 3.
const QStringList kBefore = {S("garden tools"), S("garden tools set"), S("garden tools for kids"),
                             S("garden tools storage"), S("garden tools list")};
// Against kBefore, "storage" goes from 4 to 2, "set" from 2 to 3 and "list" from 5 to 4, "for
// kids" is gone and "electric" is new at 5.
const QStringList kAfter = {S("garden tools"), S("garden tools storage"), S("garden tools set"),
                            S("garden tools list"), S("garden tools electric")};
// A NEW row leaves Old empty and a LOST row leaves New empty, so the row still has five fields.
const QString kDiffHeader = S("Change\tSource\tKeyword\tOld\tNew");

// A desktop's notification service on a bus of the test's own: it answers Notify
// and keeps each call's summary and body.
class CFakeNotifications : public QDBusVirtualObject {
public:
    // Describes Notify with the eight arguments that handleMessage insists on and the one unsigned
    // number it replies with.
    QString introspect(const QString&) const override
    {
        return S("<interface name=\"org.freedesktop.Notifications\">"
                 "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
                 "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                 "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
                 "<arg type=\"u\" direction=\"out\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells QtDBus that the call was not handled here, so nothing but a full
        // Notify is recorded.
        if (message.member() != S("Notify") || message.arguments().size() != 8)
            return false;
        {
            // This runs on the service's thread while the test thread may call Notices. The notice
            // is stored before the reply goes out, so a caller that has its reply can rely on the
            // notice being there.
            const std::lock_guard lock(m_mutex);
            // Arguments 3 and 4 are the summary and the body; the application name, the id to
            // replace and the icon come before them.
            m_notices.append(message.arguments()[3].toString() + u'|' + message.arguments()[4].toString());
        }
        // The id must go out as an unsigned int to match the "u" that Notify declares as its
        // result.
        return connection.send(message.createReply(QVariant::fromValue(uint(1))));
    }
    QStringList Notices() const
    {
        // Hands out a copy made under the lock, so the caller can read it while further calls
        // arrive.
        const std::lock_guard lock(m_mutex);
        return m_notices;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_notices;
};

// Points the session bus of the programs started from here at address while it lives.
class CSessionBusAddress {
public:
    // The old address is read in the initialiser, before the body overwrites the variable.
    explicit CSessionBusAddress(const QByteArray& address) : m_old(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    ~CSessionBusAddress() { qputenv("DBUS_SESSION_BUS_ADDRESS", m_old); }

private:
    QByteArray m_old;
};

// Takes the home folder and the service handling from CliHarvest and adds a harvest that leaves
// one more run in the history.
class CliHistory : public CliHarvest {
protected:
    // Adds one finished run for "garden tools" to the history. Bing alone is asked, so each change
    // shows up under one source.
    void Harvest(const QStringList& corpus)
    {
        StartService(corpus);
        const SCliResult run = home.Run({S("harvest"), S("--sources"), S("bing"), S("garden tools")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The service is stopped once the run is stored: diff and history have to work from the
        // database, and the next Harvest starts a service with its own answers.
        service.reset();
    }
};
}

// The exit codes tell the outcomes apart: 1 when there are not two runs to compare, 3 when
// something changed.
TEST_F(CliHistory, DiffShowsNewLostAndMovedAndExitsThreeOnlyWhenSomethingChanged)
{
    Harvest(kBefore);
    // One run is nothing to compare.
    SCliResult diff = home.Run({S("diff"), S("garden tools")});
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_TRUE(diff.err.contains("not two finished runs")) << diff.err.toStdString();

    Harvest(kAfter);
    diff = home.Run({S("diff"), S("garden tools")});
    EXPECT_EQ(diff.exitCode, 3) << diff.err.toStdString();
    // "set" and "list" moved by one place only.
    EXPECT_EQ(Lines(diff.out), (QStringList{kDiffHeader, S("NEW\tBing\tgarden tools electric\t\t5"),
                                            S("LOST\tBing\tgarden tools for kids\t3\t"),
                                            S("MOVED\tBing\tgarden tools storage\t4\t2")}));

    // "storage" moved from 4 to 2, two places, so a least move of 3 drops it. New and lost
    // keywords do not depend on that limit, so two changes remain and the exit code is still 3.
    diff = home.Run({S("diff"), S("--min-move"), S("3"), S("--format"), S("json"), S("garden tools")});
    EXPECT_EQ(diff.exitCode, 3);
    const QJsonArray changes = QJsonDocument::fromJson(diff.out).array();
    ASSERT_EQ(changes.size(), 2) << diff.out.toStdString();
    // The missing old rank is a JSON null, not 0 or an empty text, and the new rank is a number.
    EXPECT_EQ(changes[0].toObject(), (QJsonObject{{S("change"), S("NEW")},
                                                  {S("source"), S("Bing")},
                                                  {S("keyword"), S("garden tools electric")},
                                                  {S("old"), QJsonValue()},
                                                  {S("new"), 5}}));
    EXPECT_EQ(changes[1].toObject()[S("change")], S("LOST"));

    // The runs, newest first, with their changes against the run before.
    const SCliResult history = home.Run({S("history"), S("garden tools")});
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    const QStringList lines = Lines(history.out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], S("Id\tSeed\tStarted\tEnded\tLanguage\tCountry\tSources\tFound\tNew\tLost\tStatus"));
    const QStringList newest = lines[1].split(u'\t');
    ASSERT_EQ(newest.size(), 11);
    // Fields 2 and 3, Started and Ended, are left out because they change with each run of the
    // test. Found is 5, with 1 new and 1 lost; the moved keyword is not counted in either.
    EXPECT_EQ((QStringList{newest[0], newest[1], newest[4], newest[5], newest[6], newest[7], newest[8], newest[9],
                           newest[10]}),
              (QStringList{S("2"), S("garden tools"), S("en:English"), S("US"), S("Bing"), S("5"), S("1"), S("1"),
                           S("done")}));
    EXPECT_TRUE(lines[2].startsWith(S("1\tgarden tools\t")));

    // A third run whose lookups all fail loses nothing and changes nothing.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Its number has to be read before close, after which
    // the server no longer has one, and connections to it are then refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString deadHost = S("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("Bing Suggest Host"), deadHost}).exitCode, 0);
    // It is "failed", and the harvest says so with exit 1.
    const SCliResult failed = home.Run({S("harvest"), S("--sources"), S("bing"), S("garden tools")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("every lookup failed")) << failed.err.toStdString();
    // Index 1 is the newest run, below the header. value gives an empty text when the line is
    // missing, so the check fails instead of reading past the end.
    EXPECT_TRUE(Lines(home.Run({S("history"), S("garden tools")}).out).value(1).endsWith(S("\tfailed")));
    // The latest two finished runs are still the first two.
    diff = home.Run({S("diff"), S("garden tools")});
    EXPECT_EQ(diff.exitCode, 3) << diff.out.toStdString();
    // The header and the same three changes as before the failed run.
    EXPECT_EQ(Lines(diff.out).size(), 4);
    // The first two runs can still be named.
    diff = home.Run({S("diff"), S("--runs"), S("1"), S("2"), S("garden tools")});
    // The older run is named first, which gives the same direction, and so the same changes, as
    // the default comparison.
    EXPECT_EQ(diff.exitCode, 3);
    EXPECT_EQ(Lines(diff.out).size(), 4);
}

TEST_F(CliHistory, BadInputIsAUsageErrorAndADamagedHistoryIsKeptAsideOnce)
{
    // Malformed arguments exit with 2. Asking for runs 1 and 2 is well formed, but this fresh home
    // has no such runs, so it exits with 1.
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{S("diff")}, 2},
        {{S("diff"), S("--confirm"), S("0"), S("x")}, 2},
        {{S("diff"), S("--runs"), S("1"), S("x")}, 2},
        {{S("diff"), S("--runs"), S("1"), S("2"), S("x")}, 1},
        {{S("history"), S("--prune-before"), S("last week")}, 2},
        {{S("history"), S("--format"), S("xml")}, 2},
        {{S("watch"), S("x")}, 2},
        {{S("watch"), S("--every"), S("0"), S("x")}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(home.Run(c.args).exitCode, c.exit) << c.args.join(u' ').toStdString();

    // No harvest has run in this test, so the data folder may not exist yet.
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString path = QDir(home.DataFolder()).filePath(S("history.sqlite"));
    // Plain text without SQLite's file header, so the database library refuses it as "not a
    // database".
    ASSERT_TRUE(WriteUtf8File(path, S("not a history at all\n").repeated(100)));
    // A reader reports no list built on it, and makes no file of its own.
    SCliResult history = home.Run({S("history")});
    EXPECT_EQ(history.exitCode, 1);
    EXPECT_TRUE(history.err.contains("the run history is damaged: file is not a database; it was kept as"))
        << history.err.toStdString();
    EXPECT_TRUE(history.out.isEmpty()) << history.out.toStdString();
    EXPECT_EQ(QDir(home.DataFolder()).entryList({S("history.sqlite.damaged-*")}).size(), 1);
    // The damaged file was moved aside by the first call, so this one finds no history and has
    // nothing to report: an empty history is a success.
    history = home.Run({S("history")});
    EXPECT_EQ(history.exitCode, 0);
    EXPECT_TRUE(history.err.isEmpty()) << history.err.toStdString();
}

TEST_F(CliHistory, WatchWritesATimerAndServiceThatHarvestAndCompare)
{
    // --print sends the units to standard output. The seed holds a percent sign, quotes and a
    // dollar sign, which all mean something to systemd.
    const SCliResult printed = home.Run({S("watch"), S("--every"), S("7"), S("--print"), S("50% \"off\" $shoes")});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QString text = QString::fromUtf8(printed.out);
    // --every counts days: 7 becomes "7d".
    EXPECT_TRUE(text.contains(S("OnUnitActiveSec=7d"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Type=oneshot")));
    // diff exits with 3 when something changed, which systemd would otherwise count as a failed
    // unit.
    EXPECT_TRUE(text.contains(S("SuccessExitStatus=3")));
    // The seed stays one literal word: quotes escaped, systemd's specifiers and variables doubled.
    EXPECT_TRUE(text.contains(S(" harvest --no-wait -- \"50%% \\\"off\\\" $$shoes\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S(" diff --notify -- \"50%% \\\"off\\\" $$shoes\"\n")));
    // A service does not get the environment of the shell that wrote it, so the unit itself must
    // carry the data folder for harvest and diff to use the same history.
    EXPECT_TRUE(text.contains(S("Environment=\"XDG_DATA_HOME=")));

    const SCliResult written = home.Run({S("watch"), S("--every"), S("3"), S("garden tools")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QDir units(home.Path(S("config/systemd/user")));
    // entryList sorts by name, so of two files with the same stem ".service" comes before
    // ".timer"; the checks by index below rely on that.
    const QStringList files = units.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files[0].startsWith(S("quenbrook-watch-garden-tools-")));
    EXPECT_TRUE(files[0].endsWith(S(".service")));
    EXPECT_TRUE(files[1].endsWith(S(".timer")));
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(units.filePath(files[1]))).contains(S("OnUnitActiveSec=3d")));
    // systemd's own check of the two files, where it is installed.
    const QString analyze = QStandardPaths::findExecutable(S("systemd-analyze"));
    if (!analyze.isEmpty()) {
        QProcess verify;
        verify.start(analyze, {S("verify"), S("--man=no"), units.filePath(files[0]), units.filePath(files[1])});
        ASSERT_TRUE(verify.waitForFinished(30000));
        EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
    }
}

TEST_F(CliHistory, DiffNotifyTellsTheDesktopOnASessionBusAndIsQuietWithoutOne)
{
    // Both harvests are needed for diff to have a real change to announce.
    Harvest(kBefore);
    Harvest(kAfter);
    {
        // No socket exists at this path, so the program cannot reach a bus. The notice is then
        // dropped silently, and the exit code still tells of the change. The old address returns
        // at the end of the block.
        const CSessionBusAddress none("unix:path=" + home.Path(S("no-bus")).toUtf8());
        const SCliResult diff = home.Run({S("diff"), S("--notify"), S("garden tools")});
        EXPECT_EQ(diff.exitCode, 3);
        EXPECT_TRUE(diff.err.isEmpty()) << diff.err.toStdString();
    }

    const QString daemon = QStandardPaths::findExecutable(S("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // Without forking, the daemon stays the child that terminate can end below. It prints the
    // address of its bus on standard output, and that first line is what the test waits for.
    bus.start(daemon, {S("--session"), S("--nofork"), S("--nopidfile"), S("--print-address=1")});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << bus.readAllStandardError().toStdString();
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        // The service answers on a thread of its own while this one waits for the program.
        QThread serviceThread;
        CFakeNotifications service;
        service.moveToThread(&serviceThread);
        serviceThread.start();
        // Connects by the explicit address, so this does not depend on the session variable, which
        // is changed further down for the started programs.
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), S("fake-desktop"));
        ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        ASSERT_TRUE(connection.registerService(S("org.freedesktop.Notifications")));
        ASSERT_TRUE(connection.registerVirtualObject(S("/org/freedesktop/Notifications"), &service));

        const CSessionBusAddress session(address);
        // Run 2 against itself has no changes, so the exit code is 0 and no notice may be sent.
        const SCliResult quiet = home.Run({S("diff"), S("--runs"), S("2"), S("2"), S("--notify"), S("garden tools")});
        EXPECT_EQ(quiet.exitCode, 0);
        const SCliResult diff = home.Run({S("diff"), S("--notify"), S("garden tools")});
        EXPECT_EQ(diff.exitCode, 3);
        EXPECT_TRUE(diff.err.isEmpty()) << diff.err.toStdString();
        // Nothing changed between a run and itself: one notice, of the real change only.
        EXPECT_EQ(service.Notices(), QStringList{S("Quenbrook: \"garden tools\" changed|1 new, 1 lost, 1 moved since the run before")});

        // Taken down in this order: first no call can reach the object any more, then the
        // connection goes, then the thread ends. The thread must have finished before it and the
        // service are destroyed at the end of the block.
        connection.unregisterObject(S("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(S("fake-desktop"));
        serviceThread.quit();
        serviceThread.wait();
    }
    bus.terminate();
    // Gives the daemon up to five seconds to end before its QProcess is destroyed.
    bus.waitForFinished(5000);
}

namespace {
// Gives an empty path unless the folder holds exactly one service file, so the caller's isEmpty
// check covers both none and several.
QString ServiceFileOf(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({S("*.service")}, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files[0]) : QString();
}
}

// Paths full of what systemd reads specially stay the paths they are: "$" kept in the program's path
// and in Environment=, doubled in the command's arguments, "%" doubled, quotes and backslashes escaped.
// A control character in a path is refused; a unit that watch did not write, or that was edited, is
// kept unless --force.
TEST_F(CliHistory, WatchQuotesHostilePathsAndKeepsUnitsItDidNotWrite)
{
    // As a path this reads: a $HOME %n "q" \b; which holds a variable, a specifier, quotes, a
    // backslash and a semicolon.
    const QString odd = S("a $HOME %n \"q\" \\b;");
    // systemd takes no quotes or backslashes in a program's path at all.
    const QString bin = home.Path(S("bin a $HOME %n ;"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = bin + S("/quenbrook-cli");
    // The program is copied so that its own path, which ends up in ExecStart, also holds a dollar
    // sign, a percent sign and a semicolon.
    ASSERT_TRUE(QFile::copy(CliPath(), program));
    const QString config = home.Path(S("config ") + odd);
    const QString data = home.Path(S("data ") + odd);
    // These put both the units and the history under the odd paths, and watch has to carry the
    // same values into the unit.
    const QStringList env{S("XDG_CONFIG_HOME=") + config, S("XDG_DATA_HOME=") + data};
    const QString units = config + S("/systemd/user");

    const SCliResult written = home.RunCopy(program, {S("watch"), S("--every"), S("2"), S("red $shoes 100%")}, env);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QString servicePath = ServiceFileOf(units);
    ASSERT_FALSE(servicePath.isEmpty());
    const QString service = QString::fromUtf8(ReadFileBytes(servicePath));
    const auto quoted = [](QString text, bool argument) {
        // Backslashes are doubled first; done later, that step would also double the ones just put
        // before the quotes. So "q" becomes \"q\", \b becomes \\b and %n becomes %%n.
        text.replace(S("\\"), S("\\\\")).replace(S("\""), S("\\\"")).replace(S("%"), S("%%"));
        return S("\"") + (argument ? text.replace(S("$"), S("$$")) : text) + S("\"");
    };
    // The line ends on both sides make sure that this is a whole line of the unit and not part of
    // a longer one.
    EXPECT_TRUE(service.contains(S("\nEnvironment=") + quoted(S("XDG_CONFIG_HOME=") + config, false) + S("\n")))
        << service.toStdString();
    EXPECT_TRUE(service.contains(S("\nEnvironment=") + quoted(S("XDG_DATA_HOME=") + data, false) + S("\n")));
    EXPECT_TRUE(service.contains(S("\nExecStart=") + quoted(program, false) + S(" harvest --no-wait -- \"red $$shoes 100%%\"\n")))
        << service.toStdString();
    // systemd finds the program only when its path was quoted as it reads it.
    const QString analyze = QStandardPaths::findExecutable(S("systemd-analyze"));
    if (!analyze.isEmpty()) {
        QProcess verify;
        verify.start(analyze, {S("verify"), S("--man=no"), servicePath});
        ASSERT_TRUE(verify.waitForFinished(30000));
        EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
    }

    // Written again unchanged: replaced without a word. Edited by hand, or written by hand: kept.
    EXPECT_EQ(home.RunCopy(program, {S("watch"), S("--every"), S("5"), S("red $shoes 100%")}, env).exitCode, 0);
    // Stands for a user's edit: an option added to the harvest command that watch itself would not
    // write.
    const QByteArray edited = ReadFileBytes(servicePath).replace("--no-wait", "--no-wait --stop-at 200");
    ASSERT_TRUE(WriteUtf8File(servicePath, QString::fromUtf8(edited)));
    const SCliResult printed = home.RunCopy(program, {S("watch"), S("--every"), S("3"), S("--print"), S("green shoes")}, env);
    // The first printed line carries the unit's file name after two leading characters. Reading it
    // from there spares the test from knowing how the name is built.
    const QString byHand = units + u'/' + QString::fromUtf8(printed.out).section(u'\n', 0, 0).mid(2);
    ASSERT_TRUE(byHand.endsWith(S(".service"))) << byHand.toStdString();
    ASSERT_TRUE(WriteUtf8File(byHand, S("[Service]\nExecStart=/bin/true\n")));
    const struct {
        const char* seed;
        QString path;
        QByteArray bytes;
    } kept[] = {{"red $shoes 100%", servicePath, edited}, {"green shoes", byHand, "[Service]\nExecStart=/bin/true\n"}};
    // Each refusal must leave the file byte for byte as it was, not just exit with 1.
    for (const auto& k : kept) {
        const SCliResult refused = home.RunCopy(program, {S("watch"), S("--every"), S("3"), S(k.seed)}, env);
        EXPECT_EQ(refused.exitCode, 1) << k.seed;
        EXPECT_TRUE(refused.err.contains("was not written by watch or was changed since; it is kept. Give --force"))
            << refused.err.toStdString();
        EXPECT_EQ(ReadFileBytes(k.path), k.bytes);
    }
    const SCliResult forced = home.RunCopy(program, {S("watch"), S("--force"), S("--every"), S("3"), S("red $shoes 100%")}, env);
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    // The added option is gone, so --force really wrote the unit anew.
    EXPECT_FALSE(ReadFileBytes(servicePath).contains("--stop-at"));

    // A line end in a folder's path would write unit lines of its own.
    for (const QString& bad : {S("XDG_DATA_HOME=") + data + S("\nExecStartPre=/bin/rm -rf ~"),
                               S("XDG_CONFIG_HOME=") + config + S("\x1b[2J")}) {
        const SCliResult refused = home.RunCopy(program, {S("watch"), S("--every"), S("2"), S("blue shoes")}, env + QStringList{bad});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("holds a control character; a unit cannot carry it")) << refused.err.toStdString();
        // The message names the trouble without sending the raw escape character to the terminal.
        EXPECT_FALSE(refused.err.contains("\x1b")) << refused.err.toStdString();
    }
    EXPECT_EQ(QDir(units).entryList({S("*blue*")}, QDir::Files), QStringList());
    // Quotes are accepted in the Environment values above, where they can be escaped, but not in
    // the path of the program, so watch has to refuse this one.
    const QString quotedBin = home.Path(S("bin \"q\""));
    ASSERT_TRUE(QDir().mkpath(quotedBin));
    ASSERT_TRUE(QFile::copy(CliPath(), quotedBin + S("/quenbrook-cli")));
    const SCliResult quotedPath = home.RunCopy(quotedBin + S("/quenbrook-cli"), {S("watch"), S("--every"), S("2"), S("blue shoes")}, env);
    EXPECT_EQ(quotedPath.exitCode, 1);
    EXPECT_TRUE(quotedPath.err.contains("which systemd does not take in a unit's program")) << quotedPath.err.toStdString();
    EXPECT_EQ(QDir(units).entryList({S("*blue*")}, QDir::Files), QStringList());
}

// A file written before the history kept suggestions cleaned may hold anything: what diff and
// history print never moves the terminal or forges a column.
TEST_F(CliHistory, DiffAndHistoryEscapeTheControlCharactersAnOlderFileHolds)
{
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    {
        // The block closes the database before the program opens the same file.
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(QDir(home.DataFolder()).filePath(S("history.sqlite")), CHistoryDatabase::EUse::kWriting));
        // Written by SQL directly, so the keywords reach the file with their control characters:
        // ESC in the first, BEL and TAB in the second, NUL and a line feed in the third. Run 1 saw
        // the first keyword, run 2 the other two.
        ASSERT_TRUE(db.Exec(
            "INSERT INTO runs(id, seed, started, language, country, sources, letters, modifiers, status)"
            " VALUES(1, 'tea', 1000, 'en', 'US', 'Bing', 'a-z', '', 1), (2, 'tea', 2000, 'en', 'US', 'Bing', 'a-z', '', 1);"
            "INSERT INTO queries VALUES(1, 'tea');"
            "INSERT INTO keywords VALUES(1, 'tea' || char(27) || '[2J'), (2, 'tea' || char(7) || char(9) || 'x'),"
            " (3, 'tea' || char(0) || 'nul,' || char(10) || 'y');"
            "INSERT INTO lookups VALUES(1, 1, 'Bing', 1, 0), (2, 2, 'Bing', 1, 0);"
            "INSERT INTO observations VALUES(1, 1, 1), (2, 1, 2), (2, 2, 3);"));
    }
    for (const char* format : {"tsv", "csv"}) {
        SCOPED_TRACE(format);
        const SCliResult diff = home.Run({S("diff"), S("--format"), S(format), S("tea")});
        EXPECT_EQ(diff.exitCode, 3) << diff.err.toStdString();
        const bool csv = QByteArray(format) == "csv";
        // The cast matters where char is signed: a byte of 0x80 or more would be negative and fail
        // the comparison with 0x20. CR is allowed for csv alone, whose rows end with it.
        for (const char c : diff.out)
            EXPECT_TRUE(uchar(c) >= 0x20 || c == '\n' || c == '\t' || (csv && c == '\r'))
                << "byte " << int(uchar(c)) << " in " << diff.out.toStdString();
        EXPECT_TRUE(diff.out.contains("tea\\x1b[2J")) << diff.out.toStdString();
        // The text after the NUL must be there too, which shows that the keyword was not cut off
        // at it.
        EXPECT_TRUE(diff.out.contains("tea\\x00nul,")) << diff.out.toStdString();
        // The header, one lost and two new keywords. A raw line feed from the third keyword would
        // make a fifth line.
        if (!csv)
            EXPECT_EQ(Lines(diff.out).size(), 4) << diff.out.toStdString();
    }
}
