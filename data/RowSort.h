#pragma once
#include "data/GenericDataRow.h"

// Sorts rows by one column exactly as ShellSort with the table's row
// comparison would (same comparisons, same swaps, so the same order of ties),
// but on a compact array of sort keys: each comparison then reads two keys
// instead of two rows and their cells, and the rows move once at the end.
// Texts carry their first distinct units as a number, so most comparisons of
// keywords never touch the texts. descending negates every comparison.
void SortRowsByColumn(CRowArray& rows, int column, bool descending);
