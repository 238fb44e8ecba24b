#include "text/ControlCharacters.h"

#include <algorithm>

QString ControlsToSpaces(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return IsControlCharacter(c.unicode()); }))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const bool space = IsControlCharacter(c.unicode()) || c == u' ';
        if (space && (clean.isEmpty() || clean.back() == u' '))
            continue;
        clean.append(space ? QChar(u' ') : c);
    }
    if (clean.endsWith(u' '))
        clean.chop(1);
    return clean;
}

QString EscapeControls(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return IsControlCharacter(c.unicode()); }))
        return text;
    QString escaped;
    for (const QChar c : text) {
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
