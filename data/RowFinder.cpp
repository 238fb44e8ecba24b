#include "data/RowFinder.h"

#include <algorithm>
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
    m_building = false;
    m_prepared = false;
    m_built = 0;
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

void CRowFinder::Restart()
{
    if (m_column < 0)
        return;
    // The slots keep their block: the build's first part clears them.
    m_used = 0;
    m_repeats = false;
    m_pool.clear();
    m_poolLive = 0;
    m_building = true;
    m_prepared = false;
    m_built = 0;
}

void CRowFinder::Build(const CRowArray& rows, int column)
{
    Invalidate();
    m_column = column;
    m_building = true;
    BuildPart(rows, rows.size());
}

void CRowFinder::Prepare(const CRowArray& rows)
{
    std::size_t capacity = 16;
    while (capacity < rows.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, SSlot{0, -1, 0});
    // The pool's size from a sample of the texts, so that a part of the build reads no
    // more than its own rows; room to spare, so that the keywords a merge or an undo adds
    // later are not what makes a pool of a million texts move to a bigger block.
    constexpr std::size_t kSample = 4096;
    const std::size_t step = std::max<std::size_t>(1, rows.size() / kSample);
    std::size_t sampled = 0;
    std::size_t units = 0;
    for (std::size_t r = 0; r < rows.size(); r += step, ++sampled) {
        if (const CGenericData* cell = rows[r].CellAt(m_column))
            units += 2 + std::size_t(cell->Value().TextView().size());
    }
    const std::size_t expected = sampled ? units * rows.size() / sampled : 0;
    m_pool.reserve(expected + expected / 4 + 4096);
}

bool CRowFinder::BuildPart(const CRowArray& rows, std::size_t count)
{
    if (!IsBuilding())
        return true;
    if (!m_prepared) {
        Prepare(rows);
        m_prepared = true;
    }
    const std::size_t end = m_built + std::min(count, rows.size() - std::min(m_built, rows.size()));
    // Each row costs a cache miss for its cells, one for its text and one for its slot. They
    // are fetched a few rows ahead so that they overlap instead of each waiting for the last:
    // the cells kAhead * 2 rows ahead, the text kAhead rows ahead, and the slot once the text
    // is hashed, kAhead rows before the row is added.
    constexpr std::size_t kAhead = 8;
    struct SHashed {
        const CVariant* value;
        std::uint32_t hash;
    };
    SHashed hashed[kAhead];
    const int column = m_column;
    auto matchable = [&rows, column](std::size_t r) -> const CVariant* {
        const CVariant* value = CellValue(rows, int(r), column);
        return value && value->IsMatchable() ? value : nullptr;
    };
    const std::size_t first = m_built;
    for (std::size_t r = first; r < end + kAhead; ++r) {
        if (r + 2 * kAhead < end) {
            if (const CGenericData* cell = rows[r + 2 * kAhead].CellAt(column))
                __builtin_prefetch(cell);
        }
        if (r + kAhead < end) {
            if (const CVariant* value = matchable(r + kAhead); value && value->Type() == VT_BSTR)
                __builtin_prefetch(value->TextView().utf16());
        }
        if (r >= first + kAhead) {
            // The row hashed kAhead rows ago: its slot is in the cache by now.
            const std::size_t done = r - kAhead;
            const SHashed ready = hashed[done % kAhead];
            m_built = done + 1;   // counted first: Add skips the rows not built yet
            if (ready.value)
                AddHashed(rows, int(done), *ready.value, ready.hash);
        }
        if (r < end) {
            SHashed& next = hashed[r % kAhead];
            next.value = matchable(r);
            if (next.value) {
                next.hash = Hash32(*next.value);
                __builtin_prefetch(&m_slots[next.hash & (m_slots.size() - 1)]);
            }
        }
    }
    m_built = std::max(m_built, end);
    if (m_built < rows.size())
        return false;
    m_building = false;
    return true;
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
    else if (m_building)
        BuildPart(rows, rows.size());
    const std::size_t at = Locate(rows, value, Hash32(value));
    return at == kNotFound ? -1 : m_slots[at].row;
}

void CRowFinder::Remove(const CRowArray& rows, int row, const CVariant& old)
{
    if (m_column < 0 || !old.IsMatchable() || NotYetBuilt(row))
        return;
    const std::size_t at = Locate(rows, old, Hash32(old));
    if (at == kNotFound) {
        Invalidate();
        return;
    }
    if (m_slots[at].row != row)
        return;   // an earlier row holds the value too and stays the first match
    if (std::size_t(row) + 1 == rows.size() || !m_repeats)
        Erase(at);   // no later row holds it, or a build still to come takes such a row in
    else
        Restart();   // a later row might: only a new build can tell
    if (m_column >= 0 && m_poolLive * 2 < m_pool.size())
        Invalidate();   // mostly texts no slot uses: start afresh at the next find
}

void CRowFinder::Add(const CRowArray& rows, int row, const CVariant& added)
{
    if (m_column < 0 || !added.IsMatchable() || NotYetBuilt(row))
        return;
    AddHashed(rows, row, added, Hash32(added));
}

void CRowFinder::AddHashed(const CRowArray& rows, int row, const CVariant& added, std::uint32_t hash)
{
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
    if (m_building) {
        Restart();   // the rows built so far are not where they were
        return true;
    }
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
    if (m_column < 0 || m_repeats || m_building)
        return;   // with repeats the next renumbering drops the index anyway, a build restarts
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
