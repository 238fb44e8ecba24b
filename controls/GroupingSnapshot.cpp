#include "controls/GroupingSnapshot.h"

#include "data/GenericTableData.h"

#include <QElapsedTimer>
#include <QThreadPool>

CGroupingSnapshot::CGroupingSnapshot(QObject* parent) : QObject(parent)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &CGroupingSnapshot::Step);
}

CGroupingSnapshot::~CGroupingSnapshot() = default;

void CGroupingSnapshot::Start(const CGenericTableData* table, const SGroupingOptions& options, DoneFn done)
{
    m_table = table;
    m_done = std::move(done);
    m_taken = STaken{table, table->ChangeGeneration(), options};
    std::shared_ptr<const SGroupingInput> held = m_other ? m_other->Held(table) : nullptr;
    if (!held)
        held = Held(table);
    if (held) {
        m_copy.reset();
        m_last = SLast{table, table->ChangeGeneration(), held};
        const DoneFn done = std::move(m_done);
        m_done = nullptr;
        done(std::move(held));
        return;
    }
    Begin();
    // A big table's first slice waits for the next turn: the tab's switch and paint, which
    // start it, take a stretch of their own.
    if (m_copy->RowCount() <= kStepRows)
        Step();
    else
        m_next.start();
}

void CGroupingSnapshot::ShareWith(CGroupingSnapshot* other)
{
    m_other = other;
    if (other)
        other->m_other = this;
}

std::shared_ptr<const SGroupingInput> CGroupingSnapshot::Held(const CGenericTableData* table) const
{
    if (m_last.table != table || m_last.change != table->ChangeGeneration())
        return nullptr;
    return m_last.input.lock();
}

bool CGroupingSnapshot::IsCurrent(const CGenericTableData* table, const SGroupingOptions& options) const
{
    return m_taken && m_taken->table == table && m_taken->change == table->ChangeGeneration()
        && m_taken->options == options;
}

void CGroupingSnapshot::Begin()
{
    m_copy = std::make_unique<CGroupingInputCopy>(*m_table);
    m_layout = m_table->LayoutGeneration();
}

void CGroupingSnapshot::Step()
{
    if (!m_copy)
        return;
    // Rows sorted or removed since the last slice: what was copied no longer lines up.
    if (m_table->LayoutGeneration() != m_layout)
        Begin();
    QElapsedTimer clock;
    clock.start();
    bool copied = false;
    for (int rows = 0; !copied && rows < kSliceRows; rows += kStepRows) {
        if (rows > 0 && clock.nsecsElapsed() >= kSliceNs)
            break;
        copied = m_copy->CopyRows(kStepRows);
    }
    if (!copied) {
        m_next.start();
        return;
    }
    std::shared_ptr<const SGroupingInput> input = std::make_shared<SGroupingInput>(m_copy->Take());
    m_copy.reset();
    // Cells that changed while the slices were taken may or may not be in the copy: it is
    // then of no state of the table, and nobody else gets it.
    if (m_table->ChangeGeneration() == m_taken->change)
        m_last = SLast{m_table, m_taken->change, input};
    else
        m_last = SLast();
    const DoneFn done = std::move(m_done);
    m_done = nullptr;
    done(std::move(input));
}

void ReleaseOnWorker(std::shared_ptr<const void> held)
{
    if (!held)
        return;
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}
