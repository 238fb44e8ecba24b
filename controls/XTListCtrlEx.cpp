/*
 * Shows the rows of a CGenericTableData, or cells a subclass supplies when no table is attached.
 * Two row numberings run through the code: the row as shown and the table's row; under a filter
 * m_shown lists the table rows let through, in ascending order, and SourceRow leads from the first
 * numbering to the second. AttachTable reads the section's settings, builds the columns and counts
 * the rows; after that SetItemCount keeps m_shown and the model in step with the table. Sorts,
 * filters and column jobs on big tables copy the columns they need between events, compute on the
 * shared pool and come back to the window thread, where a ticket or the table's layout generation
 * decides whether the result still fits.
 */
#include "controls/XTListCtrlEx.h"

#include "controls/ClipboardText.h"
#include "controls/ColumnSpec.h"
#include "controls/ListCtrlVisualSetupDlg.h"
#include "controls/LogFontMapping.h"
#include "controls/SlicedColumnCopy.h"
#include "controls/WaitCursor.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTListModel.h"
#include "data/ColumnSnapshot.h"
#include "data/ExportTexts.h"
#include "data/GenericHeadings.h"
#include "data/GenericTableData.h"
#include "data/KeyedRowSelection.h"
#include "data/NextPart.h"
#include "data/ResultColumns.h"
#include "data/RowSort.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/StagedRowOrder.h"
#include "data/TableExportTexts.h"
#include "text/AsciiCase.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace {
const QString kHash = QStringLiteral("#");
const QString kKeyword = QStringLiteral("Keyword");
// 1048576 pixels, the upper bound for a width from a column spec or a stored choice, so that a
// damaged setting cannot ask for an absurd section.
constexpr int kMaxColumnWidth = 1 << 20;
constexpr int kMinColumnWidth = 50;
// Counted on both sides where a column is sized to its text, so a column fitted to its text is 16
// pixels wider than the text.
constexpr int kCellMargin = 8;
constexpr int kBusyShownAfterMs = 300;
// The find index is built again in parts of this many rows, for about this long per event.
constexpr std::size_t kIndexPartRows = 8192;
constexpr qint64 kIndexPartMs = 10;
// Stamped rows followed at most between two counts; past so many, looking at every row again is as quick.
constexpr std::size_t kMostStamped = 100000;

// Appends the rows from..to-1 of table whose keyword passes filter. A row the
// expression is too complex for passes, and error says so.
void AppendPassingRows(const CGenericTableData& table, const CKeywordFilter& filter, int from, int to,
                       std::vector<int>& shown, QString& error)
{
    // Rows are looked at from low to high and appended, so shown stays ascending as long as what
    // it held lies below from. The binary searches and merges on m_shown depend on that order. The
    // bound on GetRowCount lets a caller pass a to beyond the end of the table.
    const int column = table.FindHeading(QString::fromLatin1(ResultColumns::kKeyword));
    bool tooComplex = false;
    for (int r = from; r < to && r < table.GetRowCount(); ++r) {
        if (filter.Matches(KeywordTextOf(table, r, column), &tooComplex))
            shown.push_back(r);
    }
    if (tooComplex)
        error = kExpressionTooComplex;
}

// Runs work on the shared pool and then done with its result on the window
// thread, unless the list is gone by then.
template <typename Result>
void RunInBackground(CXTListCtrlEx* list, std::function<Result()> work, std::function<void(Result&)> done)
{
    // The worker carries the guard along but does not look into it. It is tested in the queued
    // call, on the thread where widgets are destroyed, so the list cannot vanish between the test
    // and done.
    QPointer<CXTListCtrlEx> guard(list);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<Result>(work());
        // The call is queued on qApp and not on the list, because the list may be destroyed while
        // the worker is still busy. The result travels in a shared pointer, so copying the queued
        // call does not copy a vector of a million rows.
        QMetaObject::invokeMethod(
            qApp,
            [guard, result, done] {
                if (guard)
                    done(*result);
            },
            Qt::QueuedConnection);
    });
}

// Walks submenus too, so a command works at any depth. An action counts as a command when its data
// converts to a whole number other than 0; separators and actions without data are passed over.
// Running this twice on one menu would connect its actions twice and send each command twice,
// which is why SetContextMenu skips a menu it already has.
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

// The order matters in two places: the model is set before the selection is connected at the end,
// because setModel gives the view a new selection model, and SetListFont comes after the header is
// in place, because it passes the font on to it.
CXTListCtrlEx::CXTListCtrlEx(QWidget* parent)
    : QTableView(parent), m_model(new CXTListModel(this)), m_header(new CXTHeaderCtrlEx(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    m_header->SetSectionName(QString::fromLatin1(Settings::kListSection));
    connect(m_header, &CXTHeaderCtrlEx::HeadingClicked, this, &CXTListCtrlEx::OnHeadingClicked);
    // Columns are dragged into the order the user wants; the order is kept with his choice.
    m_header->setSectionsMovable(true);
    connect(m_header, &QHeaderView::sectionMoved, this, &CXTListCtrlEx::OnSectionMoved);
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });
    connect(m_header, &CXTHeaderCtrlEx::DragEnded, this, &CXTListCtrlEx::OnHeaderDragEnded);
    connect(m_header, &CXTHeaderCtrlEx::HeadingMenuShowing, this, [this](QMenu* menu) {
        menu->addSeparator();
        auto* columns = new CColumnsMenu(tr("Columns"), menu);
        menu->addMenu(columns);
        AddColumnChoices(columns, *this);
    });
    // Keyword's width follows the keywords on screen.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CXTListCtrlEx::FitKeywordColumn);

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

    // Single shot, so the busy text appears only for work that lasts longer than 300 ms; a quick
    // sort or filter comes and goes without a flicker. WorkEnded stops the timer when nothing is
    // left to do.
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(kBusyShownAfterMs);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        if (!IsWorking())
            return;
        m_busyShown = true;
        // When several kinds of work run at once, a sort is named before a filter, and a filter
        // before the column jobs, which have just the general text.
        emit BusyChanged(m_sortPending     ? tr("Sorting...")
                         : m_filterPending ? tr("Filtering...")
                                           : tr("Working..."));
    });

    // A part of the find index each time the window is idle: a harvest's next merge finds
    // it ready instead of hashing every keyword of a big table in one go.
    m_indexTimer.setInterval(0);
    // At least one part is built per event, since no time has passed at the first test; further
    // parts follow until 10 ms are used up. The timer stops when the index is complete or the
    // table is gone, and FollowFindIndexBuild starts it again.
    connect(&m_indexTimer, &QTimer::timeout, this, [this] {
        QElapsedTimer spent;
        spent.start();
        bool more = m_table != nullptr;
        while (more && !spent.hasExpired(kIndexPartMs))
            more = m_table->BuildFindIndexPart(kIndexPartRows);
        if (!more)
            m_indexTimer.stop();
    });

    // OnRowSelected hears of newly selected ranges one row high. Select All on a big list arrives
    // as one tall range and so calls nothing, instead of calling once per row. The number passed
    // is the row as shown, not the table's row.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                for (const QItemSelectionRange& range : selected) {
                    if (range.top() == range.bottom())
                        OnRowSelected(range.top());
                }
            });
}

