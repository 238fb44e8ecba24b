/*
 * Carries out the list commands of the window: wiping, deleting, undo, copying, exporting, adding
 * to My Keywords and opening keywords in the browser. OnCommand maps an id to its handler, and
 * most handlers act on the list of the tab on show. Copies and exports pass through ExportRows to
 * one shared export run, which builds the text piece by piece and hands it to the clipboard or to
 * SaveExport. Deletions and additions to My Keywords share a single undo slot, so a newer change
 * replaces the older one. Questions go through m_prompts, which can be exchanged.
 */
#include "app/MainCommands.h"

#include "app/CommandIds.h"
#include "app/ExportFiles.h"
#include "app/ExportRun.h"
#include "app/MainMenus.h"
#include "app/QuenbrookDlg.h"
#include "app/UserPrompts.h"
#include "controls/ClipboardText.h"
#include "controls/InputKeywordList.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ExportTexts.h"
#include "data/KeywordListMerge.h"
#include "data/ResultColumns.h"
#include "data/TableExportTexts.h"
#include "data/UnicodeTextFile.h"
#include "engine/SuggestServices.h"
#include "text/AsciiCase.h"
#include "text/VendorTexts.h"
#include "web/BrowserLauncher.h"
#include "web/SearchAddresses.h"
#include "text/CountText.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {
const QString kKeywordColumn = QString::fromLatin1(ResultColumns::kKeyword);
}

CMainCommands::CMainCommands(CQuenbrookDlg& dlg)
    : m_dlg(dlg), m_prompts(&DesktopUserPrompts()), m_exports(std::make_unique<CExportRun>(&dlg))
{
}

// Destroying the export run cancels a text being built and waits for a file still being written,
// so closing can take as long as that write.
CMainCommands::~CMainCommands() = default;

// Null puts the desktop prompts back. The object is kept by pointer, so it must stay alive while
// it is set.
void CMainCommands::SetPrompts(CUserPrompts* prompts)
{
    m_prompts = prompts ? prompts : &DesktopUserPrompts();
}

QString CMainCommands::WipeQuestion(bool myKeywords)
{
    return myKeywords ? QStringLiteral("Wipe All current keywords.\n\nAre you sure?")
                      : QStringLiteral("Wipe All current results.\n\nAre you sure?");
}

// Each arg call fills both places of its number: 12 and 340 give "shows 12 of 340", then "wipe the
// 12" and "wipe all 340".
QString CMainCommands::WipeFilteredQuestion(int shown, int all)
{
    return QStringLiteral("The filter shows %1 of %2 keywords.\n\n"
                          "Yes: wipe the %1 keywords shown\nNo: wipe all %2 keywords")
        .arg(shown)
        .arg(all);
}

QString CMainCommands::ToMyKeywordsText(int added, int alreadyThere)
{
    QString text = CountText(added, QStringLiteral("keyword")) + QStringLiteral(" added to My Keywords");
    // With 3 added and 2 known the text ends in " (2 already there)"; with none known the bracket
    // is left out.
    if (alreadyThere > 0)
        text += QStringLiteral(" (%1 already there)").arg(alreadyThere);
    return text;
}

QString CMainCommands::OpenInBrowserHint()
{
    return QStringLiteral("Select one keyword to open it in the browser");
}

void CMainCommands::AttachMenus()
{
    m_dlg.ResultsList()->SetContextMenu(kKeywordsMenu, LoadMenu(kKeywordsMenu, m_dlg.ResultsList()));
    m_dlg.MyKeywordsList()->SetContextMenu(kMyKeywordsMenu, LoadMenu(kMyKeywordsMenu, m_dlg.MyKeywordsList()));
}

bool CMainCommands::OnMyKeywordsTab() const
{
    // Index 1 is My Keywords and 0 the results, the same numbers OnUndo switches to. Without a tab
    // control the results count as on show.
    return m_dlg.Tabs() && m_dlg.Tabs()->currentIndex() == 1;
}

CXTListCtrlEx& CMainCommands::CurrentList() const
{
    return *m_dlg.CurrentList();
}

