#pragma once
#include "data/GenericData.h"
#include "data/GenericHeadings.h"
#include "data/HugePageAllocator.h"

#include <cstdint>
#include <new>
#include <vector>

class CArchive;

// One row of a table: its cells in column order. A row may hold fewer cells
// than the table has columns; a missing cell reads as an empty value.
//
// The cells of a results row (six columns) live inside the row itself, so a
// million-row table is one array of rows plus the texts, and sorting moves
// rows without chasing a pointer per comparison. Rows with more cells keep
// them in an array of their own. Cells hold no pointer into themselves, so a
// row moves by copying its bytes.
class CGenericDataRow {
public:
    static constexpr std::uint32_t kInlineCells = 6;

    CGenericDataRow() noexcept = default;
    CGenericDataRow(CGenericDataRow&& other) noexcept : m_repr(other.m_repr) { other.m_repr = SRepr(); }
    CGenericDataRow& operator=(CGenericDataRow&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            m_repr = other.m_repr;
            other.m_repr = SRepr();
        }
        return *this;
    }
    CGenericDataRow(const CGenericDataRow&) = delete;
    CGenericDataRow& operator=(const CGenericDataRow&) = delete;
    ~CGenericDataRow() { Destroy(); }
    friend void swap(CGenericDataRow& a, CGenericDataRow& b) noexcept
    {
        const SRepr t = a.m_repr;
        a.m_repr = b.m_repr;
        b.m_repr = t;
    }

    int GetSize() const { return int(m_repr.size); }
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
        return index >= 0 && std::uint32_t(index) < m_repr.size ? Cells() + index : nullptr;
    }
    void RemoveAll();

    // Makes this empty row a second holder of other's cells, for rows put into a new array
    // while the old one is still read: before either array goes, the holders of one of
    // them must Forget, so that every cell is freed once.
    void ShareCellsOf(const CGenericDataRow& other) noexcept { m_repr = other.m_repr; }
    // Lets go of the cells without freeing them (another holder frees them).
    void Forget() noexcept { m_repr = SRepr(); }

    void Serialize(CArchive& ar);
    // Writes the row with its tag when both classes are known (see WriteTaggedRow).
    bool WriteTagged(CArchive& ar, std::uint16_t rowTag, std::uint16_t cellTag) const
    {
        return WriteTaggedRow(ar, rowTag, cellTag, Cells(), m_repr.size);
    }

private:
    struct SRepr {
        std::uint32_t size = 0;
        std::uint32_t capacity = kInlineCells;
        union {
            alignas(CGenericData) unsigned char inlineCells[kInlineCells * sizeof(CGenericData)];
            CGenericData* heap;
        };
        SRepr() : heap(nullptr) { }
    };

    CGenericData* Cells()
    {
        return m_repr.capacity > kInlineCells ? m_repr.heap
                                              : std::launder(reinterpret_cast<CGenericData*>(m_repr.inlineCells));
    }
    const CGenericData* Cells() const { return const_cast<CGenericDataRow*>(this)->Cells(); }
    // Exactly count cells of room (rows gain columns one at a time and a
    // million rows add up).
    void Reserve(std::uint32_t count);
    // Appends empty cells up to count.
    void Grow(std::uint32_t count);
    void Destroy() noexcept;

    SRepr m_repr;
};

// The rows of a table, in display order.
using CRowArray = std::vector<CGenericDataRow, CHugePageAllocator<CGenericDataRow>>;
