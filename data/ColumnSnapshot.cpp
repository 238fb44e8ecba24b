#include "data/ColumnSnapshot.h"

#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"

#include <algorithm>

CColumnSnapshot::CColumnSnapshot(const CGenericTableData& table, const QString& column)
    : CColumnSnapshot(column, table.GetRowCount())
{
    CopyMore(table, RowCount());
}

CColumnSnapshot::CColumnSnapshot(const QString& column, int rows) : m_column(column)
{
    // Room only: the cells are made as they are copied, so that a copy made between the
    // window's events does not make a million empty cells in its first part.
    m_cells.reserve(std::size_t(std::max(rows, 0)));
    m_present.assign(std::size_t(std::max(rows, 0)), false);
}

bool CColumnSnapshot::CopyMore(const CGenericTableData& table, int count)
{
    const int end = std::min(RowCount(), m_copied + std::max(count, 0));
    // A column that comes into being meanwhile is read from there on, as a store after the copy would be.
    const int c = table.FindHeading(m_column);
    const int rows = table.GetRowCount();
    for (int r = m_copied; r < end; ++r) {
        const CGenericData* cell = c >= 0 && r < rows ? table.GetRow(r).CellAt(c) : nullptr;
        if (cell) {
            m_cells.emplace_back(cell->Value());
            m_present[std::size_t(r)] = true;
        } else {
            m_cells.emplace_back();
        }
    }
    m_copied = end;
    return IsComplete();
}

std::vector<const CGenericData*, CHugePageAllocator<const CGenericData*>> CColumnSnapshot::Cells() const
{
    // On large pages: on small ones, a million pointers cost the sort more in page faults than in reading.
    std::vector<const CGenericData*, CHugePageAllocator<const CGenericData*>> cells(m_present.size());
    for (std::size_t r = 0; r < cells.size(); ++r)
        cells[r] = Cell(int(r));
    return cells;
}

std::vector<int> CColumnSnapshot::RowsPassing(const CKeywordFilter& filter, QString* error) const
{
    return FilteredRows(
        RowCount(),
        [this](int r) {
            const CGenericData* cell = Cell(r);
            return cell && cell->Value().Type() == VT_BSTR ? cell->Value().TextView() : QStringView();
        },
        filter, error);
}
