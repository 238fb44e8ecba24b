#pragma once
#include "controls/ColumnChooser.h"
#include "data/SettingsEntries.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QTimer>

#include "controls/SlicedColumnCopy.h"
#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"
#include "data/ShownSelection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CXTHeaderCtrlEx;
class CXTListModel;
#include <QMenu>

// The text and back colour of a row, as 0x00BBGGRR values (red in the low byte).
struct SRowColors {
    std::uint32_t text = 0;
    std::uint32_t back = 0xFFFFFF;
    bool operator==(const SRowColors&) const = default;
};

// The odd, even and special rows' colours that a list's settings section holds.
void ReadRowColors(const QString& section, SRowColors& odd, SRowColors& even, SRowColors& special);

// The list view of the keyword lists: a virtual list over a table (or over a
// store of a derived class) that asks only for the cells it shows. It has a
// name, which is the settings section of its colours, font and column layout;
// columns from a column spec; alternating row colours; sorting by a heading
// click; selection operations; copying named columns; and a context menu whose
// commands go to the window that owns the list.
class CXTListCtrlEx : public QTableView {
    Q_OBJECT
public:
    static constexpr std::uint32_t kOddBack = Settings::kRowBackOdd.defaultValue;
    static constexpr std::uint32_t kEvenBack = Settings::kRowBackEven.defaultValue;
    static constexpr std::uint32_t kSpecialBack = Settings::kRowBackSpecial.defaultValue;
    static constexpr std::uint32_t kSpecialText = 0x0000FF;

    explicit CXTListCtrlEx(QWidget* parent = nullptr);
    ~CXTListCtrlEx() override;

    // The list's name and settings section ("List Ctrls" until the owner sets its own).
    void SetSectionName(const QString& name);
    QString GetSectionName() const;
    CXTHeaderCtrlEx* GetHeaderCtrl() const { return m_header; }

    // Sets the list up over table (may be null): colours and font of the
    // section, the header (heading menus, minimum width 50, bold), the columns
    // (BuildColumns) and the row count. Always true.
    bool AttachTable(CGenericTableData* table, std::optional<QString> spec = std::nullopt);
    CGenericTableData* GetTable() const { return m_table; }
    // Rebuilds the columns from spec; without one, from "Columns" of the
    // section, and without a section name one column per table heading. False,
    // with the columns untouched, when table is null.
    bool BuildColumns(CGenericTableData* table, std::optional<QString> spec = std::nullopt);

