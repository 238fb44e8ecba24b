/*
 * Collects the keywords of one group into a set on a pool thread and hands it to the window thread
 * through Chosen. Each Choose or Clear takes a new ticket, and a result whose ticket is no longer
 * the latest is dropped.
 */
#include "controls/GroupChoice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {
// Freeing more keywords than this takes milliseconds.
constexpr qsizetype kFreeAsideKeywords = 10000;
}

std::shared_ptr<const QSet<QString>> CGroupChoice::KeywordSet(const SGroupingInput& input, const std::vector<int>& rows)
{
    auto* keywords = new QSet<QString>;
    keywords->reserve(qsizetype(rows.size()));
    for (const int r : rows)
        keywords->insert(input.rows[std::size_t(r)].keyword.TextValue());
    // The deleter travels with the pointer, so every holder gets this way of freeing. The limit
    // looks at the set's size, where repeated keywords count once.
    return std::shared_ptr<const QSet<QString>>(keywords, [](const QSet<QString>* set) {
        if (set->size() < kFreeAsideKeywords) {
            delete set;
            return;
        }
        QThreadPool::globalInstance()->start([set] { delete set; });
    });
}

void CGroupChoice::Choose(std::shared_ptr<const SGroupingInput> input, std::shared_ptr<const SGroupingResult> groups,
                          std::size_t group)
{
    const std::uint64_t ticket = ++m_ticket;
    m_pending = true;
    QPointer<CGroupChoice> self(this);
    // The task shares ownership of input and groups, so the caller may let go of them at once. It
    // only carries self along; self is tested and used in the call queued to qApp, which outlives
    // this object.
    QThreadPool::globalInstance()->start([self, ticket, input = std::move(input), groups = std::move(groups), group] {
        std::shared_ptr<const QSet<QString>> keywords = KeywordSet(*input, groups->groups[group].rows);
        QMetaObject::invokeMethod(
            qApp,
            [self, ticket, keywords = std::move(keywords)] {
                // A newer choice or a Clear came meanwhile.
                if (!self || self->m_ticket != ticket)
                    return;
                self->m_pending = false;
                emit self->Chosen(keywords);
            },
            Qt::QueuedConnection);
    });
}

void CGroupChoice::Clear()
{
    // Makes the result of a task still running out of date, so it cannot undo the Chosen(nullptr)
    // sent here.
    ++m_ticket;
    m_pending = false;
    emit Chosen(nullptr);
}
