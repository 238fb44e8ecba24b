#include "data/GenericTableData.h"

#include "data/Archive.h"
#include "data/RowFinder.h"
#include "data/RowSort.h"

#include <algorithm>
#include <climits>
#include <functional>

CGenericTableData::CGenericTableData() : m_finder(std::make_unique<CRowFinder>()) { }

CGenericTableData::~CGenericTableData()
{
    // Last to first, as the rows were made.
    while (!m_elements.empty())
        m_elements.pop_back();
}

bool CGenericTableData::AddColumn(const QString& name)
{
    if (FindHeading(name) != -1)
        return false;
    m_headings.Add(name);
    ++m_changeGeneration;
    return true;
}

int CGenericTableData::AddRow()
{
    m_elements.emplace_back();
    m_elements.back().InitCells(m_headings);
    ++m_changeGeneration;
    return GetSize() - 1;
}

bool CGenericTableData::SetValue(int row, const QString& column, const CVariant& value)
{
    int c = FindHeading(column);
    if (c == -1) {
        AddColumn(column);
        c = FindHeading(column);
    }
    if (row == GetSize())
        AddRow();
    if (row < 0 || row >= GetSize() || c < 0)
        return false;
    ++m_changeGeneration;

    CGenericDataRow& target = m_elements[std::size_t(row)];
    if (!m_finder->IsFor(c))
        return target.SetCell(c, value);

    const CGenericData* cell = target.CellAt(c);
    if (cell && cell->Value().Matches(value)) {
        // The same text again (a merge stores the keyword every time):
        // nothing would change.
        if (value.Type() == VT_BSTR)
            return true;
        return target.SetCell(c, value);
    }
    if (cell)
        m_finder->Remove(m_elements, row, cell->Value());
    const bool stored = target.SetCell(c, value);
    m_finder->Add(m_elements, row, target.CellAt(c)->Value());
    return stored;
}

CVariant CGenericTableData::GetValue(int row, const QString& column) const
{
    if (row < 0 || row >= GetSize())
        return CVariant();
    const int c = FindHeading(column);
    if (c < 0)
        return CVariant();
    return m_elements[std::size_t(row)].GetCell(c);
}

QString CGenericTableData::GetText(int row, const QString& column) const
{
    if (row < 0 || row >= GetSize())
        return QString();
    const CGenericData* cell = m_elements[std::size_t(row)].CellAt(FindHeading(column));
    return cell ? cell->Value().ToDisplayText() : QString();
}

int CGenericTableData::FindRow(const QString& column, const CVariant& value) const
{
    const int c = FindHeading(column);
    if (c == -1 || value.IsEmpty())
        return -1;
    return m_finder->Find(m_elements, c, value);
}

bool CGenericTableData::BuildFindIndexPart(std::size_t rows)
{
    return !m_finder->BuildPart(m_elements, rows);
}

bool CGenericTableData::IsFindIndexBuilding() const
{
    return m_finder->IsBuilding();
}

bool CGenericTableData::RemoveRow(int row)
{
    if (row < 0 || row >= GetSize())
        return false;
    if (row == GetSize() - 1 && m_finder->Column() >= 0) {
        if (const CGenericData* cell = m_elements.back().CellAt(m_finder->Column()))
            m_finder->Remove(m_elements, row, cell->Value());
    } else {
        RowsMoved();
    }
    m_elements.erase(m_elements.begin() + row);
    ++m_changeGeneration;
    return true;
}

int CGenericTableData::RemoveRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::lower_bound(rows.begin(), rows.end(), GetSize()), rows.end());
    rows.erase(rows.begin(), std::lower_bound(rows.begin(), rows.end(), 0));
    if (rows.empty())
        return 0;
    TakeOut(rows, [](CGenericDataRow&&) { });
    return int(rows.size());
}

CRowArray CGenericTableData::TakeRows(const std::vector<int>& rows)
{
    CRowArray taken;
    if ((m_elements.size() - rows.size()) * 4 > rows.size() || FollowsFewRows(rows.size())) {
        taken.reserve(rows.size());
        TakeOut(rows, [&taken](CGenericDataRow&& row) { taken.push_back(std::move(row)); });
        return taken;
    }
    // Four rows go for each that stays, or more: those that stay move to an array of their
    // own and those taken keep the table's, which PutBackRows fills again. A delete of
    // every row then fills no new array at all: memory not touched before costs the window
    // thread dearly at first touch. The new array has the old one's room, so that rows
    // merged in later do not move the table (its room is only touched as it fills).
    CRowArray kept;
    kept.reserve(m_elements.capacity());
    std::size_t next = 0;
    for (std::size_t r = 0; r < m_elements.size(); ++r) {
        if (next < rows.size() && std::size_t(rows[next]) == r) {
            if (next != r)
                m_elements[next] = std::move(m_elements[r]);
            ++next;
        } else {
            kept.push_back(std::move(m_elements[r]));
        }
    }
    m_elements.resize(next);
    m_elements.swap(kept);
    RowsMovedTo({});
    return kept;
}

