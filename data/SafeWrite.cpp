#include "data/SafeWrite.h"

#include "data/BackgroundFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
WriteInterposer& Interposer()
{
    static WriteInterposer interposer;
    return interposer;
}

bool Fail(SWriteFailure* failure, const QString& path, const QString& reason, bool created)
{
    if (failure)
        *failure = SWriteFailure{path, reason, created};
    return false;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The rename itself must survive a crash too: the folder's entry goes to the disk.
void SyncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A FIFO, a device or a socket: there is nothing to replace, and a rename would put a
// regular file in its place (as root even over /dev/full).
bool IsSpecialFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Writes to a special file in place, as a stream: no temporary file, no sync, no rename.
bool WriteStream(const QString& path, SWriteFailure* failure,
                 const std::function<bool(QIODevice&, int handle, QString&)>& write)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(failure, path, SystemReason(errno), false);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(failure, path, file.errorString(), false);
    }
    QString reason;
    bool written = false;
    {
        std::unique_ptr<QIODevice> interposed = Interposer() ? Interposer()(file) : nullptr;
        written = write(interposed ? *interposed : file, fd, reason);
    }
    file.close();
    return written || Fail(failure, path, reason, true);
}

bool Write(const QString& path, SWriteFailure* failure,
           const std::function<bool(QIODevice&, int handle, QString&)>& write)
{
    if (IsSpecialFile(path))
        return WriteStream(path, failure, write);
    QSaveFile file(path);
    // Unbuffered: with a buffer, the last block goes out inside commit(), where a
    // failed write is not noticed and a cut file would replace the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(failure, path, file.errorString(), false);
    QString reason;
    bool written = false;
    {
        std::unique_ptr<QIODevice> interposed = Interposer() ? Interposer()(file) : nullptr;
        written = write(interposed ? *interposed : file, file.handle(), reason);
    }
    if (written && ::fsync(file.handle()) != 0) {
        reason = SystemReason(errno);
        written = false;
    }
    if (!written) {
        file.cancelWriting();   // the temporary file goes with the object
        return Fail(failure, path, reason, true);
    }
    if (!file.commit())
        return Fail(failure, path, file.errorString(), true);
    SyncFolderOf(path);
    return true;
}

// Writes all of data; a short write is tried again, so that the system names the
// reason ("File too large") rather than the count alone.
bool WriteAll(QIODevice& device, const char* data, qint64 size, QString& reason)
{
    while (size > 0) {
        const qint64 n = device.write(data, size);
        if (n <= 0) {
            reason = device.errorString();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
}

QString SWriteFailure::Message() const
{
    if (path.isEmpty())
        return reason;
    return QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes, SWriteFailure* failure)
{
    return Write(path, failure, [&](QIODevice& device, int, QString& reason) {
        return WriteAll(device, bytes.constData(), bytes.size(), reason);
    });
}

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& produce, SWriteFailure* failure)
{
    return Write(path, failure, [&](QIODevice& device, int handle, QString& reason) {
        CBackgroundFileWriter writer(
            handle, [&](const char* data, qint64 size, QString& why) { return WriteAll(device, data, size, why); });
        const bool produced = produce(writer);
        const bool written = writer.Finish(&reason);
        if (written && !produced)
            reason = QStringLiteral("the content could not be made");
        return produced && written;
    });
}

void SetWriteInterposer(WriteInterposer interposer)
{
    Interposer() = std::move(interposer);
}
