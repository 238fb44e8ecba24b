#pragma once
#include "data/ColumnSnapshot.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGenericTableData;
class QObject;

// Copies of some columns of a table, in the order they were asked for.
using ColumnCopies = std::vector<std::shared_ptr<const CColumnSnapshot>>;

// Rows of a column copied between two of the window's events, at most.
constexpr int kCopyRowsPerPart = 100000;

// Copies columns of the table's rows as they are now, at once.
ColumnCopies CopyColumns(const CGenericTableData& table, const QStringList& columns);

// Copies columns of the table's rows a part at a time between the window's events
// (a million texts' copies would hold the window up for most of a second), at most
// rowsPerPart rows of all columns together and about 20 ms per part, then
// calls done on the window thread with the copies and the table's layout
// generation they fit. When rows move or go meanwhile, the copy starts again;
// rows added meanwhile are not in it. Nothing more happens once wanted() turns
// false or context is gone; wanted is asked before every part.
void CopyColumnsBetweenEvents(QObject* context, const CGenericTableData& table, const QStringList& columns,
                              std::function<bool()> wanted,
                              std::function<void(ColumnCopies copies, std::uint64_t layout)> done,
                              int rowsPerPart = kCopyRowsPerPart);
