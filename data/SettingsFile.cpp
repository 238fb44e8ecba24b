/*
 * Reads and writes a QSettings map as text: a section line in brackets, then lines of a quoted
 * entry name, an equals sign and a value. Values are quoted texts, dword: numbers or hex: byte
 * lists. The map's keys are "section/entry", split on writing and joined again on reading. Escape
 * and Unescape mirror each other, as do FormatValue and ParseValue, so a change to one side needs
 * the same change to the other.
 */
#include "data/SettingsFile.h"

#include <QByteArray>
#include <QString>

namespace {
// Line ends must be escaped because the reader splits the file at them before it looks at quotes.
// The quote is the character that closes the text: a double quote for names and values, a bracket
// for sections.
QString Escape(const QString& text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c == quote)
                out += u'\\';
            out += c;
        }
    }
    return out;
}

// Reads an escaped text from pos up to the closing character; pos ends after it.
bool Unescape(QStringView line, qsizetype& pos, QChar close, QString& text)
{
    text.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        // An escaped closing character does not get here, since the backslash before it has
        // already consumed it below.
        if (c == close)
            return true;
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u't': text += u'\t'; break;
        // A backslash and the closing character stand for themselves after a backslash.
        default: text += e; break;
        }
    }
    return false;
}

bool ParseValue(QStringView value, QVariant& out)
{
    if (value.startsWith(u'"')) {
        qsizetype pos = 1;
        QString text;
        // Anything left after the closing quote makes the whole value unreadable.
        if (!Unescape(value, pos, u'"', text) || pos != value.size())
            return false;
        // A stored empty text is a text: null would read as a missing entry.
        out = text.isNull() ? QString(QLatin1String("")) : text;
        return true;
    }
    if (value.startsWith(u"dword:")) {
        const QStringView digits = value.mid(6);
        bool ok = false;
        // Any length but eight leaves ok false and is refused. dword:fffffff4 gives -12.
        const uint number = digits.size() == 8 ? digits.toUInt(&ok, 16) : 0;
        if (!ok)
            return false;
        out = int(number);   // two's complement, as the registry keeps it
        return true;
    }
    if (value.startsWith(u"hex:")) {
        QByteArray bytes;
        const QStringView list = value.mid(4);
        // Splitting an empty list would give one empty item and fail, but "hex:" alone is a valid
        // empty array.
        if (!list.isEmpty()) {
            for (QStringView item : list.split(u',')) {
                bool ok = false;
                const uint byte = item.size() == 2 ? item.toUInt(&ok, 16) : 0;
                if (!ok)
                    return false;
                bytes.append(char(byte));
            }
        }
        out = bytes;
        return true;
    }
    return false;
}

QString FormatValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    // The cast keeps the low 32 bits, so -12 is written as fffffff4. A bool comes back as an int,
    // 0 or 1.
    case QMetaType::Bool: return QStringLiteral("dword:%1").arg(uint(value.toLongLong()), 8, 16, QLatin1Char('0'));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        QString out = QStringLiteral("hex:");
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i)
                out += u',';
            // Without the uchar step a byte such as 0xF0 could be sign-extended and print as
            // fffffff0.
            out += QStringLiteral("%1").arg(uint(uchar(bytes[i])), 2, 16, QLatin1Char('0'));
        }
        return out;
    }
    default: return u'"' + Escape(value.toString(), u'"') + u'"';
    }
}
}

bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QString content = QString::fromUtf8(device.readAll());
    QString section;
    bool inSection = true;   // entries under a section line that cannot be read are skipped
    for (QStringView line : QStringView(content).split(u'\n')) {
        // Takes off the CR of a CRLF end as well; spaces inside quotes are not touched.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        qsizetype pos = 1;
        if (line.startsWith(u'[')) {
            QString name;
            // After a bad section line its entries are skipped up to the next readable one, so
            // they do not land in the wrong section.
            inSection = Unescape(line, pos, u']', name) && pos == line.size();
            section = name;
            continue;
        }
        if (!inSection)
            continue;
        QString entry;
        if (!line.startsWith(u'"') || !Unescape(line, pos, u'"', entry) || entry.isEmpty())
            continue;
        if (pos >= line.size() || line[pos] != u'=')
            continue;
        QVariant value;
        // An entry that occurs twice keeps its last value; an unreadable value is left out without
        // failing the read.
        if (ParseValue(line.mid(pos + 1), value))
            map.insert(section.isEmpty() ? entry : section + u'/' + entry, value);
    }
    return true;
}

bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    // Sections in key order; keys without a section first.
    QString out;
    QString current;
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first slash divides: "a/b/c" is entry "b/c" in section "a", which the reader
        // joins to the same key.
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString entry = slash < 0 ? it.key() : it.key().mid(slash + 1);
        // The flag is needed because current starts out equal to the empty section, which would
        // otherwise get no "[]" line when it comes first.
        if (first || section != current) {
            if (!first)
                out += u'\n';
            out += u'[' + Escape(section, u']') + QLatin1String("]\n");
            current = section;
            first = false;
        }
        out += u'"' + Escape(entry, u'"') + QLatin1String("\"=") + FormatValue(it.value()) + u'\n';
    }
    const QByteArray bytes = out.toUtf8();
    // A short write counts as a failure, as does the -1 of an error.
    return device.write(bytes) == bytes.size();
}
