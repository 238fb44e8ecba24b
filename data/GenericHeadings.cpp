#include "data/GenericHeadings.h"

namespace {
inline char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}
}

bool EqualFoldingAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode()))
            return false;
    }
    return true;
}

QString CGenericHeadings::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return QString();
    return m_names[index];
}

int CGenericHeadings::Find(QStringView name) const
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < GetSize(); ++i) {
        if (EqualFoldingAsciiCase(m_names[i], name))
            return i;
    }
    return -1;
}