// The header is a child widget and is destroyed after this body has run, so its layout can still
// be read here. Both saves go to the section named at this moment.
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

// The section name has to be set before this call, since colours, font, column choice and column
// spec are all read from it. m_choice is read before BuildColumns, which applies it at its end,
// and OnHeaderAttached runs before there are new columns, so a subclass can load options its cells
// depend on.
bool CXTListCtrlEx::AttachTable(CGenericTableData* table, std::optional<QString> spec)
{
    m_table = table;
    // Marks m_shown as not valid for this table. Another table could happen to have the same
    // layout generation, and the old table's filtered rows would then be extended instead of being
    // found afresh.
    m_shownRows = -1;
    LoadColorsAndFont(false);
    m_choice = SColumnChoice::Read(GetSectionName());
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
    // A spec passed in wins over the stored one. The table's own headings are used just for a list
    // that has neither a spec nor a section name.
    if (!spec && !GetSectionName().isEmpty())
        spec = ReadSetting(Settings::kColumns, GetSectionName());
    if (!table)
        return false;
    // The arrow stays on its heading wherever the new columns put it.
    const int arrow = m_header->GetSortArrowColumn();
    // Column numbers mean nothing once the columns are deleted, so the arrow is remembered by
    // heading. With "Count" sorted in column 3 and now inserted as column 1, the arrow and
    // m_sortColumn both go to 1, and the next click on "Count" reverses the sort. If the heading
    // is gone, FindColumn gives -1 and no column counts as sorted.
    QString arrowHeading;
    const bool hadArrow = arrow >= 0 && GetColumnHeading(arrow, arrowHeading);
    DeleteAllColumns();
    // Fixed columns are gathered while inserting and marked afterwards, because the marks of the
    // former columns are cleared in between; marking them inside the loop would lose them again.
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
    // With a single column to give room to, not counting a fixed first one such as a row number,
    // that column is made to take the list's width.
    if (columns == 1 || (columns == 2 && m_header->IsColumnFixed(0)))
        m_header->SetFitting(true);
    if (hadArrow) {
        const int now = FindColumn(arrowHeading);
        if (now != arrow) {
            m_sortColumn = now;
            m_header->SetSortArrow(now, m_header->IsSortArrowAscending());
        }
    }
    // Comes last: the stored order, visibility and widths are found by heading, so the columns
    // must all exist, and they override the widths the spec has just given.
    ApplyColumnChoice();
    return true;
}

QString CXTListCtrlEx::ColumnHeading(int column) const
{
    QString heading;
    GetColumnHeading(column, heading);
    return heading;
}

bool CXTListCtrlEx::CanHideColumn(const QString& heading)
{
    // A list without its keywords shows nothing worth having.
    return !EqualsNoCase(heading, kKeyword);
}

// Takes effect at the next ApplyColumnChoice; columns already on screen stay as they are until
// then. An empty list means that every column is shown by default.
void CXTListCtrlEx::SetDefaultColumns(const QStringList& defaults)
{
    m_defaultColumns = defaults;
}

// Puts order, visibility and widths from m_choice on the header. While m_applyingChoice is set,
// the handlers for moved and resized sections return at once; without it, each step here would be
// taken for the user's doing and a half-applied order would be saved over his.
void CXTListCtrlEx::ApplyColumnChoice()
{
    const int columns = GetColumnCount();
    QStringList headings;
    for (int c = 0; c < columns; ++c)
        headings.append(ColumnHeading(c));
    m_applyingChoice = true;
    bool hiddenChanged = false;
    const QList<int> order = ChosenColumnOrder(headings, m_choice.order);
    // Places are filled from left to right, so a move cannot disturb the places already filled.
    // For columns 0, 1, 2 and the order 2, 0, 1 the first step moves column 2 to the front; the
    // other two are then in place and need no move.
    for (int visual = 0; visual < order.size(); ++visual) {
        const int from = m_header->visualIndex(order[visual]);
        if (from != visual)
            m_header->moveSection(from, visual);
    }
    for (int c = 0; c < columns; ++c) {
        const QString& heading = headings[c];
        const bool byDefault = m_defaultColumns.isEmpty() || m_defaultColumns.contains(heading);
        const bool shown = !CanHideColumn(heading) || m_choice.IsShown(heading, byDefault);
        // Hidden equal to shown means the header is in the opposite state from the one wanted, so
        // sections already right are not touched and hiddenChanged stays false for them.
        if (m_header->isSectionHidden(c) == shown) {
            m_header->setSectionHidden(c, !shown);
            hiddenChanged = true;
        }
        // Fixed columns have the width of what they show; Keyword's own is its floor.
        const int width = m_choice.Width(heading);
        if (width > 0 && !m_header->IsColumnFixed(c) && !(m_keywordFill && heading == kKeyword))
            m_header->resizeSection(c, std::clamp(width, kMinColumnWidth, kMaxColumnWidth));
    }
    // Cleared before the last step, because FitKeywordColumn does nothing while the flag is set.
    m_applyingChoice = false;
    // Fitting shares out the room of the columns hidden; otherwise it waits for the list's width.
    if (hiddenChanged && m_header->IsFitting())
        m_header->FitColumns();
    FitKeywordColumn();
}

bool CXTListCtrlEx::IsColumnShown(int column) const
{
    return column >= 0 && column < GetColumnCount() && !m_header->isSectionHidden(column);
}

// Hiding the keywords is refused without a word; showing a column is not refused. The choice is
// written at once and does not wait for the list to close.
void CXTListCtrlEx::SetColumnShown(int column, bool shown)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    const QString heading = ColumnHeading(column);
    if (!shown && !CanHideColumn(heading))
        return;
    m_choice.SetShown(heading, shown);
    m_header->setSectionHidden(column, !shown);
    SaveColumnChoice();
    if (m_header->IsFitting())
        m_header->FitColumns();
    FitKeywordColumn();
}

// Hidden columns are included. The saved order therefore keeps a hidden column's place, and it
// comes back where it was when shown again.
QList<int> CXTListCtrlEx::ColumnsInShownOrder() const
{
    QList<int> columns;
    for (int visual = 0; visual < m_header->count(); ++visual)
        columns.append(m_header->logicalIndex(visual));
    return columns;
}

// The menu is built anew at each call so that its entries match the columns of the moment. The one
// handed out before is deleted when control returns to the event loop, so a caller must not keep
// it. The new one belongs to the list.
QMenu* CXTListCtrlEx::ColumnsMenu()
{
    if (m_columnsMenu)
        m_columnsMenu->deleteLater();
    m_columnsMenu = new CColumnsMenu(tr("Columns"), this);
    AddColumnChoices(m_columnsMenu, *this);
    return m_columnsMenu;
}

void CXTListCtrlEx::SaveColumnChoice() const
{
    m_choice.Write(GetSectionName());
}

void CXTListCtrlEx::SetKeywordFill(bool on)
{
    m_keywordFill = on;
    // Fitting and filling would both set Keyword's width and undo each other, so filling switches
    // fitting off. Turning the fill off later does not bring fitting back, and Keyword keeps the
    // width it had last.
    if (on)
        m_header->SetFitting(false);
    FitKeywordColumn();
}

