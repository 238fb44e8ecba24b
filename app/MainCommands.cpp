#include "app/MainCommands.h"

#include "app/CommandIds.h"
#include "app/ExportFiles.h"
#include "app/MainMenus.h"
#include "app/QuenbrookDlg.h"
#include "app/UserPrompts.h"
#include "controls/ClipboardText.h"
#include "controls/InputKeywordList.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ExportTexts.h"
#include "data/ResultColumns.h"
#include "data/TableExportTexts.h"
#include "engine/SuggestServices.h"
#include "text/AsciiCase.h"
#include "text/VendorTexts.h"
#include "web/BrowserLauncher.h"
#include "web/SearchAddresses.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSet>

#include <memory>
#include <vector>

namespace {
const QString kKeyword = QString::fromLatin1(ResultColumns::kKeyword);
}

CMainCommands::CMainCommands(CQuenbrookDlg& dlg) : m_dlg(dlg), m_prompts(&DesktopUserPrompts()) { }

void CMainCommands::SetPrompts(CUserPrompts* prompts)
{
    m_prompts = prompts ? prompts : &DesktopUserPrompts();
}

QString CMainCommands::WipeQuestion(bool myKeywords)
{
    return myKeywords ? QStringLiteral("Wipe All current keywords.\n\nAre you sure?")
                      : QStringLiteral("Wipe All current results.\n\nAre you sure?");
}

QString CMainCommands::OpenInBrowserHint()
{
    return QStringLiteral("Select one keyword to open it in the browser");
}

void CMainCommands::AttachMenus()
{
    m_dlg.ResultsList()->SetContextMenu(IDR_KEYWORDS, LoadMenu(IDR_KEYWORDS, m_dlg.ResultsList()));
    m_dlg.MyKeywordsList()->SetContextMenu(IDR_MY_KEYWORDS, LoadMenu(IDR_MY_KEYWORDS, m_dlg.MyKeywordsList()));
}

bool CMainCommands::OnMyKeywordsTab() const
{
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
    case IDC_ANALYZE:
    case IDC_SORT:
    case ID_ANALYZE_KEYWORD: return true;
    // The list commands act on the list of the tab on show.
    case IDC_WIPE:
    case IDC_COPY:
    case IDC_EXPORT:
    case ID_EXPORT_TEXT_FILE:
    case ID_EXPORT_BAR_LIST:
    case ID_EXPORT_CSV_FILE:
    case ID_EXPORT_ALL_COLUMNS_CSV:
    case ID_EXPORT_TO_MY_KEYWORDS:
    case ID_COPY_ALL_KEYWORDS:
    case ID_COPY_SELECTED_KEYWORDS:
    case ID_COPY_ALL_ROWS:
    case ID_COPY_SELECTED_ROWS:
    case ID_DELETE_SELECTED: return !onMyKeywordsTab;
    default: return false;
    }
}

bool CMainCommands::OnCommand(int id)
{
    switch (id) {
    case IDC_WIPE: OnWipe(); break;
    case IDC_COPY: OnCopyKeywords(); break;
    case IDC_EXPORT: OnExportMenu(); break;
    case ID_EXPORT_TEXT_FILE: OnExportKeywords(false); break;
    case ID_EXPORT_BAR_LIST: OnExportKeywords(true); break;
    case ID_EXPORT_CSV_FILE: OnExportCsv(); break;
    case ID_EXPORT_ALL_COLUMNS_CSV: OnExportAllColumnsCsv(); break;
    case ID_EXPORT_TO_MY_KEYWORDS: OnToMyKeywords(); break;
    case IDC_CONFIG:
    case ID_COLORS_AND_FONTS: CurrentList().EditColorsAndFont(); break;
    case ID_COPY_ALL_KEYWORDS: CurrentList().CopyAllRows(kKeyword); break;
    case ID_COPY_SELECTED_KEYWORDS: CurrentList().CopySelectedRows(QStringLiteral("keyword")); break;
    case ID_COPY_ALL_ROWS: CurrentList().CopyAllRows(QStringLiteral("Keyword,Google,Bing,Yahoo")); break;
    case ID_COPY_SELECTED_ROWS: CurrentList().CopySelectedRows(QStringLiteral("Keyword,Google,Bing,Yahoo")); break;
    case ID_SELECT_ALL: CurrentList().SelectAllRows(); break;
    case ID_UNSELECT_ALL: CurrentList().UnselectAllRows(); break;
    case ID_INVERT_SELECTION: CurrentList().InvertSelection(); break;
    case ID_DELETE_SELECTED: OnDeleteSelected(); break;
    case ID_OPEN_GOOGLE:
    case ID_OPEN_YAHOO:
    case ID_OPEN_BING: OnOpenInBrowser(id); break;
    case ID_ANALYZE_KEYWORD: OnAnalyzeKeyword(); break;
    case IDC_MORE: OnMore(); break;
    default: return false;
    }
    return true;
}

