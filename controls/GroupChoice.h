#pragma once
#include "insight/KeywordGroups.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The keywords of a chosen group (or map branch), for a filter of the list: the set is
// made on a worker and handed over on the window thread, so that a group of a million
// keywords never holds the window; a newer choice, or its Clear, replaces one under way.
class CGroupChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The keywords of input's rows rows (the group's), from the grouping groups came from.
    void Choose(std::shared_ptr<const SGroupingInput> input, std::shared_ptr<const SGroupingResult> groups,
                std::size_t group);
    // The choice taken back: Chosen(nullptr) at once.
    void Clear();
    bool IsChoosing() const { return m_pending; }

    // The set of keywords of rows of input; a big one is freed on a worker, wherever its
    // last holder lets go of it.
    static std::shared_ptr<const QSet<QString>> KeywordSet(const SGroupingInput& input, const std::vector<int>& rows);

signals:
    void Chosen(std::shared_ptr<const QSet<QString>> keywords);

private:
    std::uint64_t m_ticket = 0;
    bool m_pending = false;
};
