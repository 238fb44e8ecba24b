#include "controls/XTListCtrlEx.h"

#include "controls/ClipboardText.h"
#include "controls/ColumnSpec.h"
#include "controls/ListCtrlVisualSetupDlg.h"
#include "controls/LogFontMapping.h"
#include "controls/WaitCursor.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTListModel.h"
#include "data/ExportTexts.h"
#include "data/GenericHeadings.h"
#include "data/GenericTableData.h"
#include "data/KeyedRowSelection.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"
#include "text/AsciiCase.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolTip>

#include <algorithm>

namespace {
const QString kHash = QStringLiteral("#");
const QString kKeyword = QStringLiteral("Keyword");
constexpr int kMaxColumnWidth = 1 << 20;
constexpr int kMinColumnWidth = 50;
constexpr int kCellMargin = 8;

void ConnectMenuActions(QMenu* menu, CXTListCtrlEx* list)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            ConnectMenuActions(sub, list);
            continue;
        }
        bool isCommand = false;
        const int command = action->data().toInt(&isCommand);
        if (isCommand && command != 0)
            QObject::connect(action, &QAction::triggered, list,
                             [list, command] { emit list->CommandRequested(command); });
    }
}
}

CXTListCtrlEx::CXTListCtrlEx(QWidget* parent)
    : QTableView(parent), m_model(new CXTListModel(this)), m_header(new CXTHeaderCtrlEx(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    m_header->SetSectionName(QString::fromLatin1(Settings::kListSection));
    connect(m_header, &CXTHeaderCtrlEx::HeadingClicked, this, &CXTListCtrlEx::OnHeadingClicked);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows of one fixed height: the view never measures a row, so a million
    // rows show and scroll as fast as a thousand.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();

    SetListFont(QFontFromLogFont(InitialListLogFont()));

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                for (const QItemSelectionRange& range : selected) {
                    if (range.top() == range.bottom())
                        OnRowSelected(range.top());
                }
            });
}

CXTListCtrlEx::~CXTListCtrlEx()
{
    m_header->SaveColumnLayout();
    SaveColors();
}

void CXTListCtrlEx::SetSectionName(const QString& name)
{
    m_header->SetSectionName(name);
}

QString CXTListCtrlEx::GetSectionName() const
{
    return m_header->GetSectionName();
}

bool CXTListCtrlEx::AttachTable(CGenericTableData* table, std::optional<QString> spec)
{
    m_table = table;
    LoadColorsAndFont(false);
    OnHeaderAttached();
    m_header->SetHeadingMenus(true);
    m_header->SetMinColumnWidth(kMinColumnWidth);
    m_header->SetBoldFont();
    BuildColumns(table, std::move(spec));
    RefreshItemCount();
    return true;
}

bool CXTListCtrlEx::BuildColumns(CGenericTableData* table, std::optional<QString> spec)
{
    if (!spec && !GetSectionName().isEmpty())
        spec = ReadSetting(Settings::kColumns, GetSectionName());
    if (!table)
        return false;
    DeleteAllColumns();
    QList<int> fixed;
    if (!spec) {
        for (const QString& heading : table->Headings().Names())
            InsertColumn(GetColumnCount(), heading, SColumnSpecEntry::kDefaultWidth);
    } else {
        for (const SColumnSpecEntry& entry : ParseColumnSpec(*spec)) {
            const int column = InsertColumn(GetColumnCount(), entry.heading, entry.width);
            if (entry.fixed)
                fixed.append(column);
        }
    }
    m_header->ClearFixedColumns();
    for (const int column : fixed)
        m_header->SetColumnFixed(column);
    SetItemCount(table->GetRowCount());
    const int columns = GetColumnCount();
    if (columns == 1 || (columns == 2 && m_header->IsColumnFixed(0)))
        m_header->SetFitting(true);
    return true;
}

