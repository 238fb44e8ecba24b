#pragma once
#include "data/GenericDataRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGenericTableData;

// A new order of a table's rows (as ApplyOrder takes it) put in without holding the window
// up for a million rows. The room for the rows in their new order is made on another
// thread; the rows are then copied into it a part at a time between the window's events,
// while the table stays as it was and can be read; and the table takes the new array in one
// step. The copies share the rows' cells, so they are let go, never freed, unless they
// became the table's.
class CStagedRowOrder {
public:
    // Any thread. order[i] names the row that goes to position i.
    explicit CStagedRowOrder(std::vector<int> order);
    ~CStagedRowOrder();
    CStagedRowOrder(const CStagedRowOrder&) = delete;
    CStagedRowOrder& operator=(const CStagedRowOrder&) = delete;

    // False when the order is not one of rows 0 to size-1 each once: it cannot be staged
    // (ApplyOrder still takes it).
    bool IsValid() const { return m_valid; }
    const std::vector<int>& Order() const { return m_order; }
    // Where each row goes: NewPlace()[r] is the position row r moves to.
    const std::vector<int>& NewPlace() const { return m_newPlace; }

    // Window thread. Copies up to rows more rows of table; true when all are copied. When
    // the table changed since the previous part (a cell, a row added), the copy starts again.
    // False at once when rows moved or went, or the table has too few rows: the order no
    // longer fits (see Fits).
    bool CopyMore(const CGenericTableData& table, int rows);
    bool Fits(const CGenericTableData& table) const;
    bool IsComplete() const { return m_valid && m_copied == m_order.size(); }
    // How often the copy started again.
    int Restarts() const { return m_restarts; }
    // Window thread. The table takes the rows in the new order in one step; rows it gained
    // since the order was made stay after them. False, with nothing changed, unless the copy
    // is complete and the table unchanged since its last part.
    bool PutIn(CGenericTableData& table);

private:
    void ForgetCopies();

    std::vector<int> m_order;
    std::vector<int> m_newPlace;
    CRowArray m_rows;
    std::size_t m_copied = 0;   // m_rows' first m_copied rows share their cells with another array
    bool m_valid = false;
    int m_restarts = 0;
    std::uint64_t m_layout = 0;   // the table's generations when the copy started or last went on
    std::uint64_t m_change = 0;
    bool m_started = false;
};
