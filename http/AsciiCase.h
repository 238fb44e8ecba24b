/*
 * Folds and compares text with only A to Z treated as case-insensitive; the comparisons all rest
 * on AsciiLowerChar, so they agree on which letters match.
 */
#pragma once
#include <QString>

// Letter case is ignored for A to Z only, as everywhere in this program.
inline char16_t AsciiLowerChar(char16_t c)
{
    // 'Q' (81) becomes 'q' (113), while 'Ä' comes back unchanged.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

inline QString AsciiLower(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = QChar(AsciiLowerChar(c.unicode()));
    return result;
}

inline bool EqualsNoCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i].unicode()) != AsciiLowerChar(b[i].unicode()))
            return false;
    return true;
}

inline bool StartsWithNoCase(const QString& text, const QString& prefix)
{
    // The size test comes first so that a too short text skips the copy.
    return text.size() >= prefix.size() && EqualsNoCase(text.left(prefix.size()), prefix);
}

inline bool ContainsNoCase(const QString& text, const QString& part)
{
    return AsciiLower(text).contains(AsciiLower(part));
}