bool CMainCommands::NeedsResultsTable(int id, bool onMyKeywordsTab)
{
    switch (id) {
    // A run and the strength sort write the results, whichever tab is on show.
    case kAnalyze:
    case kSort:
    case kResumeRun:
    // Analyzing a keyword of either list posts kAnalyze, so it counts here on both tabs.
    case kAnalyzeKeyword: return true;
    // The list commands act on the list of the tab on show.
    case kWipe:
    case kCopy:
    case kExport:
    case kExportTextFile:
    case kExportBarList:
    case kExportCsvFile:
    case kExportCsvUtf8:
    case kExportAllColumnsCsv:
    case kExportToMyKeywords:
    case kCopyAllKeywords:
    case kCopySelectedKeywords:
    case kCopyAllRows:
    case kCopySelectedRows:
    case kDeleteSelected:
    case kUndo: return !onMyKeywordsTab;
    default: return false;
    }
}

// False means the id is not handled here. True means it was taken, even if the handler found an
// empty list or the user cancelled.
bool CMainCommands::OnCommand(int id)
{
    switch (id) {
    case kWipe: OnWipe(); break;
    case kCopy: OnCopyKeywords(); break;
    case kExport: OnExportMenu(); break;
    case kExportTextFile: OnExportKeywords(false); break;
    case kExportBarList: OnExportKeywords(true); break;
    case kExportCsvFile: OnExportCsv(false); break;
    case kExportCsvUtf8: OnExportCsv(true); break;
    case kExportAllColumnsCsv: OnExportAllColumnsCsv(); break;
    case kExportToMyKeywords: OnToMyKeywords(); break;
    case kColorsAndFonts: CurrentList().EditColorsAndFont(); break;
    case kCopyAllKeywords: CopyRows(kKeywordColumn, true); break;
    case kCopySelectedKeywords: CopyRows(QStringLiteral("keyword"), false); break;
    // The columns the list shows, in the order it shows them.
    case kCopyAllRows: CopyRows(CurrentList().ShownColumnList(), true); break;
    // With nothing selected ExportRows falls back to the shown rows, so this then copies the same
    // rows as kCopyAllRows.
    case kCopySelectedRows: CopyRows(CurrentList().ShownColumnList(), false); break;
    case kSelectAll: CurrentList().SelectAllRows(); break;
    case kUnselectAll: CurrentList().UnselectAllRows(); break;
    case kInvertSelection: CurrentList().InvertSelection(); break;
    case kDeleteSelected: OnDeleteSelected(); break;
    case kUndo: OnUndo(); break;
    case kOpenGoogle:
    case kOpenYahoo:
    case kOpenBing: OnOpenInBrowser(id); break;
    case kAnalyzeKeyword: OnAnalyzeKeyword(); break;
    case kMore: OnMore(); break;
    default: return false;
    }
    return true;
}

namespace {
// A text built of slices after the first keeps one header: the others' first line goes.
QString WithoutFirstLine(const QString& text)
{
    // The cut falls after the two characters of the line break: "head\r\na\r\n" leaves "a\r\n". A
    // text without a break is a header alone and leaves nothing.
    const qsizetype end = text.indexOf(QLatin1String("\r\n"));
    return end < 0 ? QString() : text.mid(end + 2);
}
}

// Hands the rows of the current list to the export run; a run still building is cancelled by that.
// From 20000 rows on, done is called after this function has returned, so slice and done must
// capture locals by value. The pieces are joined with nothing between them, so a slice must end
// its own text with whatever separates it from the next.
void CMainCommands::ExportRows(bool allRows, const std::function<QString(const QList<int>&, bool)>& slice,
                               const std::function<void(const QString&)>& done)
{
    // The list is fixed here: switching tabs during a long run does not change what is exported.
    CXTListCtrlEx* list = &CurrentList();
    if (list->GetItemCount() == 0)
        return;
    // The run calls this again when the list's generation number changes, so it reads the
    // selection and the row count afresh each time. The numbers are positions in the list as
    // shown, not rows of the table behind it.
    const auto rowsNow = [list, allRows] {
        QList<int> chosen;
        if (!allRows)
            list->GetSelectedRows(chosen);
        // No selection means the whole list as shown: 4 rows give 0, 1, 2, 3.
        if (chosen.isEmpty()) {
            chosen.resize(list->GetItemCount());
            for (int r = 0; r < chosen.size(); ++r)
                chosen[r] = r;
        }
        return chosen;
    };
    m_exports->Start(rowsNow, [list] { return list->ShownRowsGeneration(); }, slice, done);
}