// Adds up the other visible columns and measures the keywords on screen, then lets FillColumnWidth
// decide between the room left, the width needed, the user's width and the minimum. userWidth 0
// asks for the width without the user's wish.
int CXTListCtrlEx::KeywordFillWidth(int keyword, int userWidth) const
{
    int others = 0;
    for (int c = 0; c < m_header->count(); ++c) {
        if (c != keyword && !m_header->isSectionHidden(c))
            others += m_header->sectionSize(c);
    }
    int need = 0;
    const int rows = GetItemCount();
    if (rows > 0) {
        // rowAt gives -1 when there is no row at the top, hence the floor of 0. Only rows on
        // screen are measured, so the cost follows the window's height and not the table's size:
        // at 400 pixels, rows 20 high and first row 10, the loop runs from 10 to 31, one row more
        // than fits to cover a row cut off at the edge.
        const int first = qMax(0, rowAt(0));
        const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
        const int last = qMin(rows - 1, first + viewport()->height() / rowHeight + 1);
        const QFontMetrics metrics(font());
        for (int r = first; r <= last; ++r)
            need = qMax(need, metrics.horizontalAdvance(GetItemText(r, keyword)));
        need += 2 * kCellMargin;
    }
    return FillColumnWidth(viewport()->width(), others, need, userWidth, kMinColumnWidth);
}

// Called after whatever may change the room or the texts on screen: scrolling, resizing, a new row
// count, a column shown or hidden. An unchanged width returns early, so a call too many costs
// little more than the measuring.
void CXTListCtrlEx::FitKeywordColumn()
{
    if (!m_keywordFill || m_applyingChoice)
        return;
    const int keyword = FindColumn(kKeyword);
    if (keyword < 0 || m_header->isSectionHidden(keyword))
        return;
    const int width = KeywordFillWidth(keyword, m_choice.Width(kKeyword));
    if (width == m_header->sectionSize(keyword))
        return;
    // Marks the resize as computed, so OnSectionResized does not treat it as a drag.
    m_applyingChoice = true;
    m_header->resizeSection(keyword, width);
    m_applyingChoice = false;
}

QStringList CXTListCtrlEx::HeadingsInShownOrder() const
{
    QStringList headings;
    for (const int column : ColumnsInShownOrder())
        headings.append(ColumnHeading(column));
    return headings;
}

void CXTListCtrlEx::OnSectionMoved()
{
    if (m_applyingChoice)
        return;
    m_choice.SetOrder(HeadingsInShownOrder());
    SaveColumnChoice();
}

// During a drag the new width goes into m_choice in memory alone, as this runs for every pixel
// moved; OnHeaderDragEnded writes the setting once. Widths that change without a drag, such as by
// fitting, are not recorded as the user's, but Keyword still adapts to them.
void CXTListCtrlEx::OnSectionResized(int column, int newSize)
{
    if (m_applyingChoice)
        return;
    const bool keyword = ColumnHeading(column) == kKeyword;
    // Keyword's own drag is judged when it ends; the others' widths are the user's.
    if (m_header->IsDragging() && !keyword) {
        m_choice.SetOrder(HeadingsInShownOrder());
        m_choice.SetWidth(ColumnHeading(column), newSize);
    }
    if (!keyword)
        FitKeywordColumn();
}

void CXTListCtrlEx::OnHeaderDragEnded()
{
    const int keyword = FindColumn(kKeyword);
    if (m_keywordFill && keyword >= 0 && !m_header->isSectionHidden(keyword)) {
        // Dragged wider than the rule gives, Keyword keeps that width; narrower, it fills again.
        const int size = m_header->sectionSize(keyword);
        // The comparison uses the width the rule gives without a user width. If that is 300, a
        // drag to 420 stores 420, while a drag to 250 stores 0, meaning no wish, and the fit below
        // sets 300 again.
        m_choice.SetOrder(HeadingsInShownOrder());
        m_choice.SetWidth(kKeyword, size > KeywordFillWidth(keyword, 0) ? size : 0);
    }
    SaveColumnChoice();
    FitKeywordColumn();
}

void CXTListCtrlEx::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitKeywordColumn();
}

// The lower bound here is 0 and not kMinColumnWidth, so a spec may give a column less than 50
// pixels. For "#" the remembered digit count is reset first; otherwise FitRowNumbers would see an
// unchanged count and leave the new column at the spec's width.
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

// Compares without regard to case and returns the first match. The loop ends when GetColumnHeading
// finds no column c. An empty heading gives -1 at once, so it cannot match a column that has no
// heading.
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

// Takes a row as shown, and turns it into the table's row before GetCellText, which works with
// table rows. Out of range positions give an empty text.
QString CXTListCtrlEx::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return QString();
    return GetCellText(SourceRow(row), column);
}

// Gives table rows in either case. Without a table it goes over m_totalRows and not GetItemCount,
// which an earlier filter may have made smaller, and it adds an empty text per row when there is
// no Keyword column, so the positions in keywords remain row numbers.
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

// RowsPassing runs while the capture is made, on the calling thread. The work handed to the pool
// just returns the finished rows, so no cell is read from a worker.
CXTListCtrlEx::FilterWork CXTListCtrlEx::RowsPassingWork(const CKeywordFilter& filter,
                                                         std::shared_ptr<QString> error) const
{
    // A list without a table has its texts in its cells: few enough to filter at once.
    return [rows = RowsPassing(filter, error.get())] { return rows; };
}

void CXTListCtrlEx::SetFilter(const CKeywordFilter& filter)
{
    m_requestedFilter = filter;
    // Raised on every call, also when the filter is applied at once. A background filter still
    // under way then finds its ticket outdated and drops its rows instead of putting them over the
    // newer ones.
    const std::uint64_t ticket = ++m_filterTicket;
    // No filter shows every row, which takes no search. The latest run's rows depend on
    // every row's stamp, which runs change: that choice is made on the table itself.
    if (!filter.IsActive() || m_totalRows < m_backgroundRows || filter.LatestRunOnly()) {
        m_filterPending = false;
        ApplyFilter(filter, std::nullopt);
        WorkEnded();
        return;
    }
    // The row count the answer will be good for. The list may grow while the worker runs, and
    // FilterDone compares against this number.
    const int rows = m_totalRows;
    m_filterPending = true;
    WorkStarted();
    auto error = std::make_shared<QString>();
    const auto done = [this, ticket, rows, filter, error](std::uint64_t layout, std::vector<int>& passing) {
        if (ticket == m_filterTicket)   // else a newer filter replaced this one
            FilterDone(filter, layout, rows, passing, *error);
    };
    if (!m_table) {
        RunInBackground<std::vector<int>>(this, RowsPassingWork(filter, error),
                                          [done](std::vector<int>& passing) { done(0, passing); });
        return;
    }
    // Kept for comparison: the copying goes on only while this table is still attached and no
    // newer filter was asked for. The worker reads the copied keywords, never the table, which may
    // change under it.
    const CGenericTableData* table = m_table;
    CopyColumnsBetweenEvents(
        this, *m_table, {QString::fromLatin1(ResultColumns::kKeyword)},
        [this, ticket, table] { return ticket == m_filterTicket && table == m_table; },
        [this, filter, error, done](ColumnCopies copies, std::uint64_t layout) {
            RunInBackground<std::vector<int>>(
                this, [keywords = std::move(copies), filter, error] { return keywords[0]->RowsPassing(filter, error.get()); },
                [done, layout](std::vector<int>& passing) { done(layout, passing); });
        },
        m_copyPartRows);
}

