#include "data/DataFolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void WriteLock(const QString& path, const QByteArray& bytes, int ageSeconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const timespec now{::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {now, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
}

// A lock file that names no live process of this host blocked the data folder for
// good; now it is taken over once it has gone 10 s without its holder's refresh.
TEST(DataFolderLock, ALockNamingNoLiveProcessHereIsStaleAfterTenSecondsUnrefreshed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QString path = folder + S("quenbrook.lock");
    const QByteArray live = QByteArray::number(QCoreApplication::applicationPid());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x89\x01zz\n\n\n", 7)},
        {"another host", live + "\nquenbrook\nsomewhere-else.example\n"},
    };
    for (const auto& c : cases) {
        WriteLock(path, c.bytes, 1);
        CDataFolderLock fresh(folder);
        EXPECT_FALSE(fresh.TryLock()) << c.name;
        EXPECT_TRUE(fresh.Problem().contains(path)) << c.name << fresh.Problem().toStdString();

        WriteLock(path, c.bytes, 20);
        CDataFolderLock old(folder);
        EXPECT_TRUE(old.TryLock()) << c.name;
    }
}

TEST(DataFolderLock, AFailureNamesTheLockFileAndTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be: nothing can be made inside it.
    const QString notAFolder = dir.filePath(S("plain"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    CDataFolderLock lock(notAFolder + u'/');
    EXPECT_FALSE(lock.TryLock());
    EXPECT_EQ(lock.Problem(), S("Cannot lock the data folder %1/: %1/quenbrook.lock: Not a directory.").arg(notAFolder));
}

// Stale locks that QLockFile cannot open for writing, and so never removed although the message
// promised it: taken over where the folder lets them be removed, else the message says how.
TEST(DataFolderLock, AStaleLockItCannotOpenIsRemovedOrTheMessageSaysHow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QString path = folder + S("quenbrook.lock");
    QProcess ended;
    ended.start(S("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray endedLock = QByteArray::number(endedPid) + "\nquenbrook\n"
        + QSysInfo::machineHostName().toUtf8() + "\n";

    // Taken over at once: a folder (no Quenbrook makes one), a read-only lock of an ended process.
    ASSERT_TRUE(QDir().mkdir(path));
    {
        CDataFolderLock lock(folder);
        EXPECT_TRUE(lock.TryLock()) << lock.Problem().toStdString();
    }
    WriteLock(path, endedLock, 0);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    {
        CDataFolderLock lock(folder);
        EXPECT_TRUE(lock.TryLock()) << lock.Problem().toStdString();
    }
    // Without any permissions it names nobody: taken over once it has gone unrefreshed.
    for (const int age : {0, 20}) {
        QFile::remove(path);
        WriteLock(path, QByteArray(), age);
        ASSERT_TRUE(QFile::setPermissions(path, {}));
        CDataFolderLock lock(folder);
        EXPECT_EQ(lock.TryLock(), age > 0) << age << lock.Problem().toStdString();
        if (age == 0)
            EXPECT_TRUE(lock.Problem().contains(S("it is taken over when it has not changed for 10 seconds")))
                << lock.Problem().toStdString();
    }

    // A folder with files in it is not removed: the message says what to do.
    ASSERT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QDir().mkpath(path + S("/inside")));
    CDataFolderLock lock(folder);
    EXPECT_FALSE(lock.TryLock());
    EXPECT_EQ(lock.Problem(), S("The data folder %1 is locked by %2, which is a folder, not a lock file, but cannot be "
                                "removed: Directory not empty. Remove it (rm -r \"%2\") and try again.")
                                  .arg(folder, path));
}

// On a full disk (here a file-size limit) the lock file is made but cannot be written: the
// message names that, not a missing file.
TEST(DataFolderLock, AFullDiskNamesTheRealReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    CDataFolderLock lock(dir.path() + u'/');
    const bool locked = lock.TryLock();
    const QString problem = lock.Problem();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(locked);
    EXPECT_EQ(problem, S("Cannot lock the data folder %1/: %1/quenbrook.lock: File too large.").arg(dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