void CMainCommands::SaveExport(const QString& path, const QString& text, bool utf8)
{
    // An empty text never reaches WriteFile, so a file already at path keeps its contents.
    if (path.isEmpty() || text.isEmpty())
        return;
    // Texts of 2000000 units or more are written on a worker, and the callback comes later on the
    // window thread. Capturing this is possible because the export run belongs to this object and
    // drops the callback once it is gone itself.
    m_exports->WriteFile(path, text, utf8 ? ETextEncoding::kUtf8 : ETextEncoding::kUtf16, [this](bool ok, bool created) {
        if (!ok && created)
            m_prompts->ShowStopMessage(&m_dlg, DiskFullMessage());
    });
}

void CMainCommands::CopyRows(const QString& columnList, bool allRows)
{
    CXTListCtrlEx* list = &CurrentList();
    ExportRows(
        allRows, [list, columnList](const QList<int>& rows, bool) { return list->RowsText(rows, columnList); },
        [](const QString& text) {
            // An empty text leaves the clipboard's present contents alone.
            if (!text.isEmpty())
                CopyTextToClipboard(text);
        });
}

void CMainCommands::OnWipe()
{
    CXTListCtrlEx& list = CurrentList();
    if (list.GetItemCount() == 0)
        return;
    // Enter must not wipe a list: the safe answer is the default.
    if (list.Filter().IsActive()) {
        // Only the keywords the user sees, or all of them: the user says which.
        switch (m_prompts->AskYesNoCancel(&m_dlg, WipeFilteredQuestion(list.GetItemCount(), list.GetTotalCount()),
                                          QMessageBox::Cancel)) {
        // Yes takes just the rows that pass the filter and ends here.
        case QMessageBox::Yes: DeleteRows(ShownRows(list, false)); return;
        // The break leaves the switch only: the code below then wipes the hidden rows too, without
        // a second question.
        case QMessageBox::No: break;
        default: return;
        }
    } else if (m_prompts->AskYesNoCancel(&m_dlg, WipeQuestion(OnMyKeywordsTab()), QMessageBox::No)
               != QMessageBox::Yes) {
        return;
    }
    // The total count includes rows the filter hides: with 12 of 340 shown, the rows are 0 to 339.
    std::vector<int> all(std::size_t(list.GetTotalCount()));
    for (std::size_t r = 0; r < all.size(); ++r)
        all[r] = int(r);
    DeleteRows(all);
}

// Returns the selected or the shown rows in ascending order. With tableRows the list positions are
// first turned into rows of the data behind the list: if positions 0, 1, 2 show table rows 7, 2,
// 5, the result is 2, 5, 7. DeleteRows depends on the order, because for the results it drops a
// row that is not greater than the one before.
std::vector<int> CMainCommands::ShownRows(const CXTListCtrlEx& list, bool selectedOnly, bool tableRows)
{
    QList<int> shown;
    if (selectedOnly) {
        list.GetSelectedRows(shown);
    } else {
        shown.resize(list.GetItemCount());
        for (int r = 0; r < shown.size(); ++r)
            shown[r] = r;
    }
    std::vector<int> rows;
    rows.reserve(std::size_t(shown.size()));
    for (const int row : shown)
        rows.push_back(tableRows ? list.SourceRow(row) : row);
    // Mostly in order already: a look is cheaper than a sort of half a million rows.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    return rows;
}

// Removes rows from the list of the tab on show and leaves an undo step. The numbers are rows of
// the underlying data, not positions on screen: indexes into Keywords() for My Keywords, table
// rows for the results.
void CMainCommands::DeleteRows(const std::vector<int>& rows)
{
    CXTListCtrlEx& list = CurrentList();
    // The selection goes before the rows do, so it cannot carry over to rows that move up into
    // their places.
    list.UnselectAllRows();
    if (OnMyKeywordsTab()) {
        QStringList& keywords = m_dlg.MyKeywordsList()->Keywords();
        // The undo holds the full keyword list from before the deletion, so undoing needs no row
        // numbers. The copy shares its storage with the live list and is therefore cheap.
        ReplaceUndo(SUndo{EUndo::kMyKeywords, keywords, {}, {}});
        // One pass over the list keeps deleting many rows of a long list fast.
        std::vector<bool> doomed(std::size_t(keywords.size()), false);
        // Rows outside the list are skipped, and a row named twice just sets its flag twice.
        for (const int row : rows) {
            if (row >= 0 && row < keywords.size())
                doomed[std::size_t(row)] = true;
        }
        QStringList kept;
        kept.reserve(keywords.size() - qsizetype(rows.size()));
        for (qsizetype i = 0; i < keywords.size(); ++i)
            if (!doomed[std::size_t(i)])
                kept.append(keywords[i]);
        keywords.swap(kept);
        m_dlg.RefreshMyKeywords();
        return;
    }
    std::vector<int> valid;
    valid.reserve(rows.size());
    // Keeps rows that exist and rise strictly: of 2, 2, 5, 4, 9 in a table of 8 rows, 2 and 5
    // remain. The second 2 and the 4 are not above their predecessor, and 9 is out of range.
    for (const int row : rows) {
        if (row >= 0 && row < m_dlg.Results().GetRowCount() && (valid.empty() || valid.back() < row))
            valid.push_back(row);
    }
    CXTListCtrlEx& results = *m_dlg.ResultsList();
    // The filter's generation is read before the rows leave the table and is stored with them,
    // because PutBackTableRows is given it on undo.
    const quint64 filter = results.FilterGeneration();
    CRowArray taken = results.TakeTableRows(valid);
    // The row numbers and the taken rows belong together and move into the undo as a pair; valid
    // may be moved only now that TakeTableRows has used it.
    ReplaceUndo(SUndo{EUndo::kResults, {}, std::move(valid), std::move(taken), filter});
    m_dlg.RefreshItemCount();
}