    // Columns of a list without a table, added by its owner.
    int InsertColumn(int index, const QString& heading, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void DeleteAllColumns();
    int GetColumnCount() const;
    // The heading of a column (at most 255 characters); false outside the columns.
    bool GetColumnHeading(int column, QString& text) const;
    // The first column whose heading equals heading, A to Z folded; -1 when none or heading is empty.
    int FindColumn(const QString& heading) const;

    // The column choice, kept in the section ("Column Order", "Shown Columns", "Hidden
    // Columns"): which columns show, in which order, at which widths. A column the user never
    // showed or hid shows when defaults names it (every column while defaults is empty).
    void SetDefaultColumns(const QStringList& defaults);
    bool IsColumnShown(int column) const;
    // Shows or hides a column as the user chose and keeps the choice; "Keyword" always shows.
    void SetColumnShown(int column, bool shown);
    static bool CanHideColumn(const QString& heading);
    // Every column, shown or hidden, in the order shown.
    QList<int> ColumnsInShownOrder() const;
    // A menu of the columns to tick (heading menu "Columns", View > Columns); the list owns it.
    QMenu* ColumnsMenu();
    // "Keyword" takes the width the other shown columns leave, but never less than its longest
    // rows on screen need (up to 60% of the list) or a width the user dragged it to.
    void SetKeywordFill(bool on);
    bool IsKeywordFill() const { return m_keywordFill; }
    void FitKeywordColumn();

    // Rows shown: all rows of the list, or those that pass its filter.
    int GetItemCount() const;
    // Rows of the list, whether shown or not.
    int GetTotalCount() const { return m_totalRows; }
    // The text the view shows in a cell of a shown row; empty outside the rows and columns.
    QString GetItemText(int row, int column) const;

    // Shows only the rows whose keyword passes filter (all rows for a filter
    // that is not active). Selected rows that stay shown stay selected. The
    // list's rows themselves are not touched.
    // A list longer than BackgroundRows filters on another thread over a copy of
    // its keywords and shows the result when it is ready; a newer filter
    // replaces one still running.
    void SetFilter(const CKeywordFilter& filter);
    // The filter the rows shown were chosen by.
    const CKeywordFilter& Filter() const { return m_filter; }
    // Why the filter shows every row although it is active ("expression too complex"); empty when it does not.
    const QString& FilterError() const { return m_filterError; }
    // The filter last asked for, which the rows shown follow once IsWorking is false.
    const CKeywordFilter& RequestedFilter() const { return m_requestedFilter; }
    // Shows only the rows whose keyword is one of keywords (a group's), as well as
    // passing the filter text; null shows every row the filter text passes again.
    void ShowOnlyKeywords(std::shared_ptr<const QSet<QString>> keywords)
    {
        SetFilter(m_requestedFilter.RestrictedTo(std::move(keywords)));
    }
    // Takes rows (ascending, no repeats, in range) out of the table for an undo, and shows
    // the rest: under a filter, the rows shown are followed rather than filtered again.
    CRowArray TakeTableRows(const std::vector<int>& rows);
    // Puts rows back at (ascending) that TakeTableRows took. When the filter shown is the one
    // that was shown then (see FilterGeneration), they pass it as they did.
    void PutBackTableRows(const std::vector<int>& at, CRowArray rows, quint64 filterWhenTaken);
    // Changes whenever another filter is shown.
    quint64 FilterGeneration() const { return m_filterGeneration; }
    // The row of the list (of the table, when one is attached) that shown row row is.
    int SourceRow(int row) const { return m_filter.IsActive() ? m_shown[std::size_t(row)] : row; }

    // Colours of rows 1, 3, 5... (indexes 0, 2, 4...), of the others, and the
    // special colours, which are kept and saved but paint no row.
    SRowColors GetOddRowColors() const { return m_odd; }
    SRowColors GetEvenRowColors() const { return m_even; }
    SRowColors GetSpecialRowColors() const { return m_special; }
    void SetRowColors(const SRowColors& odd, const SRowColors& even, const SRowColors& special);
    // The colours of row index row when it is not selected.
    SRowColors RowColors(int row) const;
    // Colours and font from the section; with redraw the list is repainted.
    void LoadColorsAndFont(bool redraw);
    // Writes the six colours to the section (also when the list goes away);
    // nothing without a section name.
    void SaveColors() const;
    // Opens the colours and fonts dialog for the section; after OK the list
    // takes the new colours and font. True when OK was pressed.
    bool EditColorsAndFont();
    void SetListFont(const QFont& font);

    // Selection operations on the rows shown, behind the wait cursor. SelectAllRows returns the
    // row count, UnselectAllRows the number of rows it unselected,
    // InvertSelection the number of rows selected afterwards.
    int SelectAllRows();
    // Selects the shown row of keyword (a table's "Keyword" cell) alone and scrolls to it;
    // false when no shown row holds it.
    bool SelectKeyword(const QString& keyword);
    int UnselectAllRows();
    int InvertSelection();
    // Appends the selected shown-row indexes, ascending; returns the array's new size.
    int GetSelectedRows(QList<int>& rows) const;
    int GetSelectedCount() const;
    // With exactly one row selected, out := that row's text in the column named
    // heading; true when it is not empty. Otherwise false, out untouched.
    bool GetSelectedCellText(QString& out, const QString& heading) const;

    // The key by which a row is found again after a sort: its keyword.
    virtual QString RowKey(int row) const;
    // Runs move, which reorders the rows, and keeps the user's selection on the
    // same keywords: the same rows stay selected wherever they went, and the
    // focus row stays on its keyword and is scrolled into view.
    void KeepSelectionThrough(const std::function<void()>& move);

    // Sorts and filters of lists of at least this many rows run on another
    // thread over a copy of what they read, so the window keeps answering;
    // shorter lists take a few milliseconds and are done at once.
    static constexpr int kBackgroundRows = 20000;
    int BackgroundRows() const { return m_backgroundRows; }
    void SetBackgroundRows(int rows) { m_backgroundRows = rows; }
    // Rows of the table copied between two of the window's events for that work.
    void SetCopyPartRows(int rows) { m_copyPartRows = rows; }
    // True while a sort or filter runs on another thread.
    bool IsWorking() const { return m_sortPending || m_filterPending || m_jobsPending > 0; }
    // True while the table's find index, dropped by a big delete or undo, is built again a
    // part at a time between the window's events (commands are not held up by it).
    bool IsBuildingFindIndex() const { return m_indexTimer.isActive(); }

    // What a sort made on another thread: the new order (see SortOrder) and, optionally,
    // a column of cells it worked out (values[r] for row r), stored before the rows move.
    struct SSortResult {
        std::vector<int> order;
        QString column;
        std::vector<CVariant> values;
    };
    // A sort: the table columns it reads and the work that orders the rows by copies of them.
    struct SSortJob {
        QStringList columns;
        std::function<SSortResult(const ColumnCopies&)> work;
    };
    // Shows the arrow at arrowColumn, then runs the job over copies of its columns; a long
    // list's columns are copied between the window's events and its work runs on another
    // thread. The result's cells are stored and the rows copied into their new order a part
    // at a time between the window's events, and the rows then move in one step, keeping
    // the selection; when rows moved or went meanwhile the sort starts again from a new
    // copy. A newer sort replaces one still running.
    void SortInBackground(int arrowColumn, bool ascending, SSortJob job);
    // Work over copies of table columns that ends in a change on the window thread,
    // done like a sort: while it runs the list is working (commands given meanwhile
    // wait for it). prepare runs on the window thread and names the columns and the
    // work; the work runs on another thread (at once for a short list) and gives the
    // change. The change returns false when what it changes moved on meanwhile; the job
    // then starts again from prepare, as it does when the rows moved or went.
    struct SColumnJob {
        QStringList columns;
        std::function<std::function<bool()>(const ColumnCopies&)> work;
    };
    void RunColumnJob(const std::function<SColumnJob()>& prepare);
    // Sorts by a column of the table, in the background when the list is long.
    void SortByTableColumn(int arrowColumn, const QString& tableColumn, bool ascending);
    // Shows the arrow for an order the table already has.
    void ShowSortedBy(int column, bool ascending) { SetSortState(column, ascending); }

    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }

    // A hint the rows show as their tooltip (where no cut-off cell shows its whole text);
    // none while the list is empty.
    void SetRowsHint(const QString& hint) { m_rowsHint = hint; }
    // The tooltip at a point of the rows area; empty for none.
    QString ToolTipAt(const QPoint& point) const;

    // The menu shown on a right click over a list that has rows; 0 or a null
    // menu shows none. Each action's data() holds its command number, which
    // CommandRequested reports when the user picks it. The list owns the menu.
    void SetContextMenu(int menuId, QMenu* menu);
    int GetContextMenuId() const { return m_menuId; }
    QMenu* GetContextMenu() const { return m_menu; }

    // The window that receives the menu commands: the parent, or the tab
    // control's parent when the list sits in a tab.
    virtual QWidget* GetCommandOwner() const;
    // Shows the context menu at a point of the list's rows area.
    virtual void ShowContextMenu(const QPoint& point);
    // Sorts by the column's heading in the given direction and shows the arrow there.
    virtual void SortByColumn(int column, bool ascending);
    virtual void RedrawList();
    // Tells the view the row count again (the table's, when one is attached)
    // and asks again for every cell shown.
    virtual void RefreshItemCount();
    // Rows a harvest's merge stamped with its run (found again or new), told before the count
    // is refreshed: with only the latest run's rows shown, those rows are looked at instead
    // of every row of the table.
    void FollowStampedRows(const std::vector<int>& rows);
    virtual void OnRowSelected(int row);
    // Cell text of a list without a table: the row number under "#", else empty.
    virtual QString GetRowText(int row, int column) const;
    virtual int GetRowImage(int row, int column) const;
    virtual void OnHeaderAttached();
    // Copies the named columns (a column list) of the selected or of all shown rows to
    // the clipboard: table rows (TAB-separated) with a table, list rows
    // (comma-separated, the texts shown) without. Returns the number of rows copied.
    virtual int CopySelectedRows(const QString& columnList);
    virtual int CopyAllRows(const QString& columnList);
    // The text those copies make of the given shown rows.
    QString RowsText(const QList<int>& rows, const QString& columnList) const;
    // The headings of the columns shown, in the order shown, as a column list.
    QString ShownColumnList() const;
    // Changes whenever the shown rows may stand for other rows than before (a sort, a
    // filter, rows gone): work that took shown rows must take them again.
    quint64 ShownRowsGeneration() const
    {
        return m_shownGeneration + (m_table ? m_table->LayoutGeneration() : 0);
    }

signals:
    // A command of the context menu, for the owning window (see GetCommandOwner).
    void CommandRequested(int command);
    // Work that has run for 300 ms says what it is ("Sorting...", "Filtering...", "Working...")
    // for the status line; an empty text when it is done.
    void BusyChanged(const QString& text);
    // The list's sorts and filters have all ended (IsWorking is false).
    void WorkFinished();

protected:
    // What the view shows in a cell of row row of the list (see SourceRow).
    // The base shows the table's texts (the row number under "#") or, without
    // a table, GetRowText.
    virtual QString GetCellText(int row, int column) const;
    // Sets the number of rows of the list; the view shows those the filter passes.
    void SetItemCount(int rows);
    // The rows of the list that pass filter, ascending; the base filters the
    // table's "Keyword" cells, or without a table the texts of the "Keyword" column.
    // An expression too complex for some row passes every row and says so in error.
    virtual std::vector<int> RowsPassing(const CKeywordFilter& filter, QString* error) const;
    // RowsPassing of a list without a table, for SetFilter to hand on as a worker's
    // result; the work writes the filter's error into error. (A table's keywords are
    // copied between the window's events and filtered on another thread.)
    using FilterWork = std::function<std::vector<int>()>;
    virtual FilterWork RowsPassingWork(const CKeywordFilter& filter, std::shared_ptr<QString> error) const;
    // Called for a heading click: the sort column again flips its direction; another
    // column sorts as the heading menu chose, or a number column largest first, or
    // as the arrow points.
    void OnHeadingClicked(int column);
    // Whether the column holds numbers, which sort largest first when "ascending".
    virtual bool IsNumberColumn(int column) const;
    void SetSortState(int column, bool ascending);