// Runs on the window thread with the worker's rows. They are usable if the table's layout is the
// one copied and no rows went; a list without a table passes 0 for the layout, which matches the 0
// here.
void CXTListCtrlEx::FilterDone(const CKeywordFilter& filter, std::uint64_t layout, int rows,
                               std::vector<int>& passing, QString& error)
{
    // Rows that moved or went meanwhile are filtered again from a new copy.
    if ((m_table ? m_table->LayoutGeneration() : 0) != layout || rows > m_totalRows) {
        SetFilter(filter);
        return;
    }
    // Rows the list has gained since the copy are few: they are filtered here.
    if (m_totalRows > rows) {
        // If 1000000 rows were copied and the list now has 1000400, just rows 1000000 to 1000399
        // are tested here. They lie above every row found so far, so appending them keeps passing
        // in ascending order.
        if (m_table) {
            AppendPassingRows(*m_table, filter, rows, m_totalRows, passing, error);
        } else {
            for (const int row : RowsPassing(filter, &error)) {
                if (row >= rows && row < m_totalRows)
                    passing.push_back(row);
            }
        }
    }
    m_filterPending = false;
    ApplyFilter(filter, std::move(passing), error);
    WorkEnded();
}

// passing holds the rows already found; nullopt leaves the search to SetItemCount. Either way the
// selection is carried over by table row, because the positions on screen change with the filter.
void CXTListCtrlEx::ApplyFilter(const CKeywordFilter& filter, std::optional<std::vector<int>> passing,
                                const QString& error)
{
    // The selected rows of the list, to be selected again where they stay shown.
    const QList<std::pair<int, int>> selectedRuns = SelectedRuns();
    // One flag per table row. It has to be filled before m_filter and m_shown change, since
    // SourceRow still needs the old ones to translate the selected positions.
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
    m_shownRows = -1;
    ++m_shownGeneration;
    // PutBackTableRows compares this number with the one from the time the rows were taken, to
    // know whether the same filter is still on.
    ++m_filterGeneration;
    if (passing && filter.IsActive()) {
        m_shown = std::move(*passing);
        m_filterError = error;
        MarkShownFiltered();
        m_model->SetRowCount(int(m_shown.size()));
        FitRowNumbers();
        FitKeywordColumn();
    } else {
        SetItemCount(m_totalRows);
    }
    if (selected.empty())
        return;
    QList<std::pair<int, int>> runs;
    // Shown rows next to each other are joined into one run: flagged rows at 2, 3 and 7 give the
    // runs 2 to 3 and 7 to 7. Few ranges keep selecting fast on big lists.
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

// Work that starts while other work is under way does not restart the 300 ms, so a chain of short
// jobs still brings up the busy text.
void CXTListCtrlEx::WorkStarted()
{
    if (!m_busyTimer.isActive() && !m_busyShown)
        m_busyTimer.start();
}

// To be called after the pending flag or count of the finished work has been lowered. The busy
// text is cleared and WorkFinished sent when no work is left, not after each piece. Work done at
// once, without WorkStarted, ends here too and so also sends WorkFinished.
void CXTListCtrlEx::WorkEnded()
{
    // A sort that moved rows while the index was built started the build again.
    FollowFindIndexBuild();
    if (IsWorking())
        return;
    m_busyTimer.stop();
    if (m_busyShown) {
        m_busyShown = false;
        emit BusyChanged(QString());
    }
    emit WorkFinished();
}

// row is the table's row. "#" therefore shows the row's place in the table: with a filter on, the
// first line of the list may well read 42.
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

// Brings m_shown up to date by the cheapest way that still gives the right rows: nothing to keep
// without a filter, testing just the added rows, adding the rows of the latest run, or filtering
// everything. With 1000 rows filtered and 1050 now, the second way tests rows 1000 to 1049 alone.
// It relies on an unchanged layout generation, which says that no earlier row has moved.
void CXTListCtrlEx::SetItemCount(int rows)
{
    if (rows < m_totalRows)
        ++m_shownGeneration;   // rows went
    m_totalRows = qMax(0, rows);
    if (!m_filter.IsActive()) {
        m_shown.clear();
        m_shownRows = -1;
        m_filterError.clear();
    } else if (m_table && !m_filter.LatestRunOnly() && m_shownRows >= 0 && m_shownRows <= m_totalRows
               && m_shownLayout == m_table->LayoutGeneration()) {
        // Only rows were added (a merge): the rows already filtered keep their answer.
        AppendPassingRows(*m_table, m_filter, m_shownRows, m_totalRows, m_shown, m_filterError);
        MarkShownFiltered();
    } else if (AddStampedRows()) {
        ++m_shownGeneration;   // rows joined between the rows shown
        MarkShownFiltered();
    } else {
        m_filterError.clear();
        m_shown = RowsPassing(m_filter, &m_filterError);
        // A table may hold more rows than its owner has told the list about so far.
        while (!m_shown.empty() && m_shown.back() >= m_totalRows)
            m_shown.pop_back();
        MarkShownFiltered();
    }
    // Set after m_shown is complete, because the view may ask for the text of any row below this
    // count, and SourceRow must have an answer for it.
    m_model->SetRowCount(m_filter.IsActive() ? int(m_shown.size()) : m_totalRows);
    FitRowNumbers();
    FitKeywordColumn();
}

// Records for how many rows and for which layout m_shown is right. SetItemCount, AddStampedRows
// and ShownRowsFollowTable rely on it, so call it after both m_shown and m_totalRows have their
// new values. Rows stamped so far are accounted for by then and forgotten.
void CXTListCtrlEx::MarkShownFiltered()
{
    m_shownRows = m_totalRows;
    m_shownLayout = m_table ? m_table->LayoutGeneration() : 0;
    m_stamped.clear();
}

// The limit is tested before adding, so the list may pass it once: 98000 rows plus a batch of 5000
// make 103000. Being past the limit is the sign for AddStampedRows to decline, and the full
// filtering that follows empties the list again.
void CXTListCtrlEx::FollowStampedRows(const std::vector<int>& rows)
{
    if (m_filter.LatestRunOnly() && m_stamped.size() <= kMostStamped)
        m_stamped.insert(m_stamped.end(), rows.begin(), rows.end());
}

// Extends the latest run's rows by those stamped or added since the last count. It returns false
// whenever that is not enough, and SetItemCount then filters all rows; m_shown is not changed in
// that case. At least one row must be shown, as the latest stamp is read from it.
bool CXTListCtrlEx::AddStampedRows()
{
    if (!m_table || !m_filter.LatestRunOnly() || !m_filterError.isEmpty() || m_shownRows < 0
        || m_shownRows > m_totalRows || m_shownLayout != m_table->LayoutGeneration() || m_shown.empty()
        || m_stamped.size() > kMostStamped)
        return false;
    const int seen = m_table->FindHeading(QString::fromLatin1(ResultColumns::kLastSeen));
    const int keyword = m_table->FindHeading(QString::fromLatin1(ResultColumns::kKeyword));
    auto stampOf = [&](int row) { return RunStampOf(*m_table, row, seen); };
    // Every row shown carries the latest stamp.
    const std::optional<double> latest = stampOf(m_shown.front());
    if (!latest)
        return false;
    // This empties m_stamped even if the method gives up later. Nothing is lost by it, since the
    // full filtering then looks at every row anyway.
    std::vector<int> candidates = std::move(m_stamped);
    for (int r = m_shownRows; r < m_totalRows; ++r)
        candidates.push_back(r);
    // A row may be stamped several times, or be both stamped and newly added. Sorting and dropping
    // repeats makes sure it joins once, and gives the ascending order the merge below needs.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<int> joining;
    bool tooComplex = false;
    for (const int row : candidates) {
        if (row < 0 || row >= m_totalRows || row >= m_table->GetRowCount())
            continue;
        const std::optional<double> stamp = stampOf(row);
        if (stamp && *stamp > *latest)
            return false;   // a newer run: its rows alone are shown now
        // A row without a stamp differs from latest as well and is left out. Rows already shown
        // are skipped, or a keyword seen again in the same run would appear twice.
        if (stamp != latest || std::binary_search(m_shown.begin(), m_shown.end(), row))
            continue;
        if (m_filter.Matches(KeywordTextOf(*m_table, row, keyword), &tooComplex))
            joining.push_back(row);
    }
    // The error text has to reach m_filterError, which the full filtering does; nothing has been
    // added to m_shown yet.
    if (tooComplex)
        return false;
    if (!joining.empty()) {
        const std::size_t before = m_shown.size();
        // Both parts are sorted, so one merge is enough: 2, 5, 9 with 3 and 7 joining becomes 2,
        // 3, 5, 7, 9.
        m_shown.insert(m_shown.end(), joining.begin(), joining.end());
        std::inplace_merge(m_shown.begin(), m_shown.begin() + std::ptrdiff_t(before), m_shown.end());
    }
    return true;
}

// Tells whether m_shown can be carried through a change of the table by shifting row numbers,
// without testing keywords again. It has to be asked before the table changes, because the change
// makes the recorded layout outdated. It may itself refresh the count. Without a filter the answer
// is false, as there is no m_shown to carry.
bool CXTListCtrlEx::ShownRowsFollowTable()
{
    if (!m_table || !m_filter.IsActive())
        return false;
    // Rows merged since the list last counted are filtered first (they are few).
    if (m_totalRows != m_table->GetRowCount())
        RefreshItemCount();
    // The latest run's rows and a too complex expression's answer depend on all rows.
    return !m_filter.LatestRunOnly() && m_filterError.isEmpty() && m_totalRows == m_table->GetRowCount()
        && m_shownRows == m_totalRows && m_shownLayout == m_table->LayoutGeneration();
}

// shown must be ascending and in the numbering of the table as it is now, after the change. The
// new layout is recorded with it, so the next count goes on from here instead of filtering again.
void CXTListCtrlEx::ShowFollowedRows(std::vector<int> shown)
{
    ++m_shownGeneration;
    m_shown = std::move(shown);
    m_totalRows = m_table->GetRowCount();
    MarkShownFiltered();
    m_model->SetRowCount(int(m_shown.size()));
    FitRowNumbers();
    FitKeywordColumn();
}

void CXTListCtrlEx::FollowFindIndexBuild()
{
    if (m_table && m_table->IsFindIndexBuilding() && !m_indexTimer.isActive())
        m_indexTimer.start();
}

// Needs an attached table, and rows in ascending order without repeats, since the loop below walks
// both lists side by side. Returns the rows taken, which the caller can hand to PutBackTableRows
// later.
CRowArray CXTListCtrlEx::TakeTableRows(const std::vector<int>& rows)
{
    const bool follow = ShownRowsFollowTable();
    CRowArray taken = m_table->TakeRows(rows);
    FollowFindIndexBuild();
    if (!follow) {
        RefreshItemCount();
        return taken;
    }
    // Each row shown that stays moves up by the rows taken before it.
    std::vector<int> shown;
    shown.reserve(m_shown.size());
    // Counts the taken rows lying before the current one. With rows 1, 4, 6 shown and 2 and 4
    // taken, 1 stays, 4 drops out, and 6 moves up by two to 4.
    std::size_t before = 0;
    for (const int row : m_shown) {
        while (before < rows.size() && rows[before] < row)
            ++before;
        if (before < rows.size() && rows[before] == row)
            continue;
        shown.push_back(row - int(before));
    }
    ShowFollowedRows(std::move(shown));
    return taken;
}

// The inverse of TakeTableRows; at holds the former places in ascending order. filterWhenTaken
// guards the shortcut: under another filter, the rows put back might not belong among those shown.
void CXTListCtrlEx::PutBackTableRows(const std::vector<int>& at, CRowArray rows, quint64 filterWhenTaken)
{
    const bool follow = ShownRowsFollowTable() && filterWhenTaken == m_filterGeneration;
    const int kept = m_table->GetRowCount();
    m_table->PutBackRows(at, std::move(rows));
    FollowFindIndexBuild();
    if (!follow) {
        RefreshItemCount();
        return;
    }
    // The rows put back were shown when they were taken, under this filter: they are shown
    // again where they land, between the rows shown that moved down for them. A row put back
    // past the end lands after the rows kept.
    std::vector<int> shown;
    shown.reserve(m_shown.size() + at.size());
    const auto lands = [&at, kept](std::size_t i) { return std::min(at[i], kept + int(i)); };
    // i is the number of returned rows placed so far, and so how far a kept row moves down. With 1
    // and 4 shown and rows returned to 2 and 4, in a table with enough rows, the result is 1, 2,
    // 4, 6. A row meant for place 50 in a table left with 10 lands at 10.
    std::size_t i = 0;
    for (const int row : m_shown) {
        for (; i < at.size() && lands(i) <= row + int(i); ++i)
            shown.push_back(lands(i));
        shown.push_back(row + int(i));
    }
    for (; i < at.size(); ++i)
        shown.push_back(lands(i));
    ShowFollowedRows(std::move(shown));
}

void CXTListCtrlEx::FitRowNumbers()
{
    // "#" grows to show the widest row number whole: 1000000, not 100...
    const int digits = int(QString::number(m_totalRows).size());
    if (digits == m_rowNumberDigits || m_totalRows == 0)
        return;
    // Noted before the column is looked up, so a list without "#" does not search again at every
    // count. InsertColumn and SetListFont set it back to 0 when the column or the font is new.
    m_rowNumberDigits = digits;
    const int column = FindColumn(kHash);
    if (column < 0)
        return;
    // Measured with as many zeros as the total has digits, the total and not the rows shown,
    // because a filtered list still shows the table's row numbers. The column is widened when too
    // narrow and not narrowed again.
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

// The settings hold the 32-bit colours as plain int; the cast here undoes the one SaveColors
// makes.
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

// Nothing is taken from the dialog object itself: after it is accepted, the list reads its section
// again. A cancelled dialog leaves the list as it was.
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
    // This one height serves for all rows, and KeywordFillWidth divides by it to find the rows on
    // screen.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    // The header has a font of its own (bold): it takes the new one at once.
    QFont headerFont = font;
    headerFont.setBold(m_header->font().bold());
    m_header->setFont(headerFont);
    // The same number of digits needs another width in another font, so the early return of
    // FitRowNumbers must not apply here.
    m_rowNumberDigits = 0;
    FitRowNumbers();
    viewport()->update();
}

// Gives the selected rows as shown, as sorted runs with a gap between each two. The selection
// model may hold its ranges in any order and side by side: 5 to 7, 1 to 3 and 4 to 4 come out as 1
// to 7. Counting, inverting and the test for a single selected row all build on this form.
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

// All runs go to the selection model in one call that also clears the old selection, so the views
// and handlers hear of one change. No runs, or a list without columns, leaves nothing selected.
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

bool CXTListCtrlEx::SelectKeyword(const QString& keyword)
{
    if (!m_table)
        return false;
    // Looks in the table, so the keyword may be there and still not be selectable: the list may
    // not have counted its row yet, or the filter hides it. Both give false and leave the
    // selection alone.
    const int source = m_table->FindRow(QString::fromLatin1(ResultColumns::kKeyword), CVariant::Text(keyword));
    if (source < 0 || source >= m_totalRows)
        return false;
    int row = source;
    if (m_filter.IsActive()) {
        // Translates the table's row into the row shown: with 2, 5, 9 shown, table row 5 is row 1
        // of the list. The search works because m_shown is ascending.
        const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), source);
        if (at == m_shown.end() || *at != source)
            return false;
        row = int(at - m_shown.begin());
    }
    SelectRuns({{row, row}});
    const QModelIndex index = m_model->index(row, 0);
    // NoUpdate moves the focus without changing the selection made just before.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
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