void CMainCommands::ReplaceUndo(SUndo undo)
{
    // The undo replaced can hold half a million rows or keywords: they are freed on a worker.
    auto old = std::make_shared<SUndo>(std::exchange(m_undo, std::move(undo)));
    // Moving the pointer into the task leaves the task as its holder, so the reset there frees the
    // old rows away from the window thread. An empty undo has nothing worth a task.
    if (old->kind != EUndo::kNothing)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}

void CMainCommands::OnUndo()
{
    // The slot is emptied as the step is taken out, so a second undo finds kNothing and does
    // nothing; there is no redo.
    SUndo undo = std::exchange(m_undo, SUndo());
    if (undo.kind == EUndo::kMyKeywords) {
        // The saved list replaces the present one as a whole. The tab is switched afterwards so
        // that the user sees the list that changed, whichever one was on show.
        m_dlg.MyKeywordsList()->Keywords() = std::move(undo.keywords);
        m_dlg.RefreshMyKeywords();
        m_dlg.Tabs()->setCurrentIndex(1);
    } else if (undo.kind == EUndo::kResults) {
        m_dlg.ResultsList()->PutBackTableRows(undo.rows, std::move(undo.taken), undo.filter);
        m_dlg.RefreshItemCount();
        m_dlg.Tabs()->setCurrentIndex(0);
    }
}

void CMainCommands::OnCopyKeywords()
{
    CXTListCtrlEx* list = &CurrentList();
    // The column is looked up once for the entire run; if the list lacks it, each row yields an
    // empty text.
    const int keyword = list->FindColumn(kKeywordColumn);
    ExportRows(
        false,
        [list, keyword](const QList<int>& rows, bool) {
            QStringList keywords;
            keywords.reserve(rows.size());
            for (const int row : rows)
                keywords.append(keyword >= 0 ? list->GetItemText(row, keyword) : QString());
            return KeywordLinesText(keywords);
        },
        [](const QString& text) {
            if (!text.isEmpty())
                CopyTextToClipboard(text);
        });
}

void CMainCommands::OnExportMenu()
{
    if (CurrentList().GetItemCount() == 0)
        return;
    std::unique_ptr<QMenu> menu(LoadMenu(kExportMenu, &m_dlg));
    // My Keywords can be exported as text only: the CSV entries need columns of the results, and
    // its keywords are already where kExportToMyKeywords would put them.
    if (OnMyKeywordsTab()) {
        FindMenuCommand(menu.get(), kExportToMyKeywords)->setEnabled(false);
        FindMenuCommand(menu.get(), kExportCsvFile)->setEnabled(false);
        FindMenuCommand(menu.get(), kExportCsvUtf8)->setEnabled(false);
        FindMenuCommand(menu.get(), kExportAllColumnsCsv)->setEnabled(false);
    }
    QAbstractButton* button = m_dlg.Button(kExport);
    // The menu opens one pixel below the button's lower left corner; without a button the point is
    // 0, 0.
    const QPoint corner = button ? button->mapToGlobal(button->rect().bottomLeft() + QPoint(0, 1)) : QPoint();
    QAction* chosen = m_prompts->PopupMenu(menu.get(), corner);
    // A dismissed menu or a disabled entry gives 0, which runs nothing.
    const int command = chosen && chosen->isEnabled() ? chosen->data().toInt() : 0;
    // The chosen action belongs to the menu, so its number is read first and the menu is gone
    // before the command opens dialogs of its own.
    menu.reset();
    if (command != 0)
        m_dlg.OnCommand(command);
}