    // Puts the columns into the chosen order, shows and hides them and gives them the widths
    // the user dragged; after the columns were built.
    void ApplyColumnChoice();

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class CXTListModel;
    QList<std::pair<int, int>> SelectedRuns() const;
    QList<int> SourceRows(QList<int> rows) const;
    QString ListRowsText(const QList<int>& rows, const QString& columnList) const;
    void SelectRuns(const QList<std::pair<int, int>>& runs);
    void FitRowNumbers();
    void ApplyFilter(const CKeywordFilter& filter, std::optional<std::vector<int>> passing,
                     const QString& error = QString());
    void MarkShownFiltered();
    // With only the latest run's rows shown: the rows stamped since the rows shown were made
    // (and rows added since) join them when they carry the latest stamp and pass the filter.
    // False when that cannot be told from them (a newer run began, no row is shown yet).
    bool AddStampedRows();
    std::vector<int> m_stamped;   // rows a merge stamped since the rows shown were made
    // Whether the rows shown are the filter's answer for every row of the table, so that
    // they can follow rows taken or put back.
    bool ShownRowsFollowTable();
    void ShowFollowedRows(std::vector<int> shown);
    struct SStagedSort;
    void ApplySort(SSortResult& result);
    // The background sort's end: stores its cells and copies its rows a part at a time, then
    // puts them in.
    void PutSortIn(const std::shared_ptr<SStagedSort>& staged);
    SShownSelection ShownSelection() const;
    // Shows and selects the rows after they moved (see FollowMovedRows).
    void ShowFollowed(const SShownSelection& after, int focusColumn);
    // SetFilter's end: the rows passing filter out of the rows the list had then, ready.
    void FilterDone(const CKeywordFilter& filter, std::uint64_t layout, int rows, std::vector<int>& passing,
                    QString& error);
    void WorkStarted();
    void WorkEnded();
    void OnSectionMoved();
    void OnSectionResized(int column, int newSize);
    void OnHeaderDragEnded();
    // Keyword's width by the fill rule, with userWidth as the width the user gave it.
    int KeywordFillWidth(int keyword, int userWidth) const;
    QStringList HeadingsInShownOrder() const;
    void SaveColumnChoice() const;
    QString ColumnHeading(int column) const;
    SColumnChoice m_choice;
    QStringList m_defaultColumns;
    bool m_applyingChoice = false;   // the list, not the user, moves and sizes columns
    bool m_keywordFill = false;
    QPointer<QMenu> m_columnsMenu;
    bool m_keepingSelection = false;
    int m_backgroundRows = kBackgroundRows;
    int m_copyPartRows = kCopyRowsPerPart;
    std::uint64_t m_sortTicket = 0;     // the latest sort asked for; older results are dropped
    std::uint64_t m_filterTicket = 0;
    bool m_sortPending = false;
    bool m_filterPending = false;
    int m_jobsPending = 0;
    bool m_busyShown = false;
    QTimer m_busyTimer;
    QTimer m_indexTimer;
    void FollowFindIndexBuild();
    CKeywordFilter m_requestedFilter;
    int m_rowNumberDigits = 0;   // of the row count "#" was last fitted to

    CXTListModel* m_model;
    CXTHeaderCtrlEx* m_header;
    CGenericTableData* m_table = nullptr;
    SRowColors m_odd{0x000000, kOddBack};
    SRowColors m_even{0x000000, kEvenBack};
    SRowColors m_special{kSpecialText, kSpecialBack};
    int m_sortColumn = 1;
    bool m_sortAscending = true;
    int m_menuId = 0;
    QPointer<QMenu> m_menu;
    QString m_rowsHint;
    int m_totalRows = 0;
    CKeywordFilter m_filter;
    QString m_filterError;
    std::vector<int> m_shown;   // rows of the list that the view shows, while the filter is active
    int m_shownRows = -1;       // m_shown holds the answer for rows below this; -1: none
    quint64 m_shownGeneration = 0;
    quint64 m_filterGeneration = 0;
    std::uint64_t m_shownLayout = 0;   // the table's layout m_shown was made for
};
