/*
 * Carries a list's selection and focus through a reordering of the table's rows. Positions are
 * turned into rows, rows into their new places, and a walk over the new positions rebuilds the
 * runs and the focus.
 */
#include "data/ShownSelection.h"

#include <algorithm>

SShownSelection FollowMovedRows(const SShownSelection& before, const std::vector<int>& newPlace)
{
    const auto placeOf = [&newPlace](int row) {
        return row >= 0 && std::size_t(row) < newPlace.size() ? newPlace[std::size_t(row)] : row;
    };
    SShownSelection after;
    after.filtered = before.filtered;
    after.count = before.count;
    if (before.filtered) {
        after.shown.reserve(before.shown.size());
        for (const int row : before.shown)
            after.shown.push_back(placeOf(row));
        // SourceRow reads the row at a position from here, so the moved rows must be ascending
        // again: rows 0 and 2 sent to 5 and 1 become 1, 5.
        std::sort(after.shown.begin(), after.shown.end());
    }
    if (before.runs.empty() && before.focus < 0)
        return after;
    // The rows selected and the focus row, where they went: found again by their places,
    // not by a keyword each.
    std::size_t rows = std::max<std::size_t>(newPlace.size(), std::size_t(before.count));
    // Shown rows may lie past newPlace's end and keep their numbers; the last one is the largest.
    if (before.filtered && !before.shown.empty())
        rows = std::max(rows, std::size_t(before.shown.back()) + 1);
    std::vector<bool> selected(rows, false);
    for (const auto& [first, last] : before.runs) {
        for (int p = first; p <= last; ++p)
            selected[std::size_t(placeOf(before.SourceRow(p)))] = true;
    }
    const int focusRow = before.focus >= 0 ? placeOf(before.SourceRow(before.focus)) : -1;
    for (int p = 0; p < after.count; ++p) {
        const int row = after.SourceRow(p);
        if (row == focusRow)
            after.focus = p;
        if (!selected[std::size_t(row)])
            continue;
        // Positions 2, 3 and 5 give the runs (2,3) and (5,5).
        if (!after.runs.empty() && after.runs.back().second + 1 == p)
            after.runs.back().second = p;
        else
            after.runs.emplace_back(p, p);
    }
    return after;
}
