#pragma once
#include <QAbstractTableModel>
#include <QStringList>

class CGenericTableData;

// Shows the results table in a plain table view ("#", then the named columns) until the
// keyword list controls take the tabs over.
class CResultsPlaceholderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CResultsPlaceholderModel(const CGenericTableData& table, QStringList columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed in any way (rows removed or sorted).
    void Refresh();
    // Rows were added at the end or cells changed.
    void RefreshItemCount();

private:
    const CGenericTableData& m_table;
    QStringList m_columns;
    int m_rowsShown = 0;
};
