#include "data/GenericDataRow.h"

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
