#pragma once
#include "data/GenericDataRow.h"

#include <span>
#include <vector>

// Sorts rows by one column into exactly the order ShellSort with the table's
// row comparison gives (the order of ties included), but on a compact array
// of sort keys, and the rows move once at the end. Texts carry their first
// distinct units as numbers, so most comparisons never touch the texts. When
// the column holds one type (or nothing), a fast sort ranks the keys and the
// Shell sort, needed only for ties, runs on the ranks alone. descending
// negates every comparison.
void SortRowsByColumn(CRowArray& rows, int column, bool descending);

// Rows from which a sort shares its work with a second thread.
constexpr int kParallelSortRows = 1 << 16;

// The order SortRowsByColumn gives rows whose cells of the column are cells
// (nullptr: the row has no such cell), without moving anything: position i of
// the result names the row that goes there. Reads nothing but the cells, so it
// can run on a copy of a column on another thread.
using CellSpan = std::span<const CGenericData* const>;
// kFoldedEnded: every text of the cells is already folded (AsciiLowerChar) and a zero
// unit follows its last one in memory, so the sort reads the texts where they lie
// instead of making its own folded copy. The order is the same as for the texts unfolded.
enum class ESortTexts { kAsTheyAre, kFoldedEnded };
std::vector<int> SortOrder(CellSpan cells, bool descending, ESortTexts texts = ESortTexts::kAsTheyAre);

// Moves row order[i] to position i; rows past the end of order keep their places.
void ApplyRowOrder(CRowArray& rows, std::vector<int> order);
