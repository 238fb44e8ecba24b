#pragma once
#include "data/GenericData.h"

#include <QString>

#include <vector>

class CGenericTableData;
class CKeywordFilter;

// A copy of one column of a table (texts shared, not copied), taken on the
// window thread in a few milliseconds, so that a sort or filter of a million
// rows can read it on another thread while the table goes on changing.
class CColumnSnapshot {
public:
    CColumnSnapshot() = default;
    // The column named column (A to Z folded); every row reads as missing when there is none.
    CColumnSnapshot(const CGenericTableData& table, const QString& column);

    int RowCount() const { return int(m_present.size()); }
    // The row's cell, or nullptr when the row has none.
    const CGenericData* Cell(int row) const
    {
        return m_present[std::size_t(row)] ? &m_cells[std::size_t(row)] : nullptr;
    }
    // The cells of every row, as SortOrder takes them.
    std::vector<const CGenericData*> Cells() const;
    // The rows whose text passes filter, ascending, as FilteredRows reads a keyword column
    // (every row, and the reason in error, for an expression too complex to decide one).
    std::vector<int> RowsPassing(const CKeywordFilter& filter, QString* error = nullptr) const;

private:
    std::vector<CGenericData> m_cells;
    std::vector<bool> m_present;
};
