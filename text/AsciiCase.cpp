/*
 * Compares and searches text with only A to Z folded, code unit by code unit through
 * AsciiLowerChar. No locale takes part, so results are the same on each machine.
 */
#include "text/AsciiCase.h"

QString AsciiLower(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = QChar(AsciiLowerChar(c.unicode()));
    return result;
}

bool EqualsNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i].unicode()) != AsciiLowerChar(b[i].unicode()))
            return false;
    return true;
}

// An empty prefix matches any text.
bool StartsWithNoCase(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.left(prefix.size()), prefix);
}

bool ContainsNoCase(const QString& text, const QString& part)
{
    return AsciiLower(text).contains(AsciiLower(part));
}

int CompareNoCase(QStringView a, QStringView b)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    for (qsizetype i = 0;; ++i) {
        const int f = i < na ? int(AsciiLowerChar(pa[i])) : 0;
        const int l = i < nb ? int(AsciiLowerChar(pb[i])) : 0;
        if (f != l)
            return f - l;
        // Both texts have ended or both hold a zero unit here, so the loop always stops. "ab"
        // against "abc" stops earlier with 0 - 99 = -99.
        if (f == 0)
            return 0;
    }
}
