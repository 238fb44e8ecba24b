#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// What a list over a table shows and has selected, in the table's rows: the rows its filter
// lets through or all of them, the selected positions and the focus. Made on the window
// thread and carried to a worker, which works out where it all goes when the rows move.
struct SShownSelection {
    bool filtered = false;
    std::vector<int> shown;                  // the rows shown, ascending, when filtered
    int count = 0;                           // the positions shown
    std::vector<std::pair<int, int>> runs;   // selected positions, first and last, ascending
    int focus = -1;                          // the focus position, or -1

    int SourceRow(int position) const { return filtered ? shown[std::size_t(position)] : position; }
    bool operator==(const SShownSelection&) const = default;
};

// The same rows shown and selected after the rows moved: newPlace[r] is where row r went;
// rows past its end kept their places. A filtered list shows its rows in their new order.
SShownSelection FollowMovedRows(const SShownSelection& before, const std::vector<int>& newPlace);