// Both formats ask for a txt name and use the same rows; barList decides only how the keywords of
// a piece are put together.
void CMainCommands::OnExportKeywords(bool barList)
{
    CXTListCtrlEx* list = &CurrentList();
    if (list->GetItemCount() == 0)
        return;
    // The name first: the rows are taken as they are once the user has chosen it.
    const QString path = AskTextFileName(*m_prompts, &m_dlg, m_dlg.SeedText());
    if (path.isEmpty())
        return;
    const int keyword = list->FindColumn(kKeywordColumn);
    ExportRows(
        false,
        [list, keyword, barList](const QList<int>& rows, bool) {
            QStringList keywords;
            keywords.reserve(rows.size());
            for (const int row : rows)
                keywords.append(keyword >= 0 ? list->GetItemText(row, keyword) : QString());
            return barList ? BarListText(keywords) : KeywordLinesText(keywords);
        },
        [this, path](const QString& text) { SaveExport(path, text); });
}

void CMainCommands::OnExportCsv(bool utf8)
{
    CXTListCtrlEx* list = &CurrentList();
    if (list->GetItemCount() == 0)
        return;
    const QString path = AskCsvFileName(*m_prompts, &m_dlg, m_dlg.SeedText());
    if (path.isEmpty())
        return;
    // A column the list does not have stays in its place as -1, so the other columns keep their
    // order.
    QList<int> columns;
    for (const QString& name : CsvColumns())
        columns.append(list->FindColumn(name));
    // Rows found by modifier lookups say which: the list shows that column then.
    const int modifier = list->FindColumn(QString::fromLatin1(ResultColumns::kModifier));
    // The modifier column comes last, after the fixed ones, and the flag passed below tells
    // CsvExportText that it is there.
    if (modifier >= 0)
        columns.append(modifier);
    ExportRows(
        false,
        [list, columns, modifier](const QList<int>& rows, bool first) {
            const QString text = CsvExportText(
                rows.size(),
                [&](qsizetype i, qsizetype c) -> std::optional<QString> {
                    // A missing column is reported as no value, which keeps it apart from a cell
                    // that is merely empty.
                    if (columns[c] < 0)
                        return std::nullopt;
                    return list->GetItemText(rows[i], columns[c]);
                },
                modifier >= 0);
            // CsvExportText is called for each piece of up to 1000 rows and its first line is the
            // header. An export of 2500 rows makes three pieces, and the second and third lose
            // that line.
            return first ? text : WithoutFirstLine(text);
        },
        [this, path, utf8](const QString& text) { SaveExport(path, text, utf8); });
}

void CMainCommands::OnExportAllColumnsCsv()
{
    // My Keywords is a list of keywords only; the columns are the results table's.
    if (OnMyKeywordsTab() || CurrentList().GetItemCount() == 0)
        return;
    const QString path = AskCsvFileName(*m_prompts, &m_dlg, m_dlg.SeedText());
    if (path.isEmpty())
        return;
    CXTKwListCtrl* list = m_dlg.ResultsList();
    CGenericTableData* results = &m_dlg.Results();
    // The columns the list shows lead, in the order it shows them.
    const QStringList shown = SplitColumnList(list->ShownColumnList());
    ExportRows(
        false,
        [list, results, shown](const QList<int>& rows, bool first) {
            QList<int> tableRows = rows;
            // AllColumnsCsvText reads the table directly, so positions in the list become table
            // rows first. Doing this per piece means that a run restarted after a sort uses the
            // new order.
            for (int& row : tableRows)
                row = list->SourceRow(row);
            const QString text = AllColumnsCsvText(*results, tableRows, shown);
            return first ? text : WithoutFirstLine(text);
        },
        [this, path](const QString& text) { SaveExport(path, text); });
}

