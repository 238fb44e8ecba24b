#pragma once
#include "data/GenericDataRow.h"

#include <cstdint>
#include <vector>

// The first-match index behind the table's find: for one column, a hash set
// of the distinct values with the first row holding each and how many rows
// hold it. The table keeps it in step with stores and appends; sorts,
// removals and loads drop it, and the next find builds it again.
class CRowFinder {
public:
    bool IsFor(int column) const { return m_column >= 0 && m_column == column; }
    int Column() const { return m_column; }
    void Invalidate();

    // The first row whose cell in column matches value, or -1.
    int Find(const std::vector<CGenericDataRow>& rows, int column, const CVariant& value);

    // Row `row` of the indexed column leaves the value `old` (call before the
    // store) or takes the value `added` (call after it).
    void Remove(const std::vector<CGenericDataRow>& rows, int row, const CVariant& old);
    void Add(const std::vector<CGenericDataRow>& rows, int row, const CVariant& added);

private:
    struct Slot {
        std::uint32_t hash;
        std::int32_t row; // -1: free
        std::uint32_t count;
    };

    void Build(const std::vector<CGenericDataRow>& rows, int column);
    std::size_t Locate(const std::vector<CGenericDataRow>& rows, const CVariant& value, std::uint32_t hash) const;
    void Insert(std::size_t at, std::uint32_t hash, int row);
    void Erase(std::size_t at);
    void Grow();

    int m_column = -1;
    std::size_t m_used = 0;
    std::vector<Slot> m_slots;
};
