#include "app/DemoService.h"

#include "app/UserPrompts.h"
#include "data/DataFolderLock.h"
#include "data/GenericTableData.h"
#include "data/KeywordListMerge.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "text/CountText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kStartWaitMs = 10000;

// The variables the demo points at folders of its own, and the user's values of them (none: unset).
const char* const kDemoVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
QList<std::pair<QByteArray, std::optional<QByteArray>>> g_userValues;

std::optional<QByteArray> CurrentValue(const QByteArray& name)
{
    if (!qEnvironmentVariableIsSet(name.constData()))
        return std::nullopt;
    return qgetenv(name.constData());
}

void SetValue(const QByteArray& name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name.constData(), *value);
    else
        qunsetenv(name.constData());
}


QString Rows(int count)
{
    return CountText(count, QStringLiteral("row"));
}
}

CUserEnvironment::CUserEnvironment()
{
    for (const auto& [name, value] : std::as_const(g_userValues)) {
        m_demoValues.append({name, CurrentValue(name)});
        SetValue(name, value);
    }
}

CUserEnvironment::~CUserEnvironment()
{
    for (const auto& [name, value] : std::as_const(m_demoValues))
        SetValue(name, value);
}

CDemoService::CDemoService(QString serviceProgram)
    : m_program(std::move(serviceProgram)),
      m_home(QDir::temp().filePath(QString::fromLatin1(kFolderPrefix) + QStringLiteral("XXXXXX")))
{
}

CDemoService::~CDemoService()
{
    if (m_service.state() != QProcess::NotRunning) {
        m_service.terminate();
        if (!m_service.waitForFinished(3000))
            m_service.kill();
        m_service.waitForFinished(3000);
    }
    m_userLock.reset();
    m_marker.reset();
    // The demo is over: what the process starts from now on gets the user's own folders.
    for (const auto& [name, value] : std::as_const(g_userValues))
        SetValue(name, value);
    g_userValues.clear();
}

QString CDemoService::ServiceProgram()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {here.filePath(QStringLiteral("quenbrook-suggestd")),
                                     here.filePath(QStringLiteral("../tools/quenbrook-suggestd"))})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QString();
}

bool CDemoService::Start(QString* problem)
{
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!m_home.isValid())
        return fail(QStringLiteral("The demo's folder could not be made: %1").arg(m_home.errorString()));
    // Marks the folder as a live demo's; a start after this demo was killed finds it unheld.
    m_marker = std::make_unique<QLockFile>(QDir(m_home.path()).filePath(QString::fromLatin1(kMarkerName)));
    m_marker->setStaleLockTime(0);
    if (!m_marker->tryLock(0))
        return fail(QStringLiteral("The demo's folder could not be marked: %1").arg(m_home.path()));
    const QString& program = m_program;
    if (program.isEmpty())
        return fail(QStringLiteral("The offline suggestion service (quenbrook-suggestd) was not found beside the "
                                   "program"));
    // Settings and lists of the demo's own; the user's values are kept for the programs the window starts.
    const QDir home(m_home.path());
    home.mkpath(QStringLiteral("config"));
    home.mkpath(QStringLiteral("data"));
    if (g_userValues.isEmpty())
        for (const char* name : kDemoVariables)
            g_userValues.append({QByteArray(name), CurrentValue(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));

    // Port 0: the service takes a free one and prints it as its first line.
    m_service.setProgram(program);
    m_service.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    m_service.setProcessChannelMode(QProcess::SeparateChannels);
    // The service must not outlive a demo that is killed. The signal is asked for in the child,
    // after the fork: should the demo have died before that, nobody would send it.
    const pid_t demo = getpid();
    m_service.setChildProcessModifier([demo] {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != demo)
            _exit(1);
    });
    m_service.start();
    if (!m_service.waitForStarted(kStartWaitMs))
        return fail(QStringLiteral("The offline suggestion service did not start: %1").arg(m_service.errorString()));
    while (!m_service.canReadLine() && m_service.waitForReadyRead(kStartWaitMs)) {
    }
    bool ok = false;
    m_port = QString::fromLatin1(m_service.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0)
        return fail(QStringLiteral("The offline suggestion service gave no port"));
    PointSourcesAt(m_port);
    return true;
}

const QStringList& CDemoService::DemoSources()
{
    // Short names, so that their columns leave room for Count and Strength; Yahoo's column is one
    // that the strength reads.
    static const QStringList sources{ServiceName(EHarvestService::kGoogle),  ServiceName(EHarvestService::kBing),
                                     ServiceName(EHarvestService::kYouTube), ServiceName(EHarvestService::kAmazon),
                                     ServiceName(EHarvestService::kBrave),   ServiceName(EHarvestService::kYahoo)};
    return sources;
}

