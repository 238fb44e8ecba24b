#include "data/GenericData.h"

namespace {
inline int FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? int(c) + ('a' - 'A') : int(c);
}

template <typename T>
int CompareNumbersLargestFirst(T a, T b)
{
    if (a < b)
        return 1;
    if (b < a)
        return -1;
    return 0;
}

// A text cell compares with the text form of the other value.
QString TextOf(const CVariant& value)
{
    return value.Type() == VT_BSTR ? value.TextValue() : value.ToDisplayText();
}
}

int CompareTextsFoldingAsciiCase(QStringView a, QStringView b)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    for (qsizetype i = 0;; ++i) {
        const int f = i < na ? FoldAscii(pa[i]) : 0;
        const int l = i < nb ? FoldAscii(pb[i]) : 0;
        if (f != l)
            return f - l;
        if (f == 0)
            return 0;
    }
}

int CompareTextsExactly(QStringView a, QStringView b)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    for (qsizetype i = 0;; ++i) {
        const char16_t f = i < na ? pa[i] : 0;
        const char16_t l = i < nb ? pb[i] : 0;
        if (f != l)
            return f < l ? -1 : 1;
        if (f == 0)
            return 0;
    }
}

int CGenericData::CompareTo(const CVariant& a, bool caseSensitive) const
{
    const CVariant& b = m_value;
    if (b.IsEmpty() && !a.IsEmpty())
        return -1;
    if (!b.IsEmpty() && a.IsEmpty())
        return 1;
    switch (b.Type()) {
    case VT_I1: return CompareNumbersLargestFirst(a.AsI1(), b.AsI1());
    case VT_UI1: return CompareNumbersLargestFirst(a.AsUI1(), b.AsUI1());
    case VT_I2: return CompareNumbersLargestFirst(a.AsI2(), b.AsI2());
    case VT_I4: return CompareNumbersLargestFirst(a.AsI4(), b.AsI4());
    case VT_R4: return CompareNumbersLargestFirst(a.AsR4(), b.AsR4());
    case VT_R8: return CompareNumbersLargestFirst(a.AsR8(), b.AsR8());
    case VT_DATE: return -CompareNumbersLargestFirst(a.AsR8(), b.AsR8());
    case VT_BSTR: {
        if (a.Type() == VT_BSTR) {
            return caseSensitive ? CompareTextsExactly(a.TextView(), b.TextView())
                                 : CompareTextsFoldingAsciiCase(a.TextView(), b.TextView());
        }
        const QString textA = TextOf(a);
        return caseSensitive ? CompareTextsExactly(textA, b.TextView())
                             : CompareTextsFoldingAsciiCase(textA, b.TextView());
    }
    default: return 0;
    }
}
