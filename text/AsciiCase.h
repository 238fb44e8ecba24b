#pragma once
#include <QString>
#include <QStringView>

// Letter case is ignored for A to Z only, as everywhere in this program: Qt's
// Unicode folding would also match the long s or the Kelvin sign to s and k.
constexpr char16_t AsciiLowerChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

QString AsciiLower(const QString& text);
bool EqualsNoCase(QStringView a, QStringView b);
bool StartsWithNoCase(QStringView text, QStringView prefix);
bool ContainsNoCase(const QString& text, const QString& part);

// Below zero, zero or above zero as a sorts before, with or after b, on code
// units; the end of a text counts as a zero unit and a zero unit ends the comparison.
int CompareNoCase(QStringView a, QStringView b);
