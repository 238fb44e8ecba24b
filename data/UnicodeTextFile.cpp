/*
 * Turns text into UTF-16LE or UTF-8 bytes and hands them to WriteFileSafely, whose result and
 * failure details go straight back to the caller.
 */
#include "data/UnicodeTextFile.h"

#include "data/SafeWrite.h"

QByteArray UnicodeTextFileBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.append(char(0xFF)).append(char(0xFE));
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The low byte goes first whatever the machine's byte order: U+20AC becomes AC 20. A
        // surrogate pair is written as its two units.
        bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
    }
    return bytes;
}

QString DiskFullMessage()
{
    return QStringLiteral("Disk full while accessing %1.").arg(QStringLiteral("an unnamed file"));
}

bool WriteUnicodeTextFile(const QString& path, const QString& text, SWriteFailure* failure)
{
    return WriteFileSafely(path, UnicodeTextFileBytes(text), failure);
}

bool WriteTextFile(const QString& path, const QString& text, ETextEncoding encoding, SWriteFailure* failure)
{
    return WriteFileSafely(path, encoding == ETextEncoding::kUtf8 ? text.toUtf8() : UnicodeTextFileBytes(text),
                           failure);
}
