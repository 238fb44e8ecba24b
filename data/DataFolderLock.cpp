#include "data/DataFolderLock.h"

#include <QDir>

#include <chrono>

CDataFolderLock::CDataFolderLock(const QString& folder)
    : m_folder(folder), m_lock(folder + QStringLiteral("quenbrook.lock"))
{
    // Held for hours by a window: only a dead holder makes it stale, never its age.
    m_lock.setStaleLockTime(std::chrono::milliseconds::zero());
}

bool CDataFolderLock::TryLock()
{
    return m_lock.tryLock(0);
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
    if (m_lock.error() == QLockFile::LockFailedError) {
        const qint64 pid = HolderPid();
        return pid ? QStringLiteral("Another Quenbrook (process %1) is working with %2; its results would be "
                                    "overwritten. Try again when it has ended.")
                         .arg(pid)
                         .arg(folder)
                   : QStringLiteral("Another Quenbrook is working with %1. Try again when it has ended.").arg(folder);
    }
    return QStringLiteral("Cannot lock the data folder %1.").arg(folder);
}
