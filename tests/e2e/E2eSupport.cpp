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
    while (!line.contains('\n') && m_process->waitForReadyRead(5000))
        line += m_process->readAllStandardOutput();
    m_port = quint16(line.trimmed().toUInt());
}

CSuggestService::~CSuggestService()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

QString CSuggestService::StandardError() { return QString::fromUtf8(m_process->readAllStandardError()); }

HttpAnswer HttpGet(quint16 port, const QByteArray& target)
{
    HttpAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000))
        return answer;
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    socket.waitForBytesWritten(3000);
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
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

QString SuggestdPath() { return QStringLiteral(QB_SUGGESTD_PATH); }
QString CliPath() { return QStringLiteral(QB_CLI_PATH); }
