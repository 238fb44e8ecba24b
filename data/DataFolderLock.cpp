#include "data/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A lock file that names no live process of this host (empty, unreadable, garbage,
// another host's, one left by a crash between making and writing it) is taken over
// once it has gone this long without a refresh; the holder refreshes it well within.
constexpr std::chrono::milliseconds kStaleAfter{10000};
constexpr std::chrono::milliseconds kRefreshEvery{3000};

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}

CDataFolderLock::CDataFolderLock(const QString& folder)
    : m_folder(folder), m_path(LockPathOf(folder)), m_lock(m_path)
{
    m_lock.setStaleLockTime(kStaleAfter);
    m_refresh.setInterval(kRefreshEvery);
    QObject::connect(&m_refresh, &QTimer::timeout, [this] { Refresh(); });
}

bool CDataFolderLock::TryLock()
{
    if (!m_lock.tryLock(0))
        return false;
    m_refresh.start();
    return true;
}

void CDataFolderLock::Refresh() const
{
    // A new modification time says the holder is alive, whatever the file holds.
    ::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), nullptr, 0);
}

bool CDataFolderLock::IsHeldBy(const QString& lockPath, qint64 pid)
{
    if (pid <= 0 || lockPath.isEmpty())
        return false;
    qint64 holder = 0;
    QString host, application;
    QLockFile lock(lockPath);
    if (!lock.getLockInfo(&holder, &host, &application) || holder != pid)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    // Another user's live process may not be signalled, yet it is alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 CDataFolderLock::HolderPid() const
{
    qint64 pid = 0;
    QString host, application;
    return m_lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

QString CDataFolderLock::Problem() const
{
    const QString folder = QDir::toNativeSeparators(m_folder);
    const QString path = QDir::toNativeSeparators(m_path);
    if (m_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        if (m_lock.getLockInfo(&pid, &host, &application) && pid)
            return QStringLiteral("Another Quenbrook (process %1) is working with %2; its results would be "
                                  "overwritten. Try again when it has ended (its lock file: %3).")
                .arg(pid)
                .arg(folder, path);
        return QStringLiteral("The data folder %1 is locked by %2, which names no process; it is taken over when "
                              "it has not changed for %3 seconds. Try again then.")
            .arg(folder, path)
            .arg(kStaleAfter.count() / 1000);
    }
    // QLockFile keeps no reason: ask the system the question it failed on.
    errno = 0;
    const QByteArray name = QFile::encodeName(m_path);
    if (QFileInfo::exists(m_path)) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    } else {
        ::access(QFile::encodeName(m_folder).constData(), W_OK);
    }
    const QString reason = errno ? SystemReason(errno) : QStringLiteral("the lock file could not be made");
    return QStringLiteral("Cannot lock the data folder %1: %2: %3.").arg(folder, path, reason);
}