template <typename Action> void CMainCommands::WithSelectedOrAllRows(CXTListCtrlEx& list, Action action)
{
    if (list.GetItemCount() == 0)
        return;
    const bool selectAll = list.GetSelectedCount() == 0;
    if (selectAll)
        list.SelectAllRows();
    action();
    if (selectAll)
        list.UnselectAllRows();
}

void CMainCommands::OnWipe()
{
    CXTListCtrlEx& list = CurrentList();
    if (list.GetItemCount() == 0)
        return;
    // Enter must not wipe a list: the safe answer is the default.
    if (m_prompts->AskYesNoCancel(&m_dlg, WipeQuestion(OnMyKeywordsTab()), QMessageBox::No) != QMessageBox::Yes)
        return;
    if (OnMyKeywordsTab())
        m_dlg.MyKeywordsList()->Keywords().clear();
    else
        m_dlg.Results().RemoveAllRows(false);
    list.RefreshItemCount();
}

void CMainCommands::OnCopyKeywords()
{
    CXTListCtrlEx& list = CurrentList();
    WithSelectedOrAllRows(list, [&] {
        QStringList keywords;
        GetSelectedColumnTexts(list, kKeyword, keywords);
        const QString text = KeywordLinesText(keywords);
        if (!text.isEmpty())
            CopyTextToClipboard(text);
    });
}

void CMainCommands::OnExportMenu()
{
    if (CurrentList().GetItemCount() == 0)
        return;
    std::unique_ptr<QMenu> menu(LoadMenu(IDR_EXPORT, &m_dlg));
    if (OnMyKeywordsTab()) {
        FindMenuCommand(menu.get(), ID_EXPORT_TO_MY_KEYWORDS)->setEnabled(false);
        FindMenuCommand(menu.get(), ID_EXPORT_CSV_FILE)->setEnabled(false);
        FindMenuCommand(menu.get(), ID_EXPORT_ALL_COLUMNS_CSV)->setEnabled(false);
    }
    QAbstractButton* button = m_dlg.Button(IDC_EXPORT);
    const QPoint corner = button ? button->mapToGlobal(button->rect().bottomLeft() + QPoint(0, 1)) : QPoint();
    QAction* chosen = m_prompts->PopupMenu(menu.get(), corner);
    const int command = chosen && chosen->isEnabled() ? chosen->data().toInt() : 0;
    menu.reset();
    if (command != 0)
        m_dlg.OnCommand(command);
}

void CMainCommands::OnExportKeywords(bool barList)
{
    CXTListCtrlEx& list = CurrentList();
    WithSelectedOrAllRows(list, [&] {
        QStringList keywords;
        GetSelectedColumnTexts(list, kKeyword, keywords);
        const QString text = barList ? BarListText(keywords) : KeywordLinesText(keywords);
        if (!text.isEmpty())
            SaveTextAsTxt(*m_prompts, &m_dlg, text);
    });
}

void CMainCommands::OnExportCsv()
{
    CXTListCtrlEx& list = CurrentList();
    WithSelectedOrAllRows(list, [&] {
        QList<int> columns;
        for (const QString& name : CsvColumns())
            columns.append(list.FindColumn(name));
        // Rows found by modifier lookups say which: the list shows that column then.
        const int modifier = list.FindColumn(QString::fromLatin1(ResultColumns::kModifier));
        if (modifier >= 0)
            columns.append(modifier);
        QList<int> rows;
        list.GetSelectedRows(rows);
        SaveTextAsCsv(*m_prompts, &m_dlg,
                      CsvExportText(
                          rows.size(),
                          [&](qsizetype i, qsizetype c) -> std::optional<QString> {
                              if (columns[c] < 0)
                                  return std::nullopt;
                              return list.GetItemText(rows[i], columns[c]);
                          },
                          modifier >= 0));
    });
}