void CGenericTableData::TakeOut(const std::vector<int>& rows, const std::function<void(CGenericDataRow&&)>& out)
{
    // One pass: each row that stays moves up over the rows taken before it.
    std::vector<int> newPlace = FollowRemoval(rows);
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < m_elements.size(); ++r) {
        if (next < rows.size() && std::size_t(rows[next]) == r) {
            out(std::move(m_elements[r]));
            ++next;
            if (!newPlace.empty())
                newPlace[r] = -1;
            continue;
        }
        if (!newPlace.empty())
            newPlace[r] = int(kept);
        if (kept != r)
            m_elements[kept] = std::move(m_elements[r]);
        ++kept;
    }
    m_elements.resize(kept);
    RowsMovedTo(newPlace);
}

void CGenericTableData::PutBackRows(const std::vector<int>& at, CRowArray rows)
{
    // Merged from the back into the array itself, which kept its room when the rows were
    // taken: no new array of a million rows to fill on the window thread. Row i lands at
    // at[i], or after the rows kept when that is past them.
    const std::size_t kept = m_elements.size();
    const std::size_t total = kept + rows.size();
    const int indexed = FollowsFewRows(rows.size()) ? m_finder->Column() : -1;
    const auto lands = [&at, kept](std::size_t i) { return std::min(std::size_t(at[i]), kept + i); };
    if (indexed < 0 && rows.capacity() >= total) {
        // The rows kept the table's room when they were taken (TakeRows): the table's rows
        // join them there, merged from the back. Row i never lands before index i, so no
        // row is written over before it moved.
        std::size_t old = kept;
        std::size_t next = rows.size();
        rows.resize(total);
        for (std::size_t to = total; to-- > 0 && old > 0;) {
            if (next > 0 && lands(next - 1) == to) {
                if (--next != to)
                    rows[to] = std::move(rows[next]);
            } else {
                rows[to] = std::move(m_elements[--old]);
            }
        }
        m_elements.swap(rows);
        RowsMovedTo({});
        return;
    }
    std::vector<int> newPlace;
    if (indexed >= 0)
        newPlace.resize(kept);
    std::vector<int> putAt;
    m_elements.resize(total);
    std::size_t old = kept;
    std::size_t next = rows.size();
    for (std::size_t to = total; to-- > 0;) {
        if (next > 0 && lands(next - 1) == to) {
            m_elements[to] = std::move(rows[--next]);
            if (indexed >= 0)
                putAt.push_back(int(to));
        } else {
            m_elements[to] = std::move(m_elements[--old]);
            if (indexed >= 0)
                newPlace[old] = int(to);
        }
    }
    // The rows back in the table join the index where the others moved to.
    RowsMovedTo(newPlace);
    if (indexed >= 0 && m_finder->IsFor(indexed)) {
        for (auto row = putAt.rbegin(); row != putAt.rend(); ++row) {
            if (const CGenericData* cell = m_elements[std::size_t(*row)].CellAt(indexed))
                m_finder->Add(m_elements, *row, cell->Value());
        }
    }
}

void CGenericTableData::RemoveAllRows(bool alsoColumns)
{
    while (!m_elements.empty())
        m_elements.pop_back();
    m_elements.shrink_to_fit();
    if (alsoColumns)
        m_headings.RemoveAll();
    RowsMoved();
    OnRowsChanged(true);
}

void CGenericTableData::OnRowsChanged(bool) { }

int CGenericTableData::CompareRows(const CGenericDataRow& x, const CGenericDataRow& y, std::intptr_t column)
{
    const CGenericData* a = x.CellAt(int(column));
    const CGenericData* b = y.CellAt(int(column));
    if (a && !b)
        return -1;
    if (!a && b)
        return 1;
    if (!a && !b)
        return 0;
    return b->CompareTo(a->Value(), false);
}

void CGenericTableData::SortByColumn(const QString& column, bool ascending)
{
    const int c = FindHeading(column);
    if (c < 0 || GetSize() < 2)
        return;   // every pair compares equal: nothing would move
    // The same steps as Sort with CompareRows (or its negation), on sort keys.
    SortRowsByColumn(m_elements, c, !ascending);
    RowsMoved();
}

void CGenericTableData::ApplyOrder(std::vector<int> order)
{
    // The find index follows the rows instead of being built again over a million of
    // them at the next find (a merge's).
    std::vector<int> newPlace;
    if (m_finder->Column() >= 0) {
        newPlace.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] >= 0 && std::size_t(order[i]) < newPlace.size())
                newPlace[std::size_t(order[i])] = int(i);
        }
    }
    ApplyRowOrder(m_elements, std::move(order));
    ++m_layoutGeneration;
    m_finder->Renumber(newPlace);
}

