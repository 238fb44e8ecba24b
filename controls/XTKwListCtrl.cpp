#include "controls/XTKwListCtrl.h"

#include "controls/ColorRef.h"
#include "controls/WaitCursor.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/TableExportTexts.h"

#include <QApplication>
#include <QPalette>

CXTKwListCtrl::CXTKwListCtrl(QWidget* parent) : CXTListCtrlEx(parent)
{
    SetRowColors(InitialOddRowColors(), InitialEvenRowColors(), InitialSpecialRowColors());
}

CRowColors CXTKwListCtrl::InitialOddRowColors()
{
    const QPalette palette = QApplication::palette();
    return {ColorRefFromQColor(palette.color(QPalette::Active, QPalette::Text)),
            ColorRefFromQColor(palette.color(QPalette::Active, QPalette::Base))};
}

CRowColors CXTKwListCtrl::InitialEvenRowColors()
{
    const QPalette menu = QApplication::palette("QMenu");
    return {ColorRefFromQColor(menu.color(QPalette::Active, QPalette::WindowText)),
            ColorRefFromQColor(menu.color(QPalette::Active, QPalette::Window))};
}

CRowColors CXTKwListCtrl::InitialSpecialRowColors()
{
    return {kSpecialText, kSpecialBack};
}

QString CXTKwListCtrl::GetCellText(int row, int column) const
{
    const CGenericTableData* table = GetTable();
    QString heading;
    if (!table || !GetColumnHeading(column, heading))
        return QString();
    return ResultsListText(*table, row, heading);
}

void CXTKwListCtrl::SortByColumn(int column, bool ascending)
{
    if (GetTable() && column == 0)
        SortByTableColumn(0, QString::fromLatin1(ResultColumns::kSid), ascending);
    else if (GetTable() && column == kStrengthSortColumn)
        SortByTableColumn(-1, QString::fromLatin1(ResultColumns::kStrength), ascending);
    else
        CXTListCtrlEx::SortByColumn(column, ascending);
}

void CXTKwListCtrl::SortByTableColumn(int sortColumn, const QString& tableColumn, bool ascending)
{
    SetSortState(sortColumn, ascending);
    {
        CWaitCursor wait;
        GetTable()->SortByColumn(tableColumn, ascending);
    }
    RefreshItemCount();
}