void CMainCommands::OnExportAllColumnsCsv()
{
    // My Keywords is a list of keywords only; the columns are the results table's.
    if (OnMyKeywordsTab())
        return;
    CXTKwListCtrl& list = *m_dlg.ResultsList();
    WithSelectedOrAllRows(list, [&] {
        QList<int> rows;
        list.GetSelectedRows(rows);
        for (int& row : rows)
            row = list.SourceRow(row);
        SaveTextAsCsv(*m_prompts, &m_dlg, AllColumnsCsvText(m_dlg.Results(), rows));
    });
}

void CMainCommands::OnToMyKeywords()
{
    if (OnMyKeywordsTab())
        return;
    CXTKwListCtrl& results = *m_dlg.ResultsList();
    QStringList keywords;
    WithSelectedOrAllRows(results, [&] { GetSelectedColumnTexts(results, kKeyword, keywords); });

    // Letter case of A to Z does not make a keyword new.
    QStringList& mine = m_dlg.MyKeywordsList()->Keywords();
    QSet<QString> known;
    known.reserve(mine.size() + keywords.size());
    for (const QString& keyword : mine)
        known.insert(AsciiLower(keyword));
    int appended = 0;
    for (const QString& keyword : keywords) {
        const QString folded = AsciiLower(keyword);
        if (known.contains(folded))
            continue;
        known.insert(folded);
        mine.append(keyword);
        ++appended;
    }
    if (appended > 0)
        m_dlg.MyKeywordsList()->RefreshItemCount();
}

void CMainCommands::OnDeleteSelected()
{
    CInputKeywordList& list = *m_dlg.MyKeywordsList();
    QList<int> rows;
    list.GetSelectedRows(rows);
    QStringList& keywords = list.Keywords();
    // One pass over the list keeps deleting many rows of a long list fast.
    std::vector<bool> doomed(keywords.size(), false);
    for (const int shown : rows) {
        const int row = list.SourceRow(shown);
        if (row >= 0 && row < keywords.size())
            doomed[row] = true;
    }
    QStringList kept;
    kept.reserve(keywords.size());
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (!doomed[i])
            kept.append(keywords[i]);
    keywords.swap(kept);
    list.UnselectAllRows();
    list.RefreshItemCount();
}

void CMainCommands::OnOpenInBrowser(int id)
{
    m_dlg.UpdateData(true);
    if (CurrentList().GetSelectedCount() != 1) {
        m_dlg.SetStatusText(OpenInBrowserHint());
        return;
    }
    QString keyword;
    if (!CurrentList().GetSelectedCellText(keyword, kKeyword))
        return;
    const QString region = ShortLanguageCode(m_dlg.LanguageText());
    QString address;
    switch (id) {
    case ID_OPEN_GOOGLE: address = BuildGoogleBrowserAddress(keyword, kBrowserResultCount, region); break;
    case ID_OPEN_YAHOO: address = BuildYahooSearchAddress(keyword, kBrowserResultCount, region); break;
    default:
        // The browser shows the page, not the feed.
        address = BuildBingSearchAddress(keyword, kBrowserResultCount, region).remove(QStringLiteral("&format=rss"));
        break;
    }
    OpenUrlInBrowser(address);
}

void CMainCommands::OnAnalyzeKeyword()
{
    QString keyword;
    if (!CurrentList().GetSelectedCellText(keyword, kKeyword) || m_dlg.Engine().IsBusy())
        return;
    // The keyword box shows the keyword, and "Analyze" takes it from there.
    m_dlg.UpdateData(true);
    m_dlg.KeywordBox()->setEditText(keyword);
    m_dlg.PostCommand(IDC_ANALYZE);
}

void CMainCommands::OnMore()
{
    OpenUrlInBrowser(MakeVendorLink(QStringLiteral("more")));
}
