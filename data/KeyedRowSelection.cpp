/*
 * Carries a selection over a reordering: Remember counts the picked rows per key and ranks the
 * focus among equal keys, then Find scans the new order and uses those counts up. keyOf must
 * answer for the row order in force at each call.
 */
#include "data/KeyedRowSelection.h"

void CKeyedRowSelection::Remember(const QList<int>& selected, int current, int rowCount, const KeyOf& keyOf)
{
    m_picked.clear();
    // Find then returns all rows of its own rowCount, even if that has changed.
    m_all = rowCount > 0 && selected.size() == rowCount;
    if (!m_all) {
        m_picked.reserve(selected.size());
        for (const int row : selected)
            ++m_picked[keyOf(row)];
    }
    m_hasCurrent = current >= 0 && current < rowCount;
    m_currentOccurrence = 0;
    if (m_hasCurrent) {
        m_currentKey = keyOf(current);
        // Among equal keys the focus keeps its rank.
        for (int row = 0; row < current; ++row)
            if (keyOf(row) == m_currentKey)
                ++m_currentOccurrence;
    }
}

QList<int> CKeyedRowSelection::Find(int rowCount, const KeyOf& keyOf, int* current) const
{
    QList<int> rows;
    if (current)
        *current = -1;
    if (m_all) {
        rows.reserve(rowCount);
        for (int row = 0; row < rowCount; ++row)
            rows.append(row);
    }
    const bool wantKeys = !m_all && !m_picked.isEmpty();
    if (!wantKeys && !m_hasCurrent)
        return rows;
    // Counted down in a copy, so Find can run again.
    QHash<QString, int> left = m_picked;
    qsizetype missing = 0;
    for (const int count : m_picked)
        missing += wantKeys ? count : 0;
    int currentSeen = 0;
    for (int row = 0; row < rowCount; ++row) {
        // A picked key that is gone keeps missing above zero, so the scan runs to the end.
        if (missing == 0 && (!m_hasCurrent || !current || *current >= 0))
            break;
        const QString key = keyOf(row);
        if (wantKeys) {
            const auto it = left.find(key);
            if (it != left.end() && it.value() > 0) {
                rows.append(row);
                --it.value();
                --missing;
            }
        }
        if (m_hasCurrent && current && *current < 0 && key == m_currentKey) {
            // With keys a, b, a and the focus on row 2 the rank is 1; in the order a, a, b the
            // focus lands on row 1.
            if (currentSeen == m_currentOccurrence)
                *current = row;
            ++currentSeen;
        }
    }
    return rows;
}
