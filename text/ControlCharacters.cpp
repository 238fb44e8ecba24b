/*
 * Finds control characters and replaces, escapes or drops them, depending on where the text goes
 * next. The two QString functions first ask HoldsControlCharacter and return the text itself when
 * there is none; the XML filter works on UTF-8 bytes in place.
 */
#include "text/ControlCharacters.h"

#include <algorithm>

bool HoldsControlCharacter(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return IsControlCharacter(c.unicode()); });
}

QString ControlsToSpaces(const QString& text)
{
    if (!HoldsControlCharacter(text))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const bool space = IsControlCharacter(c.unicode()) || c == u' ';
        // Dropping a space at the start or after another space trims the front and joins runs:
        // TAB, "a", LF, LF, "b" gives "a b". At most one space can then be left at the end.
        if (space && (clean.isEmpty() || clean.back() == u' '))
            continue;
        clean.append(space ? QChar(u' ') : c);
    }
    if (clean.endsWith(u' '))
        clean.chop(1);
    return clean;
}

QString EscapeControls(const QString& text, bool lineEnds)
{
    if (!HoldsControlCharacter(text))
        return text;
    QString escaped;
    for (const QChar c : text) {
        if (!lineEnds && (c == u'\t' || c == u'\n' || c == u'\r')) {
            escaped += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\t': escaped += QLatin1String("\\t"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        default:
            if (IsControlCharacter(c.unicode()))
                escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

QByteArray WithoutXmlForbiddenCharacters(QByteArray utf8)
{
    // Bytes below 0x80 never occur inside a multi-byte sequence, so each is a character of its
    // own; U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    const qsizetype n = utf8.size();
    // Read as unsigned, since a signed 0xEF would be negative and pass for a control below 0x20.
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(utf8[i]); };
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = at(i);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        if (c == 0xEF && i + 2 < n && at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)) {
            i += 2;
            continue;
        }
        // kept never exceeds i, so this overwrites only bytes already read.
        utf8[kept++] = char(c);
    }
    utf8.truncate(kept);
    return utf8;
}
