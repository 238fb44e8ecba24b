#include "data/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <ctime>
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

// A lock naming no host is taken for this one's, as QLockFile does.
bool IsThisHost(const QString& host)
{
    return host.isEmpty() || host == QSysInfo::machineHostName();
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
    m_takeOverError = 0;
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError || !TakeOverStaleLock() || !m_lock.tryLock(0))
            return false;
    }
    m_refresh.start();
    return true;
}

bool CDataFolderLock::IsStale() const
{
    // As QLockFile judges: a process of this host that has ended, or no refresh for too long.
    qint64 pid = 0;
    QString host, application;
    if (m_lock.getLockInfo(&pid, &host, &application) && pid > 0 && IsThisHost(host) && ::kill(pid_t(pid), 0) != 0
        && errno == ESRCH)
        return true;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    // No Quenbrook makes a folder here: nobody holds it.
    if (S_ISDIR(st.st_mode))
        return true;
    const qint64 ageMs = (qint64(::time(nullptr)) - qint64(st.st_mtim.tv_sec)) * 1000;
    return qAbs(ageMs) > kStaleAfter.count();
}

bool CDataFolderLock::TakeOverStaleLock()
{
    // QLockFile opens a stale lock for writing before it removes it, which fails for a lock
    // file without permissions, another user's, or a folder: those are removed here.
    if (!IsStale())
        return false;
    QLockFile removing(m_path + QStringLiteral(".rmlock"));
    if (!removing.tryLock(0) || !IsStale())
        return false;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if ((S_ISDIR(st.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData())) != 0) {
        m_takeOverError = errno;
        return false;
    }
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
    if (!IsThisHost(host))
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
    const bool isFolder = QFileInfo(m_path).isDir() && !QFileInfo(m_path).isSymLink();
    if (m_takeOverError != 0) {
        const QString what = isFolder ? QStringLiteral("is a folder, not a lock file,")
                                      : QStringLiteral("names no running Quenbrook");
        return QStringLiteral("The data folder %1 is locked by %2, which %3 but cannot be removed: %4. "
                              "Remove it (rm -r \"%2\") and try again.")
            .arg(folder, path, what, SystemReason(m_takeOverError));
    }
    if (m_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        if (m_lock.getLockInfo(&pid, &host, &application) && pid)
            return QStringLiteral("Another Quenbrook (process %1) is working with %2; its results would be "
                                  "overwritten. Try again when it has ended (its lock file: %3).")
                .arg(pid)
                .arg(folder, path);
        QString why = QStringLiteral("names no process");
        if (!isFolder) {
            QFile file(m_path);
            if (!file.open(QIODevice::ReadOnly))
                why = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        }
        return QStringLiteral("The data folder %1 is locked by %2, which %3; it is taken over when "
                              "it has not changed for %4 seconds. Try again then.")
            .arg(folder, path, why)
            .arg(kStaleAfter.count() / 1000);
    }
    return QStringLiteral("Cannot lock the data folder %1: %2: %3.").arg(folder, path, FailureReason());
}

QString CDataFolderLock::FailureReason() const
{
    // QLockFile keeps no reason: ask the system the questions it failed on, making a file in the
    // folder and writing into it, so that a full disk says so.
    const QByteArray folder = QFile::encodeName(m_folder);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return SystemReason(errno);
    if (!S_ISDIR(st.st_mode))
        return SystemReason(ENOTDIR);
    if (::access(folder.constData(), W_OK) != 0)
        return SystemReason(errno);
    const QByteArray probe = QFile::encodeName(m_path + QStringLiteral(".probe-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return SystemReason(errno);
    // As much as the lock file holds: its process, program and host.
    const QByteArray bytes(256, 'x');
    int error = 0;
    errno = 0;
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        error = errno ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error ? SystemReason(error) : QStringLiteral("the lock file could not be made");
}
