/*
 * Presents a finished grouping as a two-level tree, with groups on top and their keywords beneath.
 * SetGroups swaps in the input and the result as a pair, and the cells, headers and counts are
 * read from that pair. Two arrays translate between shown rows and group indexes; sorting
 * rearranges both and leaves the shared data untouched. Because a keyword's index carries its
 * group rather than the group's row, it still finds its parent after a sort.
 */
#include "controls/KeywordGroupsModel.h"

#include "controls/GroupingSnapshot.h"

#include <algorithm>
#include <utility>

namespace {
// A child's internal id is its group's index plus one; a group's is 0.
constexpr quintptr kGroupRow = 0;
}

// Both arguments must come from the same run, since the rows of a group are indexes into the
// input. A null result leaves an empty tree. The number of columns follows the input's sources, so
// the change is a full reset, which also ends any sorted order: the caller has to sort again.
void CKeywordGroupsModel::SetGroups(std::shared_ptr<const SGroupingInput> input,
                                    std::shared_ptr<const SGroupingResult> groups)
{
    beginResetModel();
    ReleaseOnWorker(std::exchange(m_input, std::move(input)));
    ReleaseOnWorker(std::exchange(m_groups, std::move(groups)));
    m_order.resize(m_groups ? m_groups->groups.size() : 0);
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    // Both arrays start as the identity, so groups appear in the order they were made. From here
    // on they must stay inverses: m_rowOf[m_order[row]] == row.
    m_rowOf = m_order;
    endResetModel();
}

const SKeywordGroup* CKeywordGroupsModel::GroupAt(const QModelIndex& index) const
{
    if (!index.isValid() || !m_groups)
        return nullptr;
    // The index of a group row holds its shown row, which m_order translates; a keyword's id gives
    // the group directly, so id 5 means group 4 wherever that group is shown.
    const std::size_t g = index.internalId() == kGroupRow ? std::size_t(m_order[std::size_t(index.row())])
                                                          : std::size_t(index.internalId() - 1);
    return &m_groups->groups[g];
}

QModelIndex CKeywordGroupsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, kGroupRow);
    // The parent's row is translated to a group index before it is stored. If group 4 is shown in
    // row 0, its keywords get id 5, and parent() later looks up m_rowOf[4] to get back to row 0.
    return createIndex(row, column, quintptr(m_order[std::size_t(parent.row())]) + 1);
}

QModelIndex CKeywordGroupsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupRow)
        return QModelIndex();
    return createIndex(m_rowOf[std::size_t(child.internalId() - 1)], 0, kGroupRow);
}

int CKeywordGroupsModel::rowCount(const QModelIndex& parent) const
{
    if (!m_groups)
        return 0;
    if (!parent.isValid())
        return int(m_order.size());
    // Keywords have no children, and by Qt's convention children hang below column 0 only.
    if (parent.internalId() != kGroupRow || parent.column() != 0)
        return 0;
    return int(m_groups->groups[std::size_t(m_order[std::size_t(parent.row())])].rows.size());
}

int CKeywordGroupsModel::columnCount(const QModelIndex&) const
{
    return ModifierColumn() + 1;
}

QVariant CKeywordGroupsModel::GroupCell(const SKeywordGroup& group, int column) const
{
    switch (column) {
    case kName: return group.name;
    case kSize: return qulonglong(group.rows.size());
    case kCount: return group.count;
    case kStrength: return QString::number(group.strength, 'f', 1);
    case kSources: return group.sources;
    default: break;
    }
    if (column == ModifierColumn())
        return group.modifier;
    // The named columns and the modifier are dealt with by now, so the column must be a source. A
    // best position of 0 or less leaves the cell empty.
    const int best = group.bestPositions[std::size_t(column - kFirstSource)];
    return best > 0 ? QVariant(best) : QVariant();
}