// Collects the gaps between the selected runs. In 10 rows with 2 to 3 and 7 selected, the new runs
// are 0 to 1, 4 to 6 and 8 to 9, and 7 is returned.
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

// Appends to rows and returns its whole size, so pass an empty list to get the number of selected
// rows.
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

// Needs exactly one selected row. With a table the text is read by heading from the table itself,
// so it can come from a column the list does not have. An empty cell also gives false.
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
        // The list becomes the menu's owner. The window flags are passed along because setParent
        // without them would turn the popup into an ordinary child widget.
        menu->setParent(this, menu->windowFlags());
        ConnectMenuActions(menu, this);
    }
}

// A page of a tab control has the stack as its parent, the stack has the tab control, and the
// window wanted is the tab control's parent: three steps up instead of one. The result is null for
// a list without a parent.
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
    // popup returns at once; the command chosen arrives later through CommandRequested, by the
    // connections SetContextMenu made.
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
    ++m_shownGeneration;   // the rows move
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

// Called before the sort itself, so the heading shows the new direction while a big table is still
// being sorted. OnHeadingClicked turns the arrow back into a direction by the same rule, and the
// two must be changed together.
void CXTListCtrlEx::SetSortState(int column, bool ascending)
{
    m_sortAscending = ascending;
    m_sortColumn = column;
    // A number column's "ascending" puts the largest first: its arrow points down then.
    m_header->SetSortArrow(column, IsNumberColumn(column) ? !ascending : ascending);
}

