#pragma once
#include "data/GenericData.h"
#include "data/HugePageAllocator.h"

#include <QString>

#include <vector>

class CGenericTableData;
class CKeywordFilter;

// A copy of one column of a table (texts shared, not copied), so that a sort or
// filter of a million rows can read it on another thread while the table goes
// on changing. A long copy can be taken a part at a time (CopyMore), between
// the window's events.
class CColumnSnapshot {
public:
    CColumnSnapshot() = default;
    // The column named column (A to Z folded) of every row; every row reads as missing
    // when there is none.
    CColumnSnapshot(const CGenericTableData& table, const QString& column);
    // Room for the first rows rows of the column, none of them copied yet.
    CColumnSnapshot(const QString& column, int rows);

    // Copies the next rows (at most count) from table; true once every row is in.
    // The table must have kept its rows in place since the copy began.
    bool CopyMore(const CGenericTableData& table, int count);
    bool IsComplete() const { return m_copied == RowCount(); }

    int RowCount() const { return int(m_present.size()); }
    // The row's cell, or nullptr when the row has none.
    const CGenericData* Cell(int row) const
    {
        return m_present[std::size_t(row)] ? &m_cells[std::size_t(row)] : nullptr;
    }
    // The cells of every row, as SortOrder takes them.
    std::vector<const CGenericData*, CHugePageAllocator<const CGenericData*>> Cells() const;
    // The rows whose text passes filter, ascending, as FilteredRows reads a keyword column
    // (every row, and the reason in error, for an expression too complex to decide one).
    std::vector<int> RowsPassing(const CKeywordFilter& filter, QString* error = nullptr) const;

private:
    QString m_column;
    int m_copied = 0;
    std::vector<CGenericData> m_cells;
    std::vector<bool> m_present;
};
