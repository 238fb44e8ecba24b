/*
 * Feeds a Qt table view from two pieces of local state, the column list and the row count; cell
 * text and colours are fetched from the owning list on demand. Changes of shape are wrapped in the
 * matching begin and end calls so that attached views stay in step, while changed contents are
 * announced with dataChanged. As no cell is copied here, a change in the list's own data reaches
 * the view only through SetRowCount or Refresh.
 */
#include "controls/XTListModel.h"

#include "controls/ColorRef.h"
#include "controls/XTListCtrlEx.h"

#include <QPalette>

CXTListModel::CXTListModel(CXTListCtrlEx* list) : QAbstractTableModel(list), m_list(list) { }

int CXTListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and a cell in a flat table has no rows below it.
    return parent.isValid() ? 0 : m_rows;
}

int CXTListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CXTListModel::data(const QModelIndex& index, int role) const
{
    // Keeps the column lookup and the calls into the list within the current bounds.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    switch (role) {
    // Text is looked up by the source row behind the displayed row, whereas RowColors below takes
    // the displayed row itself.
    case Qt::DisplayRole: return m_list->GetCellText(m_list->SourceRow(index.row()), index.column());
    case Qt::BackgroundRole:
        // A disabled list shows one uniform background, so the row's own colours are not asked
        // for.
        if (!m_list->isEnabled())
            return m_list->palette().color(QPalette::Active, QPalette::Button);
        return QColorFromColorRef(m_list->RowColors(index.row()).back);
    case Qt::ForegroundRole:
        if (!m_list->isEnabled())
            return m_list->palette().color(QPalette::Active, QPalette::WindowText);
        return QColorFromColorRef(m_list->RowColors(index.row()).text);
    case Qt::TextAlignmentRole: return int(m_columns[index.column()].alignment | Qt::AlignVCenter);
    default: return QVariant();
    }
}

QVariant CXTListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return m_columns[section].heading;
    case Qt::TextAlignmentRole: return int(m_columns[section].alignment | Qt::AlignVCenter);
    default: return QVariant();
    }
}

bool CXTListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size() || role != Qt::TextAlignmentRole)
        return false;
    // Only the horizontal bits are kept: AlignRight with AlignVCenter, 0x82, is stored as 0x02.
    // Vertical centring is added again when the value is read.
    m_columns[section].alignment = Qt::Alignment(value.toInt()) & Qt::AlignHorizontal_Mask;
    emit headerDataChanged(orientation, section, section);
    // The cells take their alignment from the column, so they must be redrawn too. Without rows
    // there is no last cell to name.
    if (m_rows > 0)
        emit dataChanged(index(0, section), index(m_rows - 1, section), {Qt::TextAlignmentRole});
    return true;
}

Qt::ItemFlags CXTListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

int CXTListModel::InsertColumn(int index, const QString& heading, Qt::Alignment alignment)
{
    // With three columns, 3 appends as a normal position, and -1 or 4 is turned into 3.
    const int at = (index < 0 || index > m_columns.size()) ? int(m_columns.size()) : index;
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.insert(at, SColumn{heading, alignment & Qt::AlignHorizontal_Mask});
    endInsertColumns();
    return at;
}

void CXTListModel::RemoveAllColumns()
{
    if (m_columns.isEmpty())
        return;
    // The range is inclusive, which is why an empty list has to return earlier: its last column
    // would be -1.
    beginRemoveColumns(QModelIndex(), 0, int(m_columns.size()) - 1);
    m_columns.clear();
    endRemoveColumns();
}

void CXTListModel::SetRowCount(int rows)
{
    rows = qMax(0, rows);
    // Only the difference is announced: going from 5 rows to 8 inserts 5 to 7, and going back
    // removes 5 to 7.
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    // Needed even when the count is unchanged, because the rows that stay may now stand for other
    // data.
    Refresh();
}

void CXTListModel::Refresh()
{
    // One change over everything: the view repaints what it shows and asks for nothing else.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}
