/*
 * Manages the memory of a row's cells and stores or loads them. The capacity alone tells whether
 * the cells lie inside the row or in a heap array. SetCell, InitCells and loading add cells
 * through Grow, which gets its room from Reserve, and Destroy brings the row back to its empty
 * inline state.
 */
#include "data/GenericDataRow.h"

#include "data/Archive.h"

#include <algorithm>
#include <cstring>

void CGenericDataRow::Destroy() noexcept
{
    CGenericData* cells = Cells();
    for (std::uint32_t i = m_repr.size; i > 0; --i)
        cells[i - 1].~CGenericData();
    if (m_repr.capacity > kInlineCells)
        ::operator delete(m_repr.heap);
    m_repr = SRepr();
}

void CGenericDataRow::RemoveAll()
{
    Destroy();
}

void CGenericDataRow::Reserve(std::uint32_t count)
{
    if (count <= m_repr.capacity)
        return;
    // Raw memory, as the cells arrive by their bytes; the old array is later freed without running
    // destructors, since its cells live on here.
    auto* heap = static_cast<CGenericData*>(::operator new(std::size_t(count) * sizeof(CGenericData)));
    // Cells move by their bytes (see the class comment).
    std::memcpy(static_cast<void*>(heap), static_cast<const void*>(Cells()), m_repr.size * sizeof(CGenericData));
    if (m_repr.capacity > kInlineCells)
        ::operator delete(m_repr.heap);
    // Set only after the copy: the pointer shares its storage with the inline cells and would
    // overwrite them.
    m_repr.heap = heap;
    m_repr.capacity = count;
}

void CGenericDataRow::Grow(std::uint32_t count)
{
    Reserve(count);
    CGenericData* cells = Cells();
    // A count at or below the present size adds nothing, so Grow never shrinks a row.
    for (; m_repr.size < count; ++m_repr.size)
        new (cells + m_repr.size) CGenericData();
}

void CGenericDataRow::InitCells(const CGenericHeadings& headings)
{
    if (m_repr.size == 0)
        Grow(std::uint32_t(headings.GetSize()));
}

bool CGenericDataRow::SetCell(int index, const CVariant& value)
{
    if (index < 0)
        return false;
    // Setting index 4 in a row of two cells grows it to five, with cells 2 and 3 empty.
    Grow(std::max(m_repr.size, std::uint32_t(index) + 1));
    Cells()[index] = value;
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
        ar.WriteDWord(m_repr.size);
        WriteCells(ar, Cells(), m_repr.size);
        return;
    }
    Destroy();
    std::uint32_t count = 0;
    try {
        count = ar.ReadDWord();
    } catch (const CArchiveException& e) {
        ar.ReportException(e);
    }
    // A tag and a type word at least per cell: a damaged count reserves no more than the file holds.
    Reserve(std::uint32_t(ar.Plausible(count, 4)));
    // A null object discards the whole row, while a failed tag read keeps the cells loaded so far.
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            if (!ar.ReadObjectTag(kGenericDataClass)) {
                Destroy();
                break;
            }
        } catch (const CArchiveException& e) {
            ar.ReportException(e);
            break;
        }
        Grow(m_repr.size + 1);
        Cells()[m_repr.size - 1].Serialize(ar);
    }
}
