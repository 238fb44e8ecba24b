#pragma once
#include "data/GenericDataRow.h"
#include "data/GenericHeadings.h"
#include "data/SortableObArray.h"
#include "data/Variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CArchive;
class CRowFinder;

// The results table: rows of variant cells addressed by column name. A column
// comes into being when a value is first stored under its name, a row when a
// value is stored one past the last row. Column names ignore the letter case
// of A to Z. Out-of-range rows and unknown names are not errors: reads give
// empty values, stores give false, finds give -1.
class CGenericTableData : public CSortableObArray<CGenericDataRow> {
public:
    CGenericTableData();
    virtual ~CGenericTableData();
    CGenericTableData(const CGenericTableData&) = delete;
    CGenericTableData& operator=(const CGenericTableData&) = delete;

    int GetRowCount() const { return GetSize(); }
    const CGenericDataRow& GetRow(int index) const { return GetAt(index); }

    const CGenericHeadings& Headings() const { return m_headings; }
    int GetColumnCount() const { return m_headings.GetSize(); }
    // Index of the first column named name (A to Z folded), or -1.
    int FindHeading(const QString& name) const { return m_headings.Find(name); }
    QString GetHeading(int index) const { return m_headings.GetAt(index); }
    // False when a column of that name exists; rows are not touched.
    bool AddColumn(const QString& name);

    // Appends a row with one empty cell per column and returns its index.
    int AddRow();
    // Stores a copy of value; creates the column if needed (even when the
    // store then fails) and appends a row when row equals the row count.
    bool SetValue(int row, const QString& column, const CVariant& value);
    CVariant GetValue(int row, const QString& column) const;
    // The cell's text form with the user's decimal separator; empty for an
    // empty or missing cell and for a value without a text form.
    QString GetText(int row, const QString& column) const;
    // The first row whose cell in column matches value exactly (same type,
    // same payload, texts letter case included), or -1; an empty value gives -1.
    // Kept fast on large tables by an index over the column last searched.
    int FindRow(const QString& column, const CVariant& value) const;
    // A big removal or return of rows leaves the find index to be built again; this builds
    // up to rows more rows of it, so that it can be done between the window's events.
    // True while more is left (a find meanwhile finishes it at once).
    bool BuildFindIndexPart(std::size_t rows);
    bool IsFindIndexBuilding() const;

    virtual bool RemoveRow(int row);
    // Removes the rows at the given indices (any order, repeats and
    // out-of-range ones ignored) in one pass; the others keep their order.
    // Returns the number removed.
    int RemoveRows(std::vector<int> rows);
    // Takes the rows at the given indices (ascending, no repeats, in range) out of the
    // table in one pass, in their order; the others keep theirs. For an undo.
    CRowArray TakeRows(const std::vector<int>& rows);
    // Puts rows back at the indices at (ascending) that TakeRows took them from;
    // rows past the table's end are appended.
    void PutBackRows(const std::vector<int>& at, CRowArray rows);
    // Deletes every row, last to first; with alsoColumns the names go too.
    // Calls OnRowsChanged(true) at the end.
    void RemoveAllRows(bool alsoColumns);
    virtual void OnRowsChanged(bool changed);

    // Ascending puts texts A to Z (letter case ignored), numbers largest
    // first, dates earliest first and empty cells, then rows without the
    // cell, last; descending reverses all of it. An unknown name changes nothing.
    void SortByColumn(const QString& column, bool ascending);
    static int CompareRows(const CGenericDataRow& x, const CGenericDataRow& y, std::intptr_t column);
    // Moves row order[i] to position i (an order SortOrder made); rows added
    // after the order was made keep their places after those.
    void ApplyOrder(std::vector<int> order);
    // Takes rows in one step as its first rows.size() rows: they hold those rows in a new
    // order (newPlace[r] is where row r went, see CStagedRowOrder). Rows past them keep
    // their places after them; rows gets the old array, whose rows the new one now holds.
    void SwapInOrder(CRowArray& rows, const std::vector<int>& newPlace);
    // Stores values[r] in row r of column (created when missing), for the
    // first values.size() rows; one pass, without a name lookup per row.
    void SetColumnValues(const QString& column, const std::vector<CVariant>& values);
    // The same for rows from to to-1 only, so that a million values can be stored a part at a time.
    void SetColumnValues(const QString& column, const std::vector<CVariant>& values, std::size_t from, std::size_t to);
    // Grows each time rows move or go (sorts, removals, loads, swaps), not when rows are
    // added or cells change: work made on a copy of the rows fits while it is unchanged.
    std::uint64_t LayoutGeneration() const { return m_layoutGeneration; }
    // Grows with every change at all (rows added, moved or gone, cells or columns stored):
    // what was made from the table is still true while it is unchanged.
    std::uint64_t ChangeGeneration() const { return m_changeGeneration; }

    // The full path of the file the table was last loaded from; empty until then.
    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& path) { m_filePath = path; }

    // Exchanges the whole contents (rows, column names, file path, find index) with other,
    // so a table read elsewhere can take the place of this one without a copy.
    void Swap(CGenericTableData& other) noexcept;

    // Writes or reads the column names and the rows. Reading reports damaged
    // rows and cells through the archive and keeps what was read before them;
    // a failure in the column names is raised to the caller.
    virtual void Serialize(CArchive& ar);
    // Reads as Serialize does, but no more than the first maxRows rows.
    void LoadFirstRows(CArchive& ar, std::uint32_t maxRows);

    // The stored file in parts, for a big table written between the window's events: the
    // column names and a row count, then rows [first, last) as often as needed into the same
    // archive. Together they write exactly what Serialize writes.
    void StoreHead(CArchive& ar, int rowCount);
    void StoreRows(CArchive& ar, int first, int last);

protected:
    void SerializeTable(CArchive& ar);

private:
    void RowsMoved();
    // As RowsMoved, but the find index follows the rows (row r to newPlace[r], -1: removed)
    // instead of being dropped; an empty newPlace starts it again, to be built in parts.
    void RowsMovedTo(const std::vector<int>& newPlace);
    // The most rows removed or put back at once for which the find index follows.
    static constexpr std::size_t kFollowedRows = 4096;
    bool FollowsFewRows(std::size_t rows) const;
    // Before rows go: with few of them, they leave the find index and the places the
    // others move to are to be filled in; else empty (the index is dropped).
    std::vector<int> FollowRemoval(const std::vector<int>& rows);
    // Takes the rows at rows (ascending, no repeats, in range) out in one pass, each to out.
    void TakeOut(const std::vector<int>& rows, const std::function<void(CGenericDataRow&&)>& out);

    CGenericHeadings m_headings;
    QString m_filePath;
    std::unique_ptr<CRowFinder> m_finder;
    std::uint64_t m_layoutGeneration = 0;
    std::uint64_t m_changeGeneration = 0;
};
