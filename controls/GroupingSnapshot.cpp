#include "controls/GroupingSnapshot.h"

#include "data/GenericTableData.h"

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
    Begin();
    Step();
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
    if (!m_copy->CopyRows(kSliceRows)) {
        m_next.start();
        return;
    }
    auto input = std::make_shared<SGroupingInput>(m_copy->Take());
    m_copy.reset();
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
