#pragma once
#include "data/GenericDataRow.h"
#include "data/HugePageAllocator.h"

#include <cstdint>
#include <vector>

// The first-match index behind the table's find: for one column, a hash set
// of the distinct values with the first row holding each. Texts are copied
// into a pool of the index's own, both on huge pages, so a lookup in a big
// table touches the slot and the pooled text and nothing else. The table
// keeps the index in step with stores, appends, sorts and the removal or
// return of a few rows; a load or a big removal drops it, and the next find
// builds it again.
class CRowFinder {
public:
    CRowFinder();
    ~CRowFinder();

    bool IsFor(int column) const { return m_column >= 0 && m_column == column; }
    int Column() const { return m_column; }
    void Invalidate();
    // Drops what the index holds and builds it again for the same column, a part at a time:
    // until the build is done, only rows below the rows built so far are in it.
    void Restart();
    bool IsBuilding() const { return m_column >= 0 && m_building; }
    // Indexes up to count more rows of a build; true when the index covers every row.
    bool BuildPart(const CRowArray& rows, std::size_t count);

    // The first row whose cell in column matches value, or -1.
    int Find(const CRowArray& rows, int column, const CVariant& value);

    // Row `row` of the indexed column leaves the value `old` (call before the
    // store) or takes the value `added` (call after it, with the stored cell).
    void Remove(const CRowArray& rows, int row, const CVariant& old);
    void Add(const CRowArray& rows, int row, const CVariant& added);
    // The rows moved, row r to newPlace[r] (rows past its end stay; -1: the row was
    // removed, and should have been let go first): the index follows them when no value
    // is held by two rows, since then "first" cannot change. False when it cannot follow;
    // it is then dropped. A build in progress starts over.
    bool Renumber(const std::vector<int>& newPlace);
    // Row `row` is about to be removed: its value leaves the index.
    void LetGo(const CRowArray& rows, int row);

private:
    struct SSlot {
        std::uint32_t hash;
        std::int32_t row;    // -1: free
        std::uint64_t key;   // 0: compare with the row's cell; else 1 + the text's place in the pool
    };

    void Build(const CRowArray& rows, int column);
    void AddHashed(const CRowArray& rows, int row, const CVariant& added, std::uint32_t hash);
    // Empty slots and a pool with room for about rows texts like the first ones.
    void Prepare(const CRowArray& rows);
    // Row `row` is not in the index yet: a build in progress takes it in later.
    bool NotYetBuilt(int row) const { return m_building && std::size_t(row) >= m_built; }
    std::size_t Locate(const CRowArray& rows, const CVariant& value, std::uint32_t hash) const;
    bool SlotMatches(const SSlot& slot, const CRowArray& rows, const CVariant& value) const;
    void Erase(std::size_t at);
    void Grow();

    int m_column = -1;
    std::size_t m_used = 0;
    bool m_repeats = false;   // some value is held by more than one row
    bool m_building = false;  // rows from m_built on are still to be taken in
    bool m_prepared = false;  // the slots of a build are made (the build's first part makes them)
    std::size_t m_built = 0;
    std::uint64_t Pool(QStringView text);
    QStringView Pooled(std::uint64_t key) const;

    std::vector<SSlot, CHugePageAllocator<SSlot>> m_slots;
    // Each text as two units of length (low, high), then its units.
    std::vector<char16_t, CHugePageAllocator<char16_t>> m_pool;
    std::size_t m_poolLive = 0;
};