int CXTListCtrlEx::InsertColumn(int index, const QString& heading, int width, Qt::Alignment alignment)
{
    const int column = m_model->InsertColumn(index, heading, alignment);
    m_header->resizeSection(column, std::clamp(width, 0, kMaxColumnWidth));
    if (heading == kHash) {
        m_rowNumberDigits = 0;
        FitRowNumbers();
    }
    return column;
}

void CXTListCtrlEx::DeleteAllColumns()
{
    m_model->RemoveAllColumns();
}

int CXTListCtrlEx::GetColumnCount() const
{
    return m_model->columnCount();
}

bool CXTListCtrlEx::GetColumnHeading(int column, QString& text) const
{
    return m_header->GetColumnHeading(column, text);
}

int CXTListCtrlEx::FindColumn(const QString& heading) const
{
    if (heading.isEmpty())
        return -1;
    QString text;
    for (int c = 0; GetColumnHeading(c, text); ++c) {
        if (EqualsNoCase(text, heading))
            return c;
    }
    return -1;
}

int CXTListCtrlEx::GetItemCount() const
{
    return m_model->rowCount();
}

QString CXTListCtrlEx::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return QString();
    return GetCellText(SourceRow(row), column);
}

std::vector<int> CXTListCtrlEx::RowsPassing(const CKeywordFilter& filter, QString* error) const
{
    if (m_table)
        return FilteredRows(*m_table, filter, error);
    const int column = FindColumn(QString::fromLatin1(ResultColumns::kKeyword));
    QStringList keywords;
    keywords.reserve(m_totalRows);
    for (int r = 0; r < m_totalRows; ++r)
        keywords.append(column >= 0 ? GetCellText(r, column) : QString());
    return FilteredRows(keywords, filter, error);
}

void CXTListCtrlEx::SetFilter(const CKeywordFilter& filter)
{
    CWaitCursor wait;
    // The selected rows of the list, to be selected again where they stay shown.
    const QList<std::pair<int, int>> selectedRuns = SelectedRuns();
    std::vector<bool> selected;
    if (!selectedRuns.isEmpty()) {
        selected.assign(std::size_t(m_totalRows), false);
        for (const auto& run : selectedRuns) {
            for (int r = run.first; r <= run.second; ++r)
                selected[std::size_t(SourceRow(r))] = true;
        }
        selectionModel()->clearSelection();
    }
    m_filter = filter;
    SetItemCount(m_totalRows);
    if (selected.empty())
        return;
    QList<std::pair<int, int>> runs;
    for (int r = 0, shown = GetItemCount(); r < shown; ++r) {
        if (!selected[std::size_t(SourceRow(r))])
            continue;
        if (!runs.isEmpty() && runs.back().second == r - 1)
            runs.back().second = r;
        else
            runs.append({r, r});
    }
    SelectRuns(runs);
}

QString CXTListCtrlEx::GetCellText(int row, int column) const
{
    if (!m_table)
        return GetRowText(row, column);
    QString heading;
    if (!GetColumnHeading(column, heading))
        return QString();
    if (heading == kHash)
        return QString::number(row + 1);
    return m_table->GetText(row, heading);
}

void CXTListCtrlEx::SetItemCount(int rows)
{
    m_totalRows = qMax(0, rows);
    m_shown.clear();
    m_filterError.clear();
    if (m_filter.IsActive()) {
        m_shown = RowsPassing(m_filter, &m_filterError);
        // A table may hold more rows than its owner has told the list about so far.
        while (!m_shown.empty() && m_shown.back() >= m_totalRows)
            m_shown.pop_back();
    }
    m_model->SetRowCount(m_filter.IsActive() ? int(m_shown.size()) : m_totalRows);
    FitRowNumbers();
}

