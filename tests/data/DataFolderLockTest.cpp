#include "data/DataFolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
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
