/*
 * Turns the general list into the keyword results list by supplying its cell text, its two special
 * sorts, its number columns and its starting colours. The base class calls in here: attaching a
 * table runs OnHeaderAttached, which reads the positions switch from the list's section, so the
 * section name has to be set before that. Painting then asks GetCellText, which passes the switch
 * on to ResultsListText, and the heading menu changes the switch through SetShowPositions.
 */
#include "controls/XTKwListCtrl.h"

#include "controls/ColorRef.h"
#include "controls/XTHeaderCtrlEx.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>

CXTKwListCtrl::CXTKwListCtrl(QWidget* parent) : CXTListCtrlEx(parent)
{
    SetRowColors(InitialOddRowColors(), InitialEvenRowColors(), InitialSpecialRowColors());
    connect(GetHeaderCtrl(), &CXTHeaderCtrlEx::HeadingMenuShowing, this, &CXTKwListCtrl::AddHeadingMenuOptions);
}

void CXTKwListCtrl::OnHeaderAttached()
{
    m_showPositions = ReadSetting(Settings::kShowPositions, GetSectionName()) != 0;
}

void CXTKwListCtrl::SetShowPositions(bool show)
{
    // Set before RedrawList, because GetCellText reads it while the cells are drawn.
    m_showPositions = show;
    WriteSetting(Settings::kShowPositions, GetSectionName(), show ? 1 : 0);
    RedrawList();
}

void CXTKwListCtrl::AddHeadingMenuOptions(QMenu* menu)
{
    menu->addSeparator();
    QAction* action = menu->addAction(tr("Show Positions"));
    action->setCheckable(true);
    // Checked before the signal is connected, so that opening the menu neither writes the setting
    // nor redraws the list.
    action->setChecked(m_showPositions);
    connect(action, &QAction::toggled, this, &CXTKwListCtrl::SetShowPositions);
}

SRowColors CXTKwListCtrl::InitialOddRowColors()
{
    const QPalette palette = QApplication::palette();
    return {ColorRefFromQColor(palette.color(QPalette::Active, QPalette::Text)),
            ColorRefFromQColor(palette.color(QPalette::Active, QPalette::Base))};
}

SRowColors CXTKwListCtrl::InitialEvenRowColors()
{
    const QPalette menu = QApplication::palette("QMenu");
    return {ColorRefFromQColor(menu.color(QPalette::Active, QPalette::WindowText)),
            ColorRefFromQColor(menu.color(QPalette::Active, QPalette::Window))};
}

SRowColors CXTKwListCtrl::InitialSpecialRowColors()
{
    return {kSpecialText, kSpecialBack};
}

QString CXTKwListCtrl::GetCellText(int row, int column) const
{
    const CGenericTableData* table = GetTable();
    QString heading;
    if (!table || !GetColumnHeading(column, heading))
        return QString();
    return ResultsListText(*table, row, heading, m_showPositions);
}

void CXTKwListCtrl::SortByColumn(int column, bool ascending)
{
    // The heading that carries the arrow and the table column sorted by are separate arguments:
    // column 0 keeps its arrow while another table column gives the order, and the strength sort
    // passes -1 because it has no heading.
    if (GetTable() && column == 0)
        SortByTableColumn(0, QString::fromLatin1(ResultColumns::kSid), ascending);
    // Only while 10 is no column of the list: a click on a real column 10 sorts that column.
    else if (GetTable() && column == kStrengthSortColumn && column >= GetColumnCount())
        SortByTableColumn(-1, QString::fromLatin1(ResultColumns::kStrength), ascending);
    else
        CXTListCtrlEx::SortByColumn(column, ascending);
}

bool CXTKwListCtrl::IsNumberColumn(int column) const
{
    QString heading;
    if (!GetColumnHeading(column, heading))
        return false;
    using namespace ResultColumns;
    for (const char* name : kPositionColumns)
        if (heading == QLatin1String(name))
            return true;
    return heading == QLatin1String(kCount) || heading == QLatin1String(kSources)
        || heading == QLatin1String(kStrength);
}
