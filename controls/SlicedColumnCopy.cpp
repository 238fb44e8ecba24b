/*
 * Copies table columns into snapshots, either in one go or in parts that give way to the window's
 * events. In the second case a shared SCopyRun carries the state from part to part, and CopyPart
 * schedules itself again until each snapshot is complete. The first part runs inside
 * CopyColumnsBetweenEvents itself, so done may be called before that function returns.
 */
#include "controls/SlicedColumnCopy.h"

#include "data/GenericTableData.h"
#include "data/NextPart.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {
// Rows copied between two looks at the clock, and the time one part may take.
constexpr int kRowsPerLook = 8192;
constexpr qint64 kPartMs = 20;

struct SCopyRun {
    QPointer<QObject> context;
    // Not owned: the table must live until done is called, wanted() turns false or context is
    // gone.
    const CGenericTableData* table;
    QStringList columns;
    int rowsPerPart;
    std::function<bool()> wanted;
    std::function<void(ColumnCopies, std::uint64_t)> done;
    std::vector<std::shared_ptr<CColumnSnapshot>> copies;
    std::uint64_t layout = 0;

    void Begin()
    {
        layout = table->LayoutGeneration();
        copies.clear();
        for (const QString& column : columns)
            copies.push_back(std::make_shared<CColumnSnapshot>(column, table->GetRowCount()));
    }
};

void CopyPart(const std::shared_ptr<SCopyRun>& run)
{
    // Asked before the table is touched, so a run that is no longer wanted ends without reading
    // it.
    if (!run->context || !run->wanted())
        return;
    if (run->table->LayoutGeneration() != run->layout)
        run->Begin();   // the rows copied so far may stand elsewhere now
    QElapsedTimer spent;
    spent.start();
    // The budget is shared by the columns. With 100000 and two columns of 60000 rows, the first
    // takes eight looks (65536 off the budget), leaving 34464 for the second if time allows.
    int budget = run->rowsPerPart;
    bool complete = true;
    for (const auto& copy : run->copies) {
        while (!copy->IsComplete()) {
            if (budget <= 0 || spent.elapsed() >= kPartMs) {
                complete = false;
                break;
            }
            const int rows = std::min(budget, kRowsPerLook);
            copy->CopyMore(*run->table, rows);
            budget -= rows;
        }
        if (!complete)
            break;
    }
    if (!complete) {
        // The lambda holds the run, which keeps the copies alive between parts.
        RunNextPart(run->context.data(), [run] { CopyPart(run); });
        return;
    }
    // The copies leave the run: the last holder frees them, which is the worker.
    ColumnCopies copies(std::make_move_iterator(run->copies.begin()), std::make_move_iterator(run->copies.end()));
    run->copies.clear();
    run->done(std::move(copies), run->layout);
}
}

ColumnCopies CopyColumns(const CGenericTableData& table, const QStringList& columns)
{
    ColumnCopies copies;
    for (const QString& column : columns)
        copies.push_back(std::make_shared<CColumnSnapshot>(table, column));
    return copies;
}

void CopyColumnsBetweenEvents(QObject* context, const CGenericTableData& table, const QStringList& columns,
                              std::function<bool()> wanted,
                              std::function<void(ColumnCopies copies, std::uint64_t layout)> done, int rowsPerPart)
{
    auto run = std::make_shared<SCopyRun>();
    // With a budget of 0 no part would copy a row and the run would never end.
    run->rowsPerPart = std::max(rowsPerPart, 1);
    run->context = context;
    run->table = &table;
    run->columns = columns;
    run->wanted = std::move(wanted);
    run->done = std::move(done);
    run->Begin();
    CopyPart(run);
}
