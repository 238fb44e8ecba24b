/*
 * Launches the suggestion service as a child process and turns this program's environment and
 * settings towards it. Start runs in a fixed order: the temporary folder and the service's program
 * are checked first, the XDG variables are set next, then the child is started and its port read,
 * and only then does PointSourcesAt write settings. A failure before that last step returns early
 * with no setting written.
 */
#include "app/DemoService.h"

#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Applies separately to the launch and to each wait for output, so Start can block for longer than
// this in total.
constexpr int kStartWaitMs = 10000;
}

CDemoService::CDemoService() : m_home(QDir::temp().filePath(QStringLiteral("quenbrook-demo-XXXXXX"))) { }

// The child is ended here, before the members are destroyed, because m_home deletes its folder
// when it goes and the child inherited paths into it.
CDemoService::~CDemoService()
{
    if (m_service.state() != QProcess::NotRunning) {
        m_service.terminate();
        if (!m_service.waitForFinished(3000))
            m_service.kill();
        // Collects the killed process; after a normal exit it returns at once.
        m_service.waitForFinished(3000);
    }
}

QString CDemoService::ServiceProgram()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(QStringLiteral("quenbrook-suggestd")), here.filePath(QStringLiteral("../tools/quenbrook-suggestd"))})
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
    const QString program = ServiceProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("The offline suggestion service (quenbrook-suggestd) was not found beside the "
                                   "program"));
    // Settings and lists of the demo's own.
    const QDir home(m_home.path());
    home.mkpath(QStringLiteral("config"));
    home.mkpath(QStringLiteral("data"));
    // Has to come before m_service.start(), since the child inherits this process's environment.
    // The variables stay set for the rest of the process, even after this object is gone.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());

    // Port 0: the service takes a free one and prints it as its first line.
    m_service.setProgram(program);
    m_service.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    // Keeps the service's error output out of the line that is parsed as the port.
    m_service.setProcessChannelMode(QProcess::SeparateChannels);
    m_service.start();
    if (!m_service.waitForStarted(kStartWaitMs))
        return fail(QStringLiteral("The offline suggestion service did not start: %1").arg(m_service.errorString()));
    // One read may bring only part of a line, so this waits until a whole one is there. A timeout
    // or an exit of the child ends the loop, and with nothing read the toInt below fails.
    while (!m_service.canReadLine() && m_service.waitForReadyRead(kStartWaitMs)) {
    }
    bool ok = false;
    m_port = QString::fromLatin1(m_service.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0)
        return fail(QStringLiteral("The offline suggestion service gave no port"));
    PointSourcesAt(m_port);
    return true;
}

void CDemoService::PointSourcesAt(int port)
{
    QStringList names;
    for (const EHarvestService service : kAllServices) {
        // Named with its scheme: a source asked over https by default is asked over http here.
        WriteSetting(SuggestHostSetting(service), QStringLiteral("http://127.0.0.1:%1").arg(port));
        names.append(ServiceName(service));
    }
    WriteSetting(Settings::kSources, names.join(QLatin1Char(',')));
}