bool CXTListCtrlEx::IsNumberColumn(int) const
{
    return false;
}

void CXTListCtrlEx::SortByColumn(int column, bool ascending)
{
    QString heading;
    GetColumnHeading(column, heading);
    SortByTableColumn(column, heading, ascending);
}

// The arrow's column and the table's column are passed apart, so a caller can sort by a column the
// list does not show. The job returns an order and no values, so no cells are changed by it.
void CXTListCtrlEx::SortByTableColumn(int arrowColumn, const QString& tableColumn, bool ascending)
{
    SortInBackground(arrowColumn, ascending, {{tableColumn}, [ascending](const ColumnCopies& cells) {
                                                  return SSortResult{SortOrder(cells[0]->Cells(), !ascending), {}, {}};
                                              }});
}

// A background sort's result on its way in: the order staged for the table, the cells to store
// first, and where the shown and selected rows go.
struct CXTListCtrlEx::SStagedSort {
    std::function<bool()> current;   // false once a newer sort replaced this one
    std::function<void()> again;     // the sort from a new copy
    // Compared with m_table to see whether the list still has the same table; the rows are always
    // reached through m_table.
    const CGenericTableData* table = nullptr;
    std::uint64_t layout = 0;   // the table's layout the order was made for
    QString column;
    std::vector<CVariant> values;
    // Values up to this one are in the table already. It lets PutSortIn go on where its last part
    // stopped, and shows whether the column is half old and half new.
    std::size_t valuesStored = 0;
    std::unique_ptr<CStagedRowOrder> rows;
    SShownSelection before;   // what the list showed and had selected when the work started
    SShownSelection after;    // the same rows in their new places
};

void CXTListCtrlEx::SortInBackground(int arrowColumn, bool ascending, SSortJob job)
{
    if (!m_table)
        return;
    SetSortState(arrowColumn, ascending);
    // Raised also for a sort done at once, so that an older background sort sees it has been
    // replaced.
    const std::uint64_t ticket = ++m_sortTicket;
    if (m_table->GetRowCount() < m_backgroundRows) {
        SSortResult result = job.work(CopyColumns(*m_table, job.columns));
        m_sortPending = false;
        ApplySort(result);
        WorkEnded();
        return;
    }
    const CGenericTableData* table = m_table;
    const auto current = [this, ticket, table] { return ticket == m_sortTicket && table == m_table; };
    m_sortPending = true;
    WorkStarted();
    CopyColumnsBetweenEvents(
        this, *m_table, job.columns, current,
        [this, current, job, arrowColumn, ascending](ColumnCopies copies, std::uint64_t layout) {
            auto staged = std::make_shared<SStagedSort>();
            staged->current = current;
            // Holds its own copy of the job, so the sort can start over with fresh copies when the
            // rows have moved in the meantime. It goes through SortInBackground and so takes a new
            // ticket.
            staged->again = [this, job, arrowColumn, ascending] { SortInBackground(arrowColumn, ascending, job); };
            staged->layout = layout;
            staged->table = m_table;
            // Taken on the window thread as soon as the copy is ready, since the worker must not
            // touch the selection. PutSortIn compares it with the state at the end.
            staged->before = ShownSelection();
            RunInBackground<std::shared_ptr<SStagedSort>>(
                this,
                [work = job.work, copies = std::move(copies), staged] {
                    SSortResult result = work(copies);
                    staged->column = std::move(result.column);
                    staged->values = std::move(result.values);
                    // The room for the rows in their new order and where the shown rows go
                    // are made here, off the window thread.
                    staged->rows = std::make_unique<CStagedRowOrder>(std::move(result.order));
                    if (staged->rows->IsValid())
                        staged->after = FollowMovedRows(staged->before, staged->rows->NewPlace());
                    return staged;
                },
                [this](std::shared_ptr<SStagedSort>& staged) { PutSortIn(staged); });
        },
        m_copyPartRows);
}

