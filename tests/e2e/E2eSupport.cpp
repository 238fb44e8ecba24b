/*
 * Runs the suggestion service and the command-line program as child processes and waits for them
 * with time limits, so that tests can use both like functions. CSuggestService has the service
 * choose its port and reads it back; HttpGet asks that port directly, while CCliHome::UseService
 * stores it in the settings of a temporary home for later runs there. Run, RunWithFileSizeLimit
 * and RunCopy take their result from Finish. Failures come back as values (port 0, status 0, exit
 * code -1, false), so a test has to check them before it goes on.
 */
#include "tests/e2e/E2eSupport.h"

#include <QFile>
#include <QTcpSocket>

CSuggestService::CSuggestService(const QStringList& extraArgs) : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(SuggestdPath());
    m_process->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
    m_process->start();
    if (!m_process->waitForStarted(5000))
        return;
    // The first line of standard output is the port.
    QByteArray line;
    // The port may arrive in pieces, so reading goes on to the newline. The loop also ends when
    // the process quits or stays silent for 5 seconds; an empty or non-numeric line then converts
    // to 0.
    while (!line.contains('\n') && m_process->waitForReadyRead(5000))
        line += m_process->readAllStandardOutput();
    m_port = quint16(line.trimmed().toUInt());
}

CSuggestService::~CSuggestService()
{
    if (m_process->state() != QProcess::NotRunning) {
        // Asks first and kills only after 3 seconds; the waits keep the QProcess from being
        // destroyed while its child still runs.
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

QString CSuggestService::StandardError()
{
    return QString::fromUtf8(m_process->readAllStandardError());
}

SHttpAnswer HttpGet(quint16 port, const QByteArray& target, const QByteArray& headers)
{
    SHttpAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000))
        return answer;
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    socket.waitForBytesWritten(3000);
    QByteArray all;
    // No Content-Length is looked at: in HTTP/1.0 the server ends the answer by closing the
    // connection. The readAll after the loop takes bytes that came together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    // The cut falls before the blank line, so the last header has no \r\n after it, while those
    // before it do.
    answer.headers = all.left(end);
    answer.body = all.mid(end + 4);
    const QList<QByteArray> statusLine = answer.headers.left(answer.headers.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2)
        answer.status = statusLine[1].toInt();
    return answer;
}

bool WriteUtf8File(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString SuggestdPath()
{
    return QStringLiteral(QB_SUGGESTD_PATH);
}
QString CliPath()
{
    return QStringLiteral(QB_CLI_PATH);
}

#include "data/SettingsEntries.h"
#include "data/SettingsFile.h"
#include "engine/AnswerFormats.h"
#include "text/VendorTexts.h"

#include <QDir>
#include <QFileInfo>

#include <QProcessEnvironment>

CCliHome::CCliHome() = default;

SCliResult CCliHome::Run(const QStringList& args, int timeoutMs) const
{
    return RunWithFileSizeLimit(0, args, timeoutMs);
}

QProcessEnvironment CCliHome::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These two folders are what moves the program into this home; WriteSettings and DataFolder
    // build their paths on the same config and data names.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QUENBROOK_TICK_MS"), QStringLiteral("50"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

std::unique_ptr<QProcess> CCliHome::Start(const QStringList& args, bool pipedInput) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setProgram(CliPath());
    process->setArguments(args);
    if (!pipedInput)
        process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    return process;
}

namespace {
// Waits for process (at most timeoutMs, then kills it) and takes what it wrote.
SCliResult Finish(QProcess& process, int timeoutMs)
{
    SCliResult result;
    // Also false when the program could not be started, so that case too is reported as timed out,
    // with exitCode -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        result.err = "timed out";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
}   // namespace

SCliResult CCliHome::RunWithFileSizeLimit(int fileSizeBlocks, const QStringList& args, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    if (fileSizeBlocks > 0) {
        process.setProgram(QStringLiteral("/bin/bash"));
        // bash -c takes the program's path as $0 and args as $@, so an argument such as "garden
        // tools" needs no quoting in the script. exec puts the program in the shell's place: the
        // exit status is its own and the limit still holds.
        process.setArguments(
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("trap - XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(fileSizeBlocks), CliPath()}
            + args);
    } else {
        process.setProgram(CliPath());
        process.setArguments(args);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    return Finish(process, timeoutMs);
}

SCliResult CCliHome::RunCopy(const QString& program, const QStringList& args, const QStringList& environment,
                             int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = Environment();
    // Only the first = separates: "A=b=c" sets A to "b=c".
    for (const QString& entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    return Finish(process, timeoutMs);
}

QString CCliHome::DataFolder() const
{
    return m_dir.filePath(QStringLiteral("data/") + ProductName());
}

bool CCliHome::UseService(quint16 port, bool paced) const
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    const bool set
        = Run({QStringLiteral("config"), QStringLiteral("Settings"), QStringLiteral("Google Suggest Host"), host})
                  .exitCode
            == 0
        && Run({QStringLiteral("config"), QStringLiteral("Settings"), QStringLiteral("Bing Suggest Host"), host})
                  .exitCode
            == 0;
    if (!set || paced)
        return set;
    QMap<QString, QVariant> intervals;
    for (const SSuggestSource& source : SuggestSources())
        intervals.insert(source.intervalSetting.Section() + u'/' + source.intervalSetting.Entry(), 0);
    // Merged into the file after the config runs, so the two hosts they stored stay in it.
    return WriteSettings(intervals);
}

bool CCliHome::WriteSettings(const QMap<QString, QVariant>& entries) const
{
    const QString path = m_dir.filePath(QStringLiteral("config/") + VendorName() + QStringLiteral("/Quenbrook.conf"));
    QSettings::SettingsMap map;
    QFile in(path);
    // A missing file starts from an empty map. One that cannot be parsed is left as it is, since
    // the truncating open comes only later.
    if (in.open(QIODevice::ReadOnly) && !ReadSettingsFile(in, map))
        return false;
    in.close();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        map.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // Writes are buffered, so flush is needed for a failed one to show in the result.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && WriteSettingsFile(out, map) && out.flush();
}
