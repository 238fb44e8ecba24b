#pragma once
#include <QProcess>
#include <QString>

// The offline suggestion service (quenbrook-suggestd, whose path the benchmark's build
// gives as QB_SUGGESTD_PATH) on a free port of 127.0.0.1, for as long as the object lives;
// each answer after delayMs.
class COfflineService {
public:
    explicit COfflineService(int delayMs = 0)
    {
        m_process.setProgram(QStringLiteral(QB_SUGGESTD_PATH));
        m_process.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--delay"), QString::number(delayMs)});
        m_process.start();
        QByteArray line;
        while (m_process.waitForStarted(5000) && !line.contains('\n') && m_process.waitForReadyRead(5000))
            line += m_process.readAllStandardOutput();
        m_port = quint16(line.trimmed().toUInt());
    }
    ~COfflineService()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    COfflineService(const COfflineService&) = delete;
    COfflineService& operator=(const COfflineService&) = delete;
    // 0 when it did not start.
    quint16 Port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
