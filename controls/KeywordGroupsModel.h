#pragma once
#include "insight/KeywordGroups.h"

#include <QAbstractItemModel>

#include <memory>

// The groups as a tree: one row per group with its figures, the group's keywords
// below it with their own. Sorting orders the groups by a figure ("other" stays
// last); the keywords keep the table's order.
class CKeywordGroupsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Takes a grouping made on a worker, with the input it was made from.
    void SetGroups(std::shared_ptr<const SGroupingInput> input, std::shared_ptr<const SGroupingResult> groups);
    const SGroupingInput* Input() const { return m_input.get(); }
    const SGroupingResult* Groups() const { return m_groups.get(); }
    // The same to keep: they never change, so a worker may read them while the tree shows them.
    const std::shared_ptr<const SGroupingInput>& SharedInput() const { return m_input; }
    const std::shared_ptr<const SGroupingResult>& SharedGroups() const { return m_groups; }
    // The group a row of the tree is or belongs to; null for an invalid index.
    const SKeywordGroup* GroupAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    enum EColumn { kName, kSize, kCount, kStrength, kSources, kFirstSource };
    QVariant GroupCell(const SKeywordGroup& group, int column) const;
    QVariant KeywordCell(int row, int column) const;
    int ModifierColumn() const { return kFirstSource + int(m_input ? m_input->sources.size() : 0); }

    std::shared_ptr<const SGroupingInput> m_input;
    std::shared_ptr<const SGroupingResult> m_groups;
    std::vector<int> m_order;   // group indexes in the order shown
    std::vector<int> m_rowOf;   // the row each group is shown in
};
