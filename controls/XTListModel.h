#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>

class CXTListCtrlEx;

// The model of an extended list in virtual mode: it holds the columns and the
// row count only, and asks its list for the text and colours of a cell when
// the view paints that cell.
class CXTListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CXTListModel(CXTListCtrlEx* list);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts a column before index (appends when index is out of range); returns its index.
    int InsertColumn(int index, const QString& heading, Qt::Alignment alignment);
    void RemoveAllColumns();
    // The new row count; rows beyond the old count are added, rows beyond the
    // new count removed, and every row shown is asked for again.
    void SetRowCount(int rows);
    // Every cell shown is asked for again.
    void Refresh();

private:
    struct SColumn {
        QString heading;
        Qt::Alignment alignment;
    };

    CXTListCtrlEx* m_list;
    QList<SColumn> m_columns;
    int m_rows = 0;
};
