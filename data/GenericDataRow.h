#pragma once
#include "data/GenericData.h"
#include "data/GenericHeadings.h"

#include <vector>

class CArchive;

// One row of a table: its cells in column order. A row may hold fewer cells
// than the table has columns; a missing cell reads as an empty value.
class CGenericDataRow {
public:
    int GetSize() const { return int(m_cells.size()); }
    // Gives a row without cells one empty cell per column; a row with cells is left alone.
    void InitCells(const CGenericHeadings& headings);
    // Stores a copy of value in cell index, first appending empty cells up to
    // it; false for a negative index.
    bool SetCell(int index, const CVariant& value);
    // A copy of cell index, or an empty value when there is no such cell.
    CVariant GetCell(int index) const;
    // The cell itself without a copy, or nullptr when there is no such cell.
    const CGenericData* CellAt(int index) const
    {
        return index >= 0 && index < GetSize() ? &m_cells[std::size_t(index)] : nullptr;
    }
    void RemoveAll() { m_cells.clear(); }

    void Serialize(CArchive& ar);

private:
    std::vector<CGenericData> m_cells;
};