void CXTListCtrlEx::FitRowNumbers()
{
    // "#" grows to show the widest row number whole: 1000000, not 100...
    const int digits = int(QString::number(m_totalRows).size());
    if (digits == m_rowNumberDigits || m_totalRows == 0)
        return;
    m_rowNumberDigits = digits;
    const int column = FindColumn(kHash);
    if (column < 0)
        return;
    const int needed = fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * kCellMargin;
    if (m_header->sectionSize(column) < needed) {
        m_header->resizeSection(column, needed);
        if (m_header->IsFitting())
            m_header->FitColumns();
    }
}

void CXTListCtrlEx::SetRowColors(const SRowColors& odd, const SRowColors& even, const SRowColors& special)
{
    m_odd = odd;
    m_even = even;
    m_special = special;
    viewport()->update();
}

SRowColors CXTListCtrlEx::RowColors(int row) const
{
    // Row index 0 is the first row shown: an odd row.
    return row % 2 == 0 ? m_odd : m_even;
}

void ReadRowColors(const QString& section, SRowColors& odd, SRowColors& even, SRowColors& special)
{
    odd.text = std::uint32_t(ReadSetting(Settings::kRowTextOdd, section));
    even.text = std::uint32_t(ReadSetting(Settings::kRowTextEven, section));
    special.text = std::uint32_t(ReadSetting(Settings::kRowTextSpecial, section));
    odd.back = std::uint32_t(ReadSetting(Settings::kRowBackOdd, section));
    even.back = std::uint32_t(ReadSetting(Settings::kRowBackEven, section));
    special.back = std::uint32_t(ReadSetting(Settings::kRowBackSpecial, section));
}

void CXTListCtrlEx::LoadColorsAndFont(bool redraw)
{
    const QString section = GetSectionName();
    ReadRowColors(section, m_odd, m_even, m_special);
    SLogFont logFont;
    std::uint32_t fontColor = 0;   // the rows have colours of their own
    LoadFontSetting(logFont, section, fontColor);
    SetListFont(QFontFromLogFont(logFont));
    if (redraw)
        RedrawList();
}

void CXTListCtrlEx::SaveColors() const
{
    const QString section = GetSectionName();
    if (section.isEmpty())
        return;   // a list without a name keeps no settings
    WriteSetting(Settings::kRowTextOdd, section, int(m_odd.text));
    WriteSetting(Settings::kRowTextEven, section, int(m_even.text));
    WriteSetting(Settings::kRowTextSpecial, section, int(m_special.text));
    WriteSetting(Settings::kRowBackOdd, section, int(m_odd.back));
    WriteSetting(Settings::kRowBackEven, section, int(m_even.back));
    WriteSetting(Settings::kRowBackSpecial, section, int(m_special.back));
}

bool CXTListCtrlEx::EditColorsAndFont()
{
    CListCtrlVisualSetupDlg dialog(this);
    dialog.SetSectionName(GetSectionName());
    dialog.SetSpecialRows(false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    LoadColorsAndFont(true);
    return true;
}

void CXTListCtrlEx::SetListFont(const QFont& font)
{
    setFont(font);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    // The header has a font of its own (bold): it takes the new one at once.
    QFont headerFont = font;
    headerFont.setBold(m_header->font().bold());
    m_header->setFont(headerFont);
    m_rowNumberDigits = 0;
    FitRowNumbers();
    viewport()->update();
}

QList<std::pair<int, int>> CXTListCtrlEx::SelectedRuns() const
{
    QList<std::pair<int, int>> runs;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.isValid())
            runs.append({range.top(), range.bottom()});
    }
    std::sort(runs.begin(), runs.end());
    QList<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        if (!merged.isEmpty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.append(run);
    }
    return merged;
}