void CGenericTableData::SwapInOrder(CRowArray& rows, const std::vector<int>& newPlace)
{
    for (std::size_t r = rows.size(); r < m_elements.size(); ++r)
        rows.push_back(std::move(m_elements[r]));
    m_elements.swap(rows);
    ++m_layoutGeneration;
    m_finder->Renumber(newPlace);
}

void CGenericTableData::SetColumnValues(const QString& column, const std::vector<CVariant>& values)
{
    SetColumnValues(column, values, 0, values.size());
}

void CGenericTableData::SetColumnValues(const QString& column, const std::vector<CVariant>& values, std::size_t from,
                                        std::size_t to)
{
    // As SetValue: no store, no new column.
    to = std::min({to, values.size(), m_elements.size()});
    if (from >= to)
        return;
    AddColumn(column);
    const int c = FindHeading(column);
    for (std::size_t r = from; r < to; ++r)
        m_elements[r].SetCell(c, values[r]);
    ++m_changeGeneration;
    if (m_finder->IsFor(c))
        m_finder->Invalidate();
}

void CGenericTableData::Swap(CGenericTableData& other) noexcept
{
    using std::swap;
    ++m_layoutGeneration;
    ++other.m_layoutGeneration;
    ++m_changeGeneration;
    ++other.m_changeGeneration;
    swap(m_elements, other.m_elements);
    swap(m_headings, other.m_headings);
    swap(m_filePath, other.m_filePath);
    swap(m_finder, other.m_finder);
}

void CGenericTableData::RowsMoved()
{
    ++m_layoutGeneration;
    ++m_changeGeneration;
    m_finder->Invalidate();
}

bool CGenericTableData::FollowsFewRows(std::size_t rows) const
{
    // Following the index costs a pass over it and a lookup per row removed or put back;
    // dropping it costs hashing every keyword at the next find. A few rows are followed,
    // many dropped, so that neither ever stalls the window for long.
    return m_finder->Column() >= 0 && rows <= kFollowedRows;
}

std::vector<int> CGenericTableData::FollowRemoval(const std::vector<int>& rows)
{
    std::vector<int> newPlace;
    if (!FollowsFewRows(rows.size()))
        return newPlace;
    for (const int row : rows) {
        if (row >= 0 && std::size_t(row) < m_elements.size())
            m_finder->LetGo(m_elements, row);
    }
    newPlace.resize(m_elements.size());
    return newPlace;
}

void CGenericTableData::RowsMovedTo(const std::vector<int>& newPlace)
{
    ++m_layoutGeneration;
    ++m_changeGeneration;
    // Following the rows costs a pass over the index; building it again at the next
    // find hashes every keyword of the table.
    if (newPlace.empty())
        m_finder->Restart();
    else
        m_finder->Renumber(newPlace);
}

void CGenericTableData::Serialize(CArchive& ar)
{
    SerializeTable(ar);
}

void CGenericTableData::StoreHead(CArchive& ar, int rowCount)
{
    m_headings.Serialize(ar);
    ar.WriteDWord(std::uint32_t(rowCount));
}

void CGenericTableData::StoreRows(CArchive& ar, int first, int last)
{
    // The archive remembers the classes it has described, so the parts of one file share them.
    std::uint16_t rowTag = ar.ClassTag(kGenericDataRowClass);
    std::uint16_t cellTag = ar.ClassTag(kGenericDataClass);
    for (int r = first; r < last; ++r) {
        CGenericDataRow& row = m_elements[std::size_t(r)];
        if (rowTag && cellTag && row.WriteTagged(ar, rowTag, cellTag))
            continue;
        ar.WriteObjectTag(kGenericDataRowClass);
        row.Serialize(ar);
        rowTag = ar.ClassTag(kGenericDataRowClass);
        cellTag = ar.ClassTag(kGenericDataClass);
    }
}

void CGenericTableData::SerializeTable(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreHead(ar, GetRowCount());
        StoreRows(ar, 0, GetRowCount());
        return;
    }
    LoadFirstRows(ar, UINT32_MAX);
}

void CGenericTableData::LoadFirstRows(CArchive& ar, std::uint32_t maxRows)
{
    m_headings.RemoveAll();
    RowsMoved();
    m_headings.Serialize(ar);
    RemoveAllRows(false);
    std::uint32_t count = 0;
    try {
        count = ar.ReadDWord();
    } catch (const CArchiveException& e) {
        ar.ReportException(e);
    }
    // A tag and a cell count at least per row.
    count = std::min(count, maxRows);
    m_elements.reserve(ar.Plausible(count, 6));
    for (std::uint32_t i = 0; i < count && m_elements.size() < std::size_t(INT_MAX); ++i) {
        try {
            if (!ar.ReadObjectTag(kGenericDataRowClass)) {
                RemoveAllRows(false);
                break;
            }
        } catch (const CArchiveException& e) {
            ar.ReportException(e);
            break;
        }
        m_elements.emplace_back().Serialize(ar);
    }
    RowsMoved();
}
