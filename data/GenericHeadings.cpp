/*
 * Finds column names by position or by text, and stores them as a count followed by the names in
 * column order.
 */
#include "data/GenericHeadings.h"

#include "data/Archive.h"
#include "text/AsciiCase.h"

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
        if (EqualsNoCase(m_names[i], name))
            return i;
    }
    return -1;
}

void CGenericHeadings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(std::uint32_t(m_names.size()));
        for (const QString& name : m_names)
            ar.WriteString(name);
        return;
    }
    m_names.clear();
    const std::uint32_t count = ar.ReadCount();
    // A name takes at least one byte, which bounds the room reserved for a damaged count; the loop
    // still follows the count as read.
    m_names.reserve(qsizetype(ar.Plausible(count, 1)));
    for (std::uint32_t i = 0; i < count; ++i)
        m_names.append(ar.ReadString());
}
