#include "data/GenericDataRow.h"

#include "data/Archive.h"

void CGenericDataRow::InitCells(const CGenericHeadings& headings)
{
    if (m_cells.empty())
        m_cells.resize(std::size_t(headings.GetSize()));
}

bool CGenericDataRow::SetCell(int index, const CVariant& value)
{
    if (index < 0)
        return false;
    if (index >= GetSize()) {
        // Exact capacity: rows gain columns one at a time and a million rows add up.
        m_cells.reserve(std::size_t(index) + 1);
        m_cells.resize(std::size_t(index) + 1);
    }
    m_cells[std::size_t(index)] = value;
    return true;
}

CVariant CGenericDataRow::GetCell(int index) const
{
    const CGenericData* cell = CellAt(index);
    return cell ? cell->Value() : CVariant();
}

void CGenericDataRow::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDWord(std::uint32_t(m_cells.size()));
        for (CGenericData& cell : m_cells) {
            ar.WriteObjectTag(kGenericDataClass);
            cell.Serialize(ar);
        }
        return;
    }
    m_cells.clear();
    std::uint32_t count = 0;
    try {
        count = ar.ReadDWord();
    } catch (const CArchiveException& e) {
        ar.ReportException(e);
    }
    // A tag and a type word at least per cell: a damaged count reserves no more than the file holds.
    m_cells.reserve(ar.Plausible(count, 4));
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            if (!ar.ReadObjectTag(kGenericDataClass)) {
                m_cells.clear();
                break;
            }
        } catch (const CArchiveException& e) {
            ar.ReportException(e);
            break;
        }
        m_cells.emplace_back().Serialize(ar);
    }
}