void CXTListCtrlEx::SelectRuns(const QList<std::pair<int, int>>& runs)
{
    const int lastColumn = GetColumnCount() - 1;
    QItemSelection selection;
    if (lastColumn >= 0) {
        for (const auto& run : runs)
            selection.append(QItemSelectionRange(m_model->index(run.first, 0), m_model->index(run.second, lastColumn)));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int CXTListCtrlEx::SelectAllRows()
{
    CWaitCursor wait;
    const int rows = GetItemCount();
    SelectRuns(rows > 0 ? QList<std::pair<int, int>>{{0, rows - 1}} : QList<std::pair<int, int>>{});
    return rows;
}

int CXTListCtrlEx::UnselectAllRows()
{
    CWaitCursor wait;
    const int selected = GetSelectedCount();
    selectionModel()->clearSelection();
    return selected;
}

int CXTListCtrlEx::InvertSelection()
{
    CWaitCursor wait;
    QList<std::pair<int, int>> inverted;
    int next = 0;
    for (const auto& run : SelectedRuns()) {
        if (run.first > next)
            inverted.append({next, run.first - 1});
        next = run.second + 1;
    }
    if (next < GetItemCount())
        inverted.append({next, GetItemCount() - 1});
    SelectRuns(inverted);
    return GetSelectedCount();
}

int CXTListCtrlEx::GetSelectedRows(QList<int>& rows) const
{
    for (const auto& run : SelectedRuns()) {
        for (int r = run.first; r <= run.second; ++r)
            rows.append(r);
    }
    return int(rows.size());
}

int CXTListCtrlEx::GetSelectedCount() const
{
    int count = 0;
    for (const auto& run : SelectedRuns())
        count += run.second - run.first + 1;
    return count;
}

bool CXTListCtrlEx::GetSelectedCellText(QString& out, const QString& heading) const
{
    const QList<std::pair<int, int>> runs = SelectedRuns();
    if (runs.size() != 1 || runs[0].first != runs[0].second)
        return false;
    const int row = runs[0].first;
    out = m_table ? m_table->GetText(SourceRow(row), heading) : GetItemText(row, FindColumn(heading));
    return !out.isEmpty();
}

void CXTListCtrlEx::SetContextMenu(int menuId, QMenu* menu)
{
    m_menuId = menuId;
    if (menu == m_menu)
        return;   // its actions are connected already
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
    if (menu) {
        menu->setParent(this, menu->windowFlags());
        ConnectMenuActions(menu, this);
    }
}

QWidget* CXTListCtrlEx::GetCommandOwner() const
{
    QWidget* parent = parentWidget();
    // A page of a tab control sits in the control's stack of pages.
    if (qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget()))
        parent = parent->parentWidget();
    if (qobject_cast<QTabWidget*>(parent))
        return parent->parentWidget();
    return parent;
}

void CXTListCtrlEx::ShowContextMenu(const QPoint& point)
{
    if (m_menuId == 0 || !m_menu)
        return;
    m_menu->popup(viewport()->mapToGlobal(point));
}

QString CXTListCtrlEx::RowKey(int row) const
{
    return m_table ? m_table->GetText(row, kKeyword) : GetItemText(row, FindColumn(kKeyword));
}

void CXTListCtrlEx::KeepSelectionThrough(const std::function<void()>& move)
{
    if (m_keepingSelection) {
        move();   // the outer call finds the rows again
        return;
    }
    m_keepingSelection = true;
    const CKeyedRowSelection::KeyOf keyOf = [this](int row) { return RowKey(row); };
    QList<int> selected;
    GetSelectedRows(selected);
    const QModelIndex focus = currentIndex();
    CKeyedRowSelection kept;
    kept.Remember(selected, focus.isValid() ? focus.row() : -1, GetItemCount(), keyOf);
    move();
    int current = -1;
    const QList<int> rows = kept.Find(GetItemCount(), keyOf, &current);
    QList<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.isEmpty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.append({row, row});
    }
    SelectRuns(runs);
    if (current >= 0) {
        const QModelIndex index = m_model->index(current, qMax(0, focus.column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    m_keepingSelection = false;
}

void CXTListCtrlEx::SetSortState(int column, bool ascending)
{
    m_sortAscending = ascending;
    m_sortColumn = column;
    m_header->SetSortArrow(column, ascending);
}

void CXTListCtrlEx::SortByColumn(int column, bool ascending)
{
    if (!m_table)
        return;
    SetSortState(column, ascending);
    QString heading;
    GetColumnHeading(column, heading);
    KeepSelectionThrough([&] {
        {
            CWaitCursor wait;
            m_table->SortByColumn(heading, ascending);
        }
        RefreshItemCount();
    });
}

void CXTListCtrlEx::OnHeadingClicked(int column)
{
    const bool ascending = column == m_sortColumn ? !m_sortAscending : m_header->IsSortArrowAscending();
    SortByColumn(column, ascending);
}

void CXTListCtrlEx::RedrawList()
{
    viewport()->repaint();
}

void CXTListCtrlEx::RefreshItemCount()
{
    if (m_table)
        SetItemCount(m_table->GetRowCount());
}

void CXTListCtrlEx::OnRowSelected(int) { }

QString CXTListCtrlEx::GetRowText(int row, int column) const
{
    QString heading;
    if (GetColumnHeading(column, heading) && heading == kHash)
        return QString::number(row + 1);
    return QString();
}

int CXTListCtrlEx::GetRowImage(int, int) const
{
    return -1;
}

void CXTListCtrlEx::OnHeaderAttached() { }

QString CXTListCtrlEx::ListRowsText(const QList<int>& rows, const QString& columnList) const
{
    const QStringList names = SplitColumnList(columnList);
    QList<int> columns;
    for (const QString& name : names)
        columns.append(FindColumn(name));
    QList<QStringList> fieldRows;
    fieldRows.reserve(rows.size());
    for (const int row : rows) {
        QStringList fields;
        for (const int column : columns)
            fields.append(column >= 0 ? GetItemText(row, column) : QString());
        fieldRows.append(fields);
    }
    return ::ListRowsText(fieldRows);
}

namespace {
QList<int> AllRows(int count)
{
    QList<int> rows(count);
    for (int r = 0; r < count; ++r)
        rows[r] = r;
    return rows;
}
}

QList<int> CXTListCtrlEx::SourceRows(QList<int> rows) const
{
    for (int& row : rows)
        row = SourceRow(row);
    return rows;
}

int CXTListCtrlEx::CopySelectedRows(const QString& columnList)
{
    QList<int> rows;
    GetSelectedRows(rows);
    const QString text
        = m_table ? TableRowsText(*m_table, columnList, SourceRows(rows)) : ListRowsText(rows, columnList);
    if (!text.isEmpty())
        CopyTextToClipboard(text);
    return m_table ? int(rows.size()) : GetItemCount();
}

int CXTListCtrlEx::CopyAllRows(const QString& columnList)
{
    const QList<int> rows = AllRows(GetItemCount());
    const QString text
        = m_table ? TableRowsText(*m_table, columnList, SourceRows(rows)) : ListRowsText(rows, columnList);
    if (!text.isEmpty())
        CopyTextToClipboard(text);
    return int(rows.size());
}

QModelIndex CXTListCtrlEx::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A list of rows: Home and End go to the first and last row, with or without Ctrl.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && GetItemCount() > 0 && GetColumnCount() > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model->index(cursorAction == MoveHome ? 0 : GetItemCount() - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void CXTListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && GetItemCount() > 0)
        ShowContextMenu(event->position().toPoint());
}

void CXTListCtrlEx::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click has shown the menu already on the button going down.
    if (event->reason() == QContextMenuEvent::Mouse)
        return;
    if (GetItemCount() > 0) {
        const QRect current = visualRect(currentIndex());
        ShowContextMenu(current.isValid() ? current.center() : QPoint(0, 0));
    }
}

void CXTListCtrlEx::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        viewport()->update();
}

bool CXTListCtrlEx::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Label tips: the whole text of a cell that is cut off.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QRect cell = visualRect(index);
        const QString text = index.isValid() ? GetItemText(index.row(), index.column()) : QString();
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + kCellMargin > cell.width())
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}
