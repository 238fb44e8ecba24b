#include "data/ColumnSnapshot.h"

#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"

CColumnSnapshot::CColumnSnapshot(const CGenericTableData& table, const QString& column)
{
    const int rows = table.GetRowCount();
    const int c = table.FindHeading(column);
    m_cells.resize(std::size_t(rows));
    m_present.assign(std::size_t(rows), false);
    if (c < 0)
        return;
    for (int r = 0; r < rows; ++r) {
        if (const CGenericData* cell = table.GetRow(r).CellAt(c)) {
            m_cells[std::size_t(r)] = CGenericData(cell->Value());
            m_present[std::size_t(r)] = true;
        }
    }
}

std::vector<const CGenericData*> CColumnSnapshot::Cells() const
{
    std::vector<const CGenericData*> cells(m_present.size());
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
