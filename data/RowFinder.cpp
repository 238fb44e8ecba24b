#include "data/RowFinder.h"

namespace {
constexpr std::size_t kNotFound = ~std::size_t(0);

std::uint32_t Hash32(const CVariant& value)
{
    const std::size_t h = value.MatchHash();
    return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
}

const CVariant* CellValue(const std::vector<CGenericDataRow>& rows, int row, int column)
{
    const CGenericData* cell = rows[std::size_t(row)].CellAt(column);
    return cell ? &cell->Value() : nullptr;
}
}

void CRowFinder::Invalidate()
{
    m_column = -1;
    m_used = 0;
    m_slots.clear();
    m_slots.shrink_to_fit();
}

void CRowFinder::Build(const std::vector<CGenericDataRow>& rows, int column)
{
    Invalidate();
    std::size_t capacity = 16;
    while (capacity < rows.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, Slot{0, -1, 0});
    m_column = column;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (const CVariant* value = CellValue(rows, int(r), column))
            Add(rows, int(r), *value);
    }
}

std::size_t CRowFinder::Locate(const std::vector<CGenericDataRow>& rows, const CVariant& value, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.row < 0)
            return kNotFound;
        if (slot.hash == hash) {
            const CVariant* held = CellValue(rows, slot.row, m_column);
            if (held && held->Matches(value))
                return i;
        }
    }
}

int CRowFinder::Find(const std::vector<CGenericDataRow>& rows, int column, const CVariant& value)
{
    if (!value.IsMatchable())
        return -1;
    if (!IsFor(column))
        Build(rows, column);
    const std::size_t at = Locate(rows, value, Hash32(value));
    return at == kNotFound ? -1 : m_slots[at].row;
}

void CRowFinder::Remove(const std::vector<CGenericDataRow>& rows, int row, const CVariant& old)
{
    if (m_column < 0 || !old.IsMatchable())
        return;
    const std::size_t at = Locate(rows, old, Hash32(old));
    if (at == kNotFound) {
        Invalidate();
        return;
    }
    Slot& slot = m_slots[at];
    if (--slot.count == 0) {
        Erase(at);
    } else if (slot.row == row) {
        // The next row holding the value is not known without a scan.
        Invalidate();
    }
}

void CRowFinder::Add(const std::vector<CGenericDataRow>& rows, int row, const CVariant& added)
{
    if (m_column < 0 || !added.IsMatchable())
        return;
    const std::uint32_t hash = Hash32(added);
    const std::size_t at = Locate(rows, added, hash);
    if (at != kNotFound) {
        Slot& slot = m_slots[at];
        ++slot.count;
        if (row < slot.row)
            slot.row = row;
        return;
    }
    if ((m_used + 1) * 2 > m_slots.size())
        Grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].row >= 0)
        i = (i + 1) & mask;
    Insert(i, hash, row);
}

void CRowFinder::Insert(std::size_t at, std::uint32_t hash, int row)
{
    m_slots[at] = Slot{hash, row, 1};
    ++m_used;
}

void CRowFinder::Erase(std::size_t at)
{
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = at;
    for (std::size_t j = (at + 1) & mask; m_slots[j].row >= 0; j = (j + 1) & mask) {
        const std::size_t home = m_slots[j].hash & mask;
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = Slot{0, -1, 0};
    --m_used;
}

void CRowFinder::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.size() * 2, Slot{0, -1, 0});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.row < 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].row >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
