#pragma once
#include <QLockFile>
#include <QString>

// One harvest writer per data folder: every run loads the list files at its start
// and saves them at its end, so two at once would drop each other's rows. The
// window holds this lock for its lifetime, quenbrook-cli's harvest for its run;
// the lock of a process that died is taken over.
class CDataFolderLock {
public:
    // folder: the data folder, ending in "/".
    explicit CDataFolderLock(const QString& folder);

    // Takes the lock without waiting; false when another process holds it
    // (HolderPid() names it) or it cannot be made.
    bool TryLock();
    // The process that holds the lock, 0 when unknown.
    qint64 HolderPid() const;
    // Why TryLock failed, in a sentence naming the folder.
    QString Problem() const;

private:
    QString m_folder;
    QLockFile m_lock;
};
