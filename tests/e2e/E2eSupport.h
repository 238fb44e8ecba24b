#pragma once
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QVariant>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A running offline suggestion service, stopped when the object goes away.
class CSuggestService {
public:
    // Starts quenbrook-suggestd with extraArgs; Port() is 0 when it did not start.
    explicit CSuggestService(const QStringList& extraArgs);
    ~CSuggestService();
    quint16 Port() const { return m_port; }
    QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString StandardError();

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

struct SHttpAnswer {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// One HTTP/1.0 GET on 127.0.0.1 (blocking, a few seconds at most); headers, when given, are
// further request header lines, each ending in "\r\n".
SHttpAnswer HttpGet(quint16 port, const QByteArray& target, const QByteArray& headers = QByteArray());

// Writes text to path as UTF-8; false on failure.
bool WriteUtf8File(const QString& path, const QString& text);
QByteArray ReadFileBytes(const QString& path);

// Paths of the programs under test.
QString SuggestdPath();
QString CliPath();

struct SCliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A home of its own for quenbrook-cli runs: settings and data in a temporary folder.
class CCliHome {
public:
    CCliHome();
    bool IsValid() const { return m_dir.isValid(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Runs quenbrook-cli with args (at most timeoutMs); stdin is closed.
    SCliResult Run(const QStringList& args, int timeoutMs = 60000) const;
    // The same with files limited to fileSizeBlocks blocks of 1024 bytes (ulimit -f), so that
    // writing runs out of room as on a full disk. SIGXFSZ is left at its default, which kills
    // the process: the program itself must ignore it.
    SCliResult RunWithFileSizeLimit(int fileSizeBlocks, const QStringList& args, int timeoutMs = 60000) const;
    // The same from program (a copy of quenbrook-cli elsewhere), with the environment entries
    // ("NAME=value") set over this home's.
    SCliResult RunCopy(const QString& program, const QStringList& args, const QStringList& environment,
                       int timeoutMs = 60000) const;
    // Starts quenbrook-cli with args in this home without waiting for it; its standard
    // input is closed, or with pipedInput a pipe the caller writes to.
    std::unique_ptr<QProcess> Start(const QStringList& args, bool pipedInput = false) const;
    // The data folder of the program in this home.
    QString DataFolder() const;
    // Points both services at 127.0.0.1:port through the settings. Unless paced, every source
    // is asked without waiting between lookups, so that a test runs in no time.
    bool UseService(quint16 port, bool paced = false) const;
    // Writes settings entries ("Section/Entry") into this home's settings file.
    bool WriteSettings(const QMap<QString, QVariant>& entries) const;

private:
    QProcessEnvironment Environment() const;
    QTemporaryDir m_dir;
};