namespace {
// A staged order's copies are let go of and its arrays freed on a worker: for a million
// rows that takes a while.
void ReleaseInBackground(std::unique_ptr<CStagedRowOrder> rows)
{
    // The work given to the pool has to be copyable, which a unique pointer is not, so the rows
    // change over to a shared one. mutable allows the reset inside the worker, which is where the
    // memory is freed.
    if (rows)
        QThreadPool::globalInstance()->start(
            [rows = std::shared_ptr<CStagedRowOrder>(std::move(rows))]() mutable { rows.reset(); });
}
}

// Runs on the window thread, again and again through RunNextPart, until the sort is in; staged
// carries the progress from part to part. First the new cell values are stored, then the rows are
// copied in their new order, and at the end the table takes them over. Each part tests afresh
// whether sort, table and layout are still the ones it began with.
void CXTListCtrlEx::PutSortIn(const std::shared_ptr<SStagedSort>& staged)
{
    // A newer sort replaced this one. Cells it began to store are still stored whole, so
    // that no row keeps an old one, unless the rows have moved since.
    const bool replaced = !staged->current();
    const bool partlyStored = staged->valuesStored > 0 && staged->valuesStored < staged->values.size();
    // The table is compared before it is used: for a replaced sort m_table may be another one or
    // null. For a sort not replaced, current has already confirmed the table. m_sortPending is
    // left alone here, as it belongs to the newer sort.
    if (replaced && !(partlyStored && staged->table == m_table && m_table->LayoutGeneration() == staged->layout)) {
        ReleaseInBackground(std::move(staged->rows));
        return;
    }
    if (m_table->LayoutGeneration() != staged->layout || (staged->rows->IsValid() && !staged->rows->Fits(*m_table))) {
        // Rows moved or went meanwhile: the order no longer fits them.
        ReleaseInBackground(std::move(staged->rows));
        if (!replaced)
            staged->again();
        return;
    }
    // Refers into staged->rows, so it must not be used once that has gone to ReleaseInBackground.
    // Below, the order and the new places are read before the release for this reason.
    CStagedRowOrder& rows = *staged->rows;
    // A copy that a busy harvest keeps starting again is finished in one go.
    constexpr int kMostRestarts = 3;
    // With the limit of 3, the fourth restart ends the attempts. All values are handed on, also
    // those stored already; storing the same value twice changes nothing, and no progress has to
    // be carried over.
    if (!replaced && (!rows.IsValid() || rows.Restarts() > kMostRestarts)) {
        SSortResult result{rows.Order(), staged->column, {}};
        result.values.swap(staged->values);
        ReleaseInBackground(std::move(staged->rows));
        m_sortPending = false;
        ApplySort(result);
        WorkEnded();
        return;
    }
    // As the columns were copied: at most so many rows and about 20 ms per part.
    QElapsedTimer spent;
    spent.start();
    constexpr int kRowsPerLook = 8192;
    constexpr qint64 kPartMs = 20;
    // The clock is read after every 8192 rows at most. A budget of 20000 is used as 8192, 8192 and
    // 3616 rows, and then the window gets its turn; slow rows end the part earlier. Values and row
    // copies draw on the same budget.
    for (int budget = m_copyPartRows;;) {
        if (budget <= 0 || spent.elapsed() >= kPartMs) {
            RunNextPart(this, [this, staged] { PutSortIn(staged); });
            return;
        }
        const int part = std::min(budget, kRowsPerLook);
        budget -= part;
        if (staged->valuesStored < staged->values.size()) {
            const std::size_t to = std::min(staged->values.size(), staged->valuesStored + std::size_t(part));
            m_table->SetColumnValues(staged->column, staged->values, staged->valuesStored, to);
            staged->valuesStored = to;
        } else if (replaced) {
            // The column is whole again, which is all a replaced sort still had to do. Its order
            // is thrown away.
            ReleaseInBackground(std::move(staged->rows));
            return;
        } else if (rows.CopyMore(*m_table, part) && rows.PutIn(*m_table)) {
            break;
        }
    }
    // The rows are in. When the user changed the filter or the selection meanwhile, the
    // rows shown now are followed instead.
    const SShownSelection now = ShownSelection();
    // Usually the list is untouched since the copy, and the places worked out by the worker can be
    // used without more work on this thread.
    const SShownSelection after
        = now == staged->before ? std::move(staged->after) : FollowMovedRows(now, rows.NewPlace());
    ++m_shownGeneration;
    // Read while the current index still belongs to the old rows. The old selection is cleared
    // next, since its positions now hold other rows.
    const int focusColumn = currentIndex().column();
    selectionModel()->clearSelection();
    ReleaseInBackground(std::move(staged->rows));
    m_sortPending = false;
    ShowFollowed(after, focusColumn);
    WorkEnded();
}

// prepare describes the job, its work turns the copied columns into a change, and the change is
// carried out on the window thread and says whether it still fitted. If it did not, everything
// starts again with prepare, because the job itself may depend on what has changed. prepare can
// therefore run several times.
void CXTListCtrlEx::RunColumnJob(const std::function<SColumnJob()>& prepare)
{
    if (!m_table)
        return;
    const SColumnJob job = prepare();
    if (m_table->GetRowCount() < m_backgroundRows) {
        // The empty loop copies and computes anew until a change reports success. Nothing else
        // gets a turn in between, so the work must be able to succeed on unchanged data.
        while (!job.work(CopyColumns(*m_table, job.columns))()) { }
        return;
    }
    const CGenericTableData* table = m_table;
    // A count and not a flag, since several column jobs may be under way together, unlike sorts,
    // where the newest replaces the others.
    ++m_jobsPending;
    WorkStarted();
    CopyColumnsBetweenEvents(
        this, *m_table, job.columns, [] { return true; },
        [this, table, job, prepare](ColumnCopies copies, std::uint64_t layout) {
            RunInBackground<std::function<bool()>>(
                this, [work = job.work, copies = std::move(copies)] { return work(copies); },
                [this, table, layout, prepare](std::function<bool()>& change) {
                    // Lowered before a possible new start, which raises it again before WorkEnded
                    // looks. The busy text then stays up over the repetition. With another layout
                    // the change is not even called, as its row numbers would point at other rows;
                    // with another table the result is dropped.
                    --m_jobsPending;
                    // Rows that moved or went meanwhile, or a change that no longer fits: again.
                    if (table == m_table && (m_table->LayoutGeneration() != layout || !change()))
                        RunColumnJob(prepare);
                    WorkEnded();
                });
        },
        m_copyPartRows);
}

// The whole sort in one go, for small tables and for a staged order that could not be finished in
// parts. The values are stored before the rows move, because they are listed by the old row
// numbers.
void CXTListCtrlEx::ApplySort(SSortResult& result)
{
    ++m_shownGeneration;   // the rows move
    if (!result.column.isEmpty())
        m_table->SetColumnValues(result.column, result.values);
    // Where each row goes: the selection and the focus follow their rows through the order
    // itself, without looking a single keyword up.
    std::vector<int> newPlace(result.order.size());
    // order names the old row for each new place; this builds the opposite. The order 2, 0, 1
    // gives the new places 1, 2, 0: old row 0 is now second. Starting with every row at its own
    // place leaves a defined answer for a row the order does not mention.
    for (std::size_t r = 0; r < newPlace.size(); ++r)
        newPlace[r] = int(r);
    for (std::size_t i = 0; i < result.order.size(); ++i) {
        const int row = result.order[i];
        if (row >= 0 && std::size_t(row) < newPlace.size())
            newPlace[std::size_t(row)] = int(i);
    }
    // Worked out before the selection is cleared and before the table is reordered, as it needs
    // the old positions.
    const SShownSelection after = FollowMovedRows(ShownSelection(), newPlace);
    const int focusColumn = currentIndex().column();
    selectionModel()->clearSelection();
    m_table->ApplyOrder(std::move(result.order));
    ShowFollowed(after, focusColumn);
}

