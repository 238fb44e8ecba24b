#include "data/UnicodeTextFile.h"

#include <QSaveFile>

QByteArray UnicodeTextFileBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.append(char(0xFF)).append(char(0xFE));
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
    }
    return bytes;
}

QString DiskFullMessage()
{
    return QStringLiteral("Disk full while accessing %1.").arg(QStringLiteral("an unnamed file"));
}

bool WriteUnicodeTextFile(const QString& path, const QString& text, bool* writeFailed)
{
    if (writeFailed)
        *writeFailed = false;
    QSaveFile file(path);
    // Unbuffered: a buffered write that stops short (a full disk) would still commit the
    // shortened file as a success; this way write() reports how much really went out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = UnicodeTextFileBytes(text);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    return true;
}
