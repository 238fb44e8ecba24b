#pragma once
#include "data/GenericDataRow.h"

// Sorts rows by one column into exactly the order ShellSort with the table's
// row comparison gives (the order of ties included), but on a compact array
// of sort keys, and the rows move once at the end. Texts carry their first
// distinct units as numbers, so most comparisons never touch the texts. When
// the column holds one type (or nothing), a fast sort ranks the keys and the
// Shell sort, needed only for ties, runs on the ranks alone. descending
// negates every comparison.
void SortRowsByColumn(CRowArray& rows, int column, bool descending);
