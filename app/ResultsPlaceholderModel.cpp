/*
 * Serves rows of a table owned elsewhere to a Qt view, fetching cell text on demand and caching
 * just the row count last announced to the view. Both rowCount and data go by that count, so the
 * table can change before a refresh method announces it. RefreshItemCount keeps the view's
 * selection and scroll position where it can and falls back to Refresh when rows have gone. The
 * table must outlive the model.
 */
#include "app/ResultsPlaceholderModel.h"

#include "data/GenericTableData.h"

CResultsPlaceholderModel::CResultsPlaceholderModel(const CGenericTableData& table, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns)), m_rowsShown(table.GetRowCount())
{
}

int CResultsPlaceholderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowsShown;
}

int CResultsPlaceholderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant CResultsPlaceholderModel::data(const QModelIndex& index, int role) const
{
    // The table may have shrunk since the last refresh, so an announced row need not exist any
    // more.
    if (!index.isValid() || index.row() >= m_rowsShown || index.row() >= m_table.GetRowCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole && index.column() != 1)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (index.column() == 0)
        return index.row() + 1;
    return m_table.GetText(index.row(), m_columns.value(index.column() - 1));
}

QVariant CResultsPlaceholderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? QStringLiteral("#") : m_columns.value(section - 1);
}

void CResultsPlaceholderModel::Refresh()
{
    beginResetModel();
    m_rowsShown = m_table.GetRowCount();
    endResetModel();
}

void CResultsPlaceholderModel::RefreshItemCount()
{
    const int rows = m_table.GetRowCount();
    if (rows < m_rowsShown) {
        Refresh();
        return;
    }
    // Rows only grow during a run: new ones are appended, known ones may have new cells.
    if (m_rowsShown > 0)
        emit dataChanged(index(0, 0), index(m_rowsShown - 1, columnCount() - 1));
    if (rows > m_rowsShown) {
        // Both ends are inclusive: growing from 10 shown rows to 13 announces rows 10 to 12.
        beginInsertRows(QModelIndex(), m_rowsShown, rows - 1);
        m_rowsShown = rows;
        endInsertRows();
    }
}