// Here row is a row of the grouping's input, not a row of the tree; data() translates it through
// the group's rows.
QVariant CKeywordGroupsModel::KeywordCell(int row, int column) const
{
    const SGroupingInput::SRow& r = m_input->rows[std::size_t(row)];
    switch (column) {
    case kName: return r.keyword.TextValue();
    case kCount: return r.count;
    case kStrength: return r.hasStrength ? QVariant(QString::number(r.strength, 'f', 1)) : QVariant();
    case kSize:
    case kSources: return QVariant();
    default: break;
    }
    if (column == ModifierColumn())
        return r.modifier.TextValue();
    const std::size_t sources = std::size_t(m_input->sources.size());
    // Positions lie in one flat array, one run of sources per keyword. With 3 sources, row 2 and
    // the second source column, the index is 2 * 3 + 1 = 7.
    const int position = m_input->positions[std::size_t(row) * sources + std::size_t(column - kFirstSource)];
    return position > 0 ? QVariant(position) : QVariant();
}

QVariant CKeywordGroupsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_groups)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return index.column() == kName || index.column() == ModifierColumn() ? QVariant()
                                                                             : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return QVariant();
    const SKeywordGroup& group = *GroupAt(index);
    if (index.internalId() == kGroupRow)
        return GroupCell(group, index.column());
    return KeywordCell(group.rows[std::size_t(index.row())], index.column());
}

QVariant CKeywordGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case kName: return QStringLiteral("Group");
    case kSize: return QStringLiteral("Size");
    case kCount: return QStringLiteral("Count");
    case kStrength: return QStringLiteral("Strength");
    case kSources: return QStringLiteral("Sources");
    default: break;
    }
    if (section == ModifierColumn())
        return QStringLiteral("Modifier");
    // The input is checked because headers can be asked for before the first SetGroups, when there
    // are no sources to name.
    if (m_input && section - kFirstSource < m_input->sources.size())
        return QStringLiteral("Best ") + m_input->sources[section - kFirstSource];
    return QVariant();
}

// Reorders m_order only, then rebuilds m_rowOf and moves the persistent indexes, so that selection
// and expanded groups follow their groups. The sort is stable: groups that compare equal keep the
// order they had before.
void CKeywordGroupsModel::sort(int column, Qt::SortOrder order)
{
    if (!m_groups || column < 0 || column >= columnCount())
        return;
    const auto& groups = m_groups->groups;
    // A number per group for the figure columns; names compare as text.
    const auto key = [&](int g) -> double {
        const SKeywordGroup& group = groups[std::size_t(g)];
        switch (column) {
        case kSize: return double(group.rows.size());
        case kCount: return group.count;
        case kStrength: return group.strength;
        case kSources: return group.sources;
        default: break;
        }
        if (column == ModifierColumn() || column == kName)
            return 0;
        // A source that listed none of the group comes after every position.
        const int best = group.bestPositions[std::size_t(column - kFirstSource)];
        return best > 0 ? best : 1e9;
    };
    const bool text = column == kName || column == ModifierColumn();
    const bool ascending = order == Qt::AscendingOrder;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The persistent indexes still hold rows of the old order, so a copy is needed to tell which
    // group each one meant.
    const std::vector<int> oldOrder = m_order;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        // "other" holds what fits no group: it stays at the end.
        if (groups[std::size_t(a)].isOther != groups[std::size_t(b)].isOther)
            return groups[std::size_t(b)].isOther;
        if (text) {
            const QString& x = column == kName ? groups[std::size_t(a)].name : groups[std::size_t(a)].modifier;
            const QString& y = column == kName ? groups[std::size_t(b)].name : groups[std::size_t(b)].modifier;
            const int c = x.localeAwareCompare(y);
            return ascending ? c < 0 : c > 0;
        }
        return ascending ? key(a) < key(b) : key(a) > key(b);
    });
    // Inverts the new order: m_order {2, 0, 1} gives m_rowOf {1, 2, 0}. This has to come before
    // the indexes are moved, as they look up their new rows here.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_rowOf[std::size_t(m_order[i])] = int(i);
    // Group rows move; the keywords below them keep their rows (their ids name the group).
    QModelIndexList after = before;
    for (QModelIndex& index : after) {
        if (index.isValid() && index.internalId() == kGroupRow)
            index = createIndex(m_rowOf[std::size_t(oldOrder[std::size_t(index.row())])], index.column(), kGroupRow);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