void CDemoService::PointSourcesAt(int port)
{
    // Every source is asked at the service, so that ticking more of them in Settings works too.
    for (const EHarvestService service : kAllServices)
        // Named with its scheme: a source asked over https by default is asked over http here.
        WriteSetting(SuggestHostSetting(service), QStringLiteral("http://127.0.0.1:%1").arg(port));
    WriteSetting(Settings::kSources, DemoSources().join(QLatin1Char(',')));
}

int CDemoService::RemoveLeftFolders(const QString& tempFolder)
{
    static const QRegularExpression kName(
        QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(QString::fromLatin1(kFolderPrefix))));
    const QDir temp(tempFolder);
    int removed = 0;
    const QStringList names = temp.entryList({QString::fromLatin1(kFolderPrefix) + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!kName.match(name).hasMatch())
            continue;
        const QString folder = temp.filePath(name);
        const QString marker = QDir(folder).filePath(QString::fromLatin1(kMarkerName));
        // lstat: a link in place of the folder or the marker is never followed.
        struct stat folderStat { };
        struct stat markerStat { };
        if (lstat(QFile::encodeName(folder).constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)
            || folderStat.st_uid != geteuid() || lstat(QFile::encodeName(marker).constData(), &markerStat) != 0
            || !S_ISREG(markerStat.st_mode) || markerStat.st_uid != geteuid())
            continue;
        // A live demo holds its marker; a killed one's names a process that is gone.
        QLockFile lock(marker);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

QString CDemoService::UserDataFolder(QString* problem)
{
    const CUserEnvironment user;
    return GetDataFolder(problem);
}

bool CDemoService::AskAtClose(CUserPrompts& prompts, QWidget* window, int rows)
{
    if (rows <= 0 || m_keep)
        return true;
    const QString text = QStringLiteral("This is the demo: its %1 %2 when it closes.\n\n"
                                        "\"Keep them\" copies them into your own results table, beside the rows "
                                        "you have.")
                             .arg(Rows(rows), rows == 1 ? QStringLiteral("goes") : QStringLiteral("go"));
    for (;;) {
        const int choice = prompts.AskChoice(
            window, text, {QStringLiteral("Keep them"), QStringLiteral("Drop them"), QStringLiteral("Cancel")});
        if (choice == 1)
            return true;
        if (choice != 0)
            return false;
        // Your own window (or a harvest) would write over the rows added now: it has to be closed first.
        QString problem;
        m_userFolder = UserDataFolder(&problem);
        if (!m_userFolder.isEmpty()) {
            auto lock = std::make_unique<CDataFolderLock>(m_userFolder);
            if (lock->TryLock()) {
                m_userLock = std::move(lock);
                m_keep = true;
                return true;
            }
            problem = lock->Problem();
        }
        prompts.ShowStopMessage(window,
                                QStringLiteral("The demo's rows cannot be kept now: %1\n\nClose your own "
                                               "Quenbrook and choose \"Keep them\" again, or drop them.")
                                    .arg(problem));
    }
}

bool CDemoService::KeepRowsIfAsked(QString* message)
{
    if (!m_keep)
        return true;
    m_keep = false;
    auto failed = [&](const QString& why) {
        // The rows stay where they are; without its marker no later start removes the folder.
        m_home.setAutoRemove(false);
        m_marker.reset();
        m_userLock.reset();
        if (message)
            *message = QStringLiteral("The demo's rows could not be added to your results: %1\nThey stay in %2")
                           .arg(why, QDir::toNativeSeparators(Home()));
        return false;
    };
    CGenericTableData demoRows;
    CCollectingSink demoProblems;
    const QString demoFolder = GetDataFolder();
    if (demoFolder.isEmpty() || !LoadTableFile(demoFolder + kResultsFileName, demoRows, &demoProblems)
        || !demoProblems.messages.isEmpty())
        return failed(demoProblems.messages.isEmpty() ? QStringLiteral("the demo saved none")
                                                      : demoProblems.messages.join(QLatin1Char('\n')));
    // The user's file is written only when all of it was read: a save of part of it would lose the rest.
    const QString userPath = m_userFolder + kResultsFileName;
    CGenericTableData mine;
    CCollectingSink userProblems;
    if (QFileInfo::exists(userPath)
        && (!LoadTableFile(userPath, mine, &userProblems) || !userProblems.messages.isEmpty()))
        return failed(userProblems.messages.isEmpty()
                          ? QStringLiteral("%1 could not be read").arg(QDir::toNativeSeparators(userPath))
                          : userProblems.messages.join(QLatin1Char('\n')));
    const int added = AppendNewRows(mine, demoRows);
    CCollectingSink saveProblems;
    if (!SaveTableFile(userPath, mine, &saveProblems))
        return failed(saveProblems.messages.join(QLatin1Char('\n')));
    m_userLock.reset();
    const int held = demoRows.GetRowCount() - added;
    if (message)
        *message = held > 0 ? QStringLiteral("%1 of the demo added to your results (%2 you had already).")
                                  .arg(Rows(added), QString::number(held))
                            : QStringLiteral("%1 of the demo added to your results.").arg(Rows(added));
    return true;
}
