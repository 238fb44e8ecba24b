#pragma once
#include <QByteArray>
#include <QString>

struct SWriteFailure;

// Text files written for the user: UTF-16LE with the byte order mark FF FE,
// the text exactly as built (line ends are the caller's CR LF).

// The bytes of such a file.
QByteArray UnicodeTextFileBytes(const QString& text);

// The message shown when writing failed after the file was created.
QString DiskFullMessage();

// Replaces the file at path as a whole (a failed write leaves the old file as it was).
// Returns false when the file cannot be created or written; failure says why, and
// whether it failed after the file was created (the window then shows DiskFullMessage()).
bool WriteUnicodeTextFile(const QString& path, const QString& text, SWriteFailure* failure = nullptr);

// The same in a chosen encoding: UTF-16 as above, or UTF-8 without a byte order mark
// (for tools that read UTF-8 only).
enum class ETextEncoding { kUtf16, kUtf8 };
bool WriteTextFile(const QString& path, const QString& text, ETextEncoding encoding, SWriteFailure* failure = nullptr);
