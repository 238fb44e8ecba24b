#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// The one way the program writes a file: into a temporary file beside it, every
// write checked, synced to the disk, then renamed over it. Whatever fails, the
// file keeps its previous bytes and the temporary file is removed. A path that is
// no regular file (a FIFO, a device, a socket) is written in place as a stream and
// never replaced.

// Why a write failed, in the system's words ("No space left on device").
struct SWriteFailure {
    QString path;
    QString reason;
    // The temporary file was made: the failure came while writing or renaming it.
    bool created = false;
    // "Could not write PATH: REASON"; REASON alone when nothing was written (path empty), as
    // when the content was refused before any file was touched.
    QString Message() const;
};

// Writes bytes as the whole content of path; false (and why, in failure) when it did not.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, SWriteFailure* failure = nullptr);

// The same for content made piece by piece: produce writes it to the device it is
// given and returns false if it could not make it all. The writes are handed to the
// system on a thread of their own while produce goes on.
bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& produce,
                     SWriteFailure* failure = nullptr);

// For tests: a device put between the writer and the temporary file (given to the
// factory), so that a test can make any kind of file fail at a chosen byte. An empty
// factory writes to the file itself again.
using WriteInterposer = std::function<std::unique_ptr<QIODevice>(QIODevice& file)>;
void SetWriteInterposer(WriteInterposer interposer);
