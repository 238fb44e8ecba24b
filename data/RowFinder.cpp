#include "data/RowFinder.h"

#include <cstring>

namespace {
constexpr std::size_t kNotFound = ~std::size_t(0);
// The slot key of a value that is no text: it is checked against the row's cell.
constexpr std::uint64_t kCheckRow = 0;

std::uint32_t Hash32(const CVariant& value)
{
    const std::size_t h = value.MatchHash();
    return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
}

const CVariant* CellValue(const CRowArray& rows, int row, int column)
{
    const CGenericData* cell = rows[std::size_t(row)].CellAt(column);
    return cell ? &cell->Value() : nullptr;
}
}

CRowFinder::CRowFinder() = default;
CRowFinder::~CRowFinder() = default;

void CRowFinder::Invalidate()
{
    m_column = -1;
    m_used = 0;
    m_repeats = false;
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_pool.clear();
    m_pool.shrink_to_fit();
    m_poolLive = 0;
}

std::uint64_t CRowFinder::Pool(QStringView text)
{
    const std::uint64_t at = m_pool.size();
    const std::uint32_t length = std::uint32_t(text.size());
    m_pool.push_back(char16_t(length & 0xFFFF));
    m_pool.push_back(char16_t(length >> 16));
    m_pool.insert(m_pool.end(), text.utf16(), text.utf16() + text.size());
    m_poolLive += 2 + std::size_t(length);
    return at + 1;
}

QStringView CRowFinder::Pooled(std::uint64_t key) const
{
    const char16_t* at = m_pool.data() + (key - 1);
    const std::uint32_t length = std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 16);
    return QStringView(at + 2, qsizetype(length));
}

void CRowFinder::Build(const CRowArray& rows, int column)
{
    Invalidate();
    std::size_t capacity = 16;
    while (capacity < rows.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, SSlot{0, -1, 0});
    m_column = column;
    std::size_t units = 0;
    for (const CGenericDataRow& row : rows) {
        if (const CGenericData* cell = row.CellAt(column))
            units += 2 + std::size_t(cell->Value().TextView().size());
    }
    // Room to spare, so that the keywords a merge or an undo adds later are not what
    // makes a pool of a million texts move to a bigger block.
    m_pool.reserve(units + units / 4 + 4096);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (const CVariant* value = CellValue(rows, int(r), column))
            Add(rows, int(r), *value);
    }
}

bool CRowFinder::SlotMatches(const SSlot& slot, const CRowArray& rows, const CVariant& value) const
{
    if (slot.key == kCheckRow) {
        const CVariant* held = CellValue(rows, slot.row, m_column);
        return held && held->Matches(value);
    }
    if (value.Type() != VT_BSTR)
        return false;
    const QStringView held = Pooled(slot.key);
    const QStringView wanted = value.TextView();
    return held.size() == wanted.size()
        && std::memcmp(held.utf16(), wanted.utf16(), std::size_t(held.size()) * sizeof(char16_t)) == 0;
}

std::size_t CRowFinder::Locate(const CRowArray& rows, const CVariant& value, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const SSlot& slot = m_slots[i];
        if (slot.row < 0)
            return kNotFound;
        if (slot.hash == hash && SlotMatches(slot, rows, value))
            return i;
    }
}

int CRowFinder::Find(const CRowArray& rows, int column, const CVariant& value)
{
    if (!value.IsMatchable())
        return -1;
    if (!IsFor(column))
        Build(rows, column);
    const std::size_t at = Locate(rows, value, Hash32(value));
    return at == kNotFound ? -1 : m_slots[at].row;
}

void CRowFinder::Remove(const CRowArray& rows, int row, const CVariant& old)
{
    if (m_column < 0 || !old.IsMatchable())
        return;
    const std::size_t at = Locate(rows, old, Hash32(old));
    if (at == kNotFound) {
        Invalidate();
        return;
    }
    if (m_slots[at].row != row)
        return;   // an earlier row holds the value too and stays the first match
    if (std::size_t(row) + 1 == rows.size())
        Erase(at);   // no later row can hold it
    else
        Invalidate();   // a later row might: only a scan can tell
    if (m_column >= 0 && m_poolLive * 2 < m_pool.size())
        Invalidate();   // mostly texts no slot uses: start afresh at the next find
}

void CRowFinder::Add(const CRowArray& rows, int row, const CVariant& added)
{
    if (m_column < 0 || !added.IsMatchable())
        return;
    const std::uint32_t hash = Hash32(added);
    const std::size_t at = Locate(rows, added, hash);
    if (at != kNotFound) {
        SSlot& slot = m_slots[at];
        m_repeats = m_repeats || row != slot.row;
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
    m_slots[i] = SSlot{hash, row, added.Type() == VT_BSTR ? Pool(added.TextView()) : kCheckRow};
    ++m_used;
}

bool CRowFinder::Renumber(const std::vector<int>& newPlace)
{
    if (m_column < 0)
        return true;
    if (m_repeats) {
        Invalidate();
        return false;
    }
    for (SSlot& slot : m_slots) {
        if (slot.row < 0 || std::size_t(slot.row) >= newPlace.size())
            continue;
        if (newPlace[std::size_t(slot.row)] < 0) {
            // A removed row that was not let go first: only a new index is sure.
            Invalidate();
            return false;
        }
        slot.row = newPlace[std::size_t(slot.row)];
    }
    return true;
}

void CRowFinder::LetGo(const CRowArray& rows, int row)
{
    if (m_column < 0 || m_repeats)
        return;   // with repeats the next renumbering drops the index anyway
    const CVariant* value = CellValue(rows, row, m_column);
    if (!value || !value->IsMatchable())
        return;
    const std::size_t at = Locate(rows, *value, Hash32(*value));
    if (at != kNotFound && m_slots[at].row == row)
        Erase(at);   // no other row holds the value: there are no repeats
}

void CRowFinder::Erase(std::size_t at)
{
    if (m_slots[at].key != kCheckRow)
        m_poolLive -= 2 + std::size_t(Pooled(m_slots[at].key).size());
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
    m_slots[hole] = SSlot{0, -1, 0};
    --m_used;
}

void CRowFinder::Grow()
{
    decltype(m_slots) old;
    old.swap(m_slots);
    m_slots.assign(old.size() * 2, SSlot{0, -1, 0});
    const std::size_t mask = m_slots.size() - 1;
    for (const SSlot& slot : old) {
        if (slot.row < 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].row >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