// Works in three nested steps: the outer function notes the rows and the present My Keywords, the
// middle one sifts on the worker using only its captured values and the column copies, and the
// innermost one puts the outcome into the live list. Its false result means the outcome was out of
// date and was not used.
void CMainCommands::OnToMyKeywords()
{
    if (OnMyKeywordsTab())
        return;
    CXTKwListCtrl* results = m_dlg.ResultsList();
    // Half a million keywords take a while to gather and sift: that runs on a worker over
    // a copy, and My Keywords takes the outcome in one step.
    results->RunColumnJob([this, results]() -> CXTListCtrlEx::SColumnJob {
        // A selection limits the rows; otherwise the rows shown are offered. They come in table
        // order, not in the order on screen.
        const std::vector<int> rows = ShownRows(*results, results->GetSelectedCount() > 0);
        // This copy shares its storage with the live list, and a later write to the live list
        // separates the two. The check in the last step relies on that, so the copy must be kept
        // until then.
        const QStringList before = m_dlg.MyKeywordsList()->Keywords();
        return {{kKeywordColumn}, [this, rows, before](const ColumnCopies& columns) -> std::function<bool()> {
                    int appended = 0;
                    QStringList after = WithNewKeywords(before, ResultsKeywords(*columns[0], rows), &appended);
                    const int offered = int(rows.size());
                    return [this, before, after = std::move(after), appended, offered]() mutable {
                        QStringList& mine = m_dlg.MyKeywordsList()->Keywords();
                        // Compares storage rather than contents, so it is quick at any length; a
                        // list changed and then changed back still counts as changed.
                        if (!mine.isSharedWith(before))
                            return false;   // My Keywords changed meanwhile: sift again
                        // The undo must copy the list before the next lines overwrite it.
                        ReplaceUndo(SUndo{EUndo::kMyKeywords, mine, {}, {}});
                        if (appended > 0) {
                            mine = std::move(after);
                            m_dlg.RefreshMyKeywords();
                        }
                        // Rows offered but not appended are reported as already there: 10 offered
                        // and 7 appended gives 3.
                        m_dlg.SetStatusText(ToMyKeywordsText(appended, offered - appended));
                        return true;
                    };
                }};
    });
}

void CMainCommands::OnDeleteSelected()
{
    // Without this check an empty selection would still replace the undo step with a deletion of
    // nothing.
    if (CurrentList().GetSelectedCount() > 0)
        DeleteRows(ShownRows(CurrentList(), true));
}

void CMainCommands::OnOpenInBrowser(int id)
{
    m_dlg.UpdateData(true);
    const int selected = CurrentList().GetSelectedCount();
    // The count decides: none shows the hint, one opens at once, two up to kMostBrowserTabs are
    // asked about, and more are refused.
    if (selected == 0) {
        m_dlg.SetStatusText(OpenInBrowserHint());
        return;
    }
    // A tab per keyword: more than a handful floods the browser, so a few are asked about and
    // many are refused.
    if (selected > kMostBrowserTabs) {
        m_prompts->ShowStopMessage(&m_dlg, QStringLiteral("%1 keywords are selected; select at most %2 to open them "
                                                         "in the browser.")
                                               .arg(selected)
                                               .arg(kMostBrowserTabs));
        return;
    }
    if (selected > 1
        && m_prompts->AskYesNo(&m_dlg, QStringLiteral("Open %1 keywords in the browser?").arg(selected))
               != QMessageBox::Yes)
        return;
    QList<int> rows;
    CurrentList().GetSelectedRows(rows);
    const int column = CurrentList().FindColumn(kKeywordColumn);
    const QString region = ShortLanguageCode(m_dlg.LanguageText());
    // as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (const int row : std::as_const(rows)) {
        const QString keyword = CurrentList().GetItemText(row, column);
        QString address;
        // OnCommand sends three ids here, so the default branch is kOpenBing.
        switch (id) {
        case kOpenGoogle: address = BuildGoogleBrowserAddress(keyword, kBrowserResultCount, region); break;
        case kOpenYahoo: address = BuildYahooSearchAddress(keyword, kBrowserResultCount, region); break;
        default:
            // The browser shows the page, not the feed.
            address
                = BuildBingSearchAddress(keyword, kBrowserResultCount, region).remove(QStringLiteral("&format=rss"));
            break;
        }
        OpenUrlInBrowser(address);
    }
}

void CMainCommands::OnAnalyzeKeyword()
{
    QString keyword;
    // Nothing happens without a selected keyword or while a run is going, so the text in the
    // keyword box stays.
    if (!CurrentList().GetSelectedCellText(keyword, kKeywordColumn) || m_dlg.Engine().IsBusy())
        return;
    // The keyword box shows the keyword, and "Analyze" takes it from there.
    m_dlg.UpdateData(true);
    m_dlg.KeywordBox()->setEditText(keyword);
    // The command carries no keyword, so the box must hold it before the command is posted.
    m_dlg.PostCommand(kAnalyze);
}

void CMainCommands::OnMore()
{
    OpenUrlInBrowser(MakeVendorLink(QStringLiteral("more")));
}
