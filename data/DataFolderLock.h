#pragma once
#include <QLockFile>
#include <QString>
#include <QTimer>

// One harvest writer per data folder: every run loads the list files at its start
// and saves them at its end, so two at once would drop each other's rows. The
// window holds this lock for its lifetime, quenbrook-cli's harvest for its run;
// the lock of a process that died is taken over, and so is a lock file that names
// no live process of this host once it has gone 10 s without the refresh that its
// holder gives it every few seconds (from the event loop of its thread). A stale lock
// that cannot be opened (no permissions, another user's, a folder) is taken over
// too, where the data folder lets it be removed.
class CDataFolderLock {
public:
    // folder: the data folder, ending in "/".
    explicit CDataFolderLock(const QString& folder);

    // Takes the lock without waiting; false when another process holds it
    // (HolderPid() names it) or it cannot be made.
    bool TryLock();
    // The process that holds the lock, 0 when unknown.
    qint64 HolderPid() const;
    // Why TryLock failed, in a sentence naming the folder, the lock file and the system's reason.
    QString Problem() const;
    // The lock file of the data folder.
    static QString LockPathOf(const QString& folder) { return folder + QStringLiteral("quenbrook.lock"); }
    // Whether process pid of this host holds the lock file at lockPath and is alive: what
    // tells a run being recorded from one whose process is gone, from any data folder.
    static bool IsHeldBy(const QString& lockPath, qint64 pid);

private:
    void Refresh() const;
    bool IsStale() const;
    bool TakeOverStaleLock();
    QString FailureReason() const;

    QString m_folder;
    QString m_path;
    QLockFile m_lock;
    QTimer m_refresh;
    int m_takeOverError = 0;   // errno of a stale lock that could not be removed
};