// A copy of what is shown, selected and focused, in rows as shown, which a worker can use without
// the list. m_shown is copied only under a filter; without one the count says it all. focus is -1
// when there is no current row.
SShownSelection CXTListCtrlEx::ShownSelection() const
{
    SShownSelection shown;
    shown.filtered = m_filter.IsActive();
    if (shown.filtered)
        shown.shown = m_shown;
    shown.count = GetItemCount();
    for (const auto& run : SelectedRuns())
        shown.runs.emplace_back(run.first, run.second);
    const QModelIndex focus = currentIndex();
    shown.focus = focus.isValid() ? focus.row() : -1;
    return shown;
}

// The table must be in its new order already. Marking m_shown with the new layout before
// RefreshItemCount lets that call test just the rows gained, where it would otherwise filter the
// whole table. The caller has cleared the selection, so no runs means none is set.
void CXTListCtrlEx::ShowFollowed(const SShownSelection& after, int focusColumn)
{
    if (after.filtered && m_filter.IsActive()) {
        // The rows shown stay the same rows, in their new places: no filtering again.
        m_shown = after.shown;
        MarkShownFiltered();
    }
    // Rows the table gained since the list last counted are filtered as they come.
    RefreshItemCount();
    m_model->Refresh();
    if (!after.runs.empty()) {
        QList<std::pair<int, int>> runs;
        runs.reserve(qsizetype(after.runs.size()));
        for (const auto& run : after.runs)
            runs.append(run);
        SelectRuns(runs);
    }
    if (after.focus >= 0) {
        const QModelIndex index = m_model->index(after.focus, qMax(0, focusColumn));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
}

// Decides the direction and leaves the work to SortByColumn, which a subclass may override. A
// second click on the sorted column reverses it. After a sort by a number column, a click on a
// text column starts from A, since that arrow means largest or smallest; after another text column
// it keeps the arrow's direction.
void CXTListCtrlEx::OnHeadingClicked(int column)
{
    bool ascending = true;
    if (column == m_sortColumn)
        ascending = !m_sortAscending;
    else if (m_header->GetSortArrowColumn() == column)   // the heading menu chose the direction
        ascending = IsNumberColumn(column) ? !m_header->IsSortArrowAscending() : m_header->IsSortArrowAscending();
    else if (IsNumberColumn(column))   // numbers first show their largest
        ascending = true;
    else   // texts follow the arrow, unless a number column's arrow shows it: that says nothing of A to Z
        ascending = IsNumberColumn(m_header->GetSortArrowColumn()) || m_header->IsSortArrowAscending();
    SortByColumn(column, ascending);
}

// Paints before it returns, where update would wait for the event loop.
void CXTListCtrlEx::RedrawList()
{
    viewport()->repaint();
}

void CXTListCtrlEx::RefreshItemCount()
{
    if (m_table)
        SetItemCount(m_table->GetRowCount());
}

// For subclasses that follow a single selected row; does nothing by itself.
void CXTListCtrlEx::OnRowSelected(int) { }

// The cells of a list without a table: a subclass supplies the texts, and here just the row number
// is known.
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

// For subclasses; AttachTable calls it once the section's colours and column choice are loaded and
// before the columns are built.
void CXTListCtrlEx::OnHeaderAttached() { }

// rows are rows as shown. A name that matches no column still gives an empty field in every row,
// so the fields after it keep their places in the copied text.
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

// Works on its own copy, so the caller's list keeps the rows as shown.
QList<int> CXTListCtrlEx::SourceRows(QList<int> rows) const
{
    for (int& row : rows)
        row = SourceRow(row);
    return rows;
}

// With a table the column names are looked up there, so columns missing from the list can be
// copied too; the rows must then be translated first. Without a table the list's own cells are
// used, and ListRowsText takes rows as shown.
QString CXTListCtrlEx::RowsText(const QList<int>& rows, const QString& columnList) const
{
    return m_table ? TableRowsText(*m_table, columnList, SourceRows(rows)) : ListRowsText(rows, columnList);
}

// The visible headings from left to right as the user arranged them, joined with commas, the form
// the copying methods take as their column list.
QString CXTListCtrlEx::ShownColumnList() const
{
    QStringList headings;
    QString heading;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(column) && GetColumnHeading(column, heading))
            headings.append(heading);
    }
    return headings.join(QLatin1Char(','));
}

// When no text results, for instance because nothing is selected, the clipboard keeps what it had.
int CXTListCtrlEx::CopySelectedRows(const QString& columnList)
{
    QList<int> rows;
    GetSelectedRows(rows);
    const QString text = RowsText(rows, columnList);
    if (!text.isEmpty())
        CopyTextToClipboard(text);
    return m_table ? int(rows.size()) : GetItemCount();
}

int CXTListCtrlEx::CopyAllRows(const QString& columnList)
{
    const QList<int> rows = AllRows(GetItemCount());
    const QString text = RowsText(rows, columnList);
    if (!text.isEmpty())
        CopyTextToClipboard(text);
    return int(rows.size());
}

QModelIndex CXTListCtrlEx::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A list of rows: Home and End go to the first and last row, with or without Ctrl.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && GetItemCount() > 0 && GetColumnCount() > 0) {
        // Stays in the current column, so the list does not scroll sideways on Home or End. An
        // empty list goes to the base class, as there is no row to name.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model->index(cursorAction == MoveHome ? 0 : GetItemCount() - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void CXTListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the row under the pointer is selected before the menu shows
    // and its commands act on that row. An empty list shows no menu.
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
        // Opened from the keyboard, the menu appears over the current cell, or in the top left
        // corner when there is no current cell to place it by.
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

QString CXTListCtrlEx::ToolTipAt(const QPoint& point) const
{
    // Label tips: the whole text of a cell that is cut off; else the hint.
    const QModelIndex index = indexAt(point);
    const QString text = index.isValid() ? GetItemText(index.row(), index.column()) : QString();
    // Tested with one margin: a text 95 pixels wide in a cell of 100 counts as cut off, since 95
    // plus 8 is 103. m_rowsHint is given just for a list that has rows.
    if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + kCellMargin > visualRect(index).width())
        return text;
    return GetItemCount() > 0 ? m_rowsHint : QString();
}

bool CXTListCtrlEx::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The rectangle keeps the tip up while the pointer stays within it: the cell for a cell,
        // the whole view for a hint beside the rows. Returning true keeps the base class from
        // answering the event with a tip of its own.
        const QModelIndex index = indexAt(help->pos());
        const QString text = ToolTipAt(help->pos());
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, viewport(),
                               index.isValid() ? visualRect(index) : viewport()->rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}
