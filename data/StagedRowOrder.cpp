#include "data/StagedRowOrder.h"

#include "data/GenericTableData.h"

#include <algorithm>

CStagedRowOrder::CStagedRowOrder(std::vector<int> order) : m_order(std::move(order))
{
    const std::size_t n = m_order.size();
    m_newPlace.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const int row = m_order[i];
        if (row < 0 || std::size_t(row) >= n || m_newPlace[std::size_t(row)] >= 0)
            return;
        m_newPlace[std::size_t(row)] = int(i);
    }
    m_valid = true;
    // Made here rather than on the window thread: a million rows' room takes a while to
    // fill. Rows merged while the copy runs go after the sorted ones without a new array.
    m_rows.reserve(n + n / 16 + 64);
    m_rows.resize(n);
}

CStagedRowOrder::~CStagedRowOrder()
{
    ForgetCopies();
}

void CStagedRowOrder::ForgetCopies()
{
    for (std::size_t r = 0; r < m_copied; ++r)
        m_rows[r].Forget();
    m_copied = 0;
}

bool CStagedRowOrder::Fits(const CGenericTableData& table) const
{
    return m_valid && table.GetRowCount() >= int(m_order.size())
        && (!m_started || table.LayoutGeneration() == m_layout);
}

bool CStagedRowOrder::CopyMore(const CGenericTableData& table, int rows)
{
    if (!Fits(table))
        return false;
    if (!m_started || table.ChangeGeneration() != m_change) {
        // A cell stored meanwhile may have freed what a copy shares.
        if (m_started)
            ++m_restarts;
        ForgetCopies();
        m_started = true;
        m_layout = table.LayoutGeneration();
        m_change = table.ChangeGeneration();
    }
    const std::size_t end = std::min(m_order.size(), m_copied + std::size_t(std::max(rows, 0)));
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = m_copied; i < end; ++i) {
        // The rows are read at random: ask for the next ones early.
        if (i + kAhead < m_order.size())
            __builtin_prefetch(&table.GetRow(m_order[i + kAhead]));
        m_rows[i].ShareCellsOf(table.GetRow(m_order[i]));
    }
    m_copied = end;
    return IsComplete();
}

bool CStagedRowOrder::PutIn(CGenericTableData& table)
{
    if (!IsComplete() || !Fits(table) || table.ChangeGeneration() != m_change)
        return false;
    table.SwapInOrder(m_rows, m_newPlace);
    // m_rows now holds the old array: its rows are the table's rows now, or emptied.
    m_copied = m_rows.size();
    return true;
}
