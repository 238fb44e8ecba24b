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
const QString kKeywordColumn = QString::fromLatin1(ResultColumns::kKeyword);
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
    m_dlg.ResultsList()->SetContextMenu(kKeywordsMenu, LoadMenu(kKeywordsMenu, m_dlg.ResultsList()));
    m_dlg.MyKeywordsList()->SetContextMenu(kMyKeywordsMenu, LoadMenu(kMyKeywordsMenu, m_dlg.MyKeywordsList()));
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
    case kAnalyze:
    case kSort:
    case kResumeRun:
    case kAnalyzeKeyword: return true;
    // The list commands act on the list of the tab on show.
    case kWipe:
    case kCopy:
    case kExport:
    case kExportTextFile:
    case kExportBarList:
    case kExportCsvFile:
    case kExportAllColumnsCsv:
    case kExportToMyKeywords:
    case kCopyAllKeywords:
    case kCopySelectedKeywords:
    case kCopyAllRows:
    case kCopySelectedRows:
    case kDeleteSelected: return !onMyKeywordsTab;
    default: return false;
    }
}

bool CMainCommands::OnCommand(int id)
{
    switch (id) {
    case kWipe: OnWipe(); break;
    case kCopy: OnCopyKeywords(); break;
    case kExport: OnExportMenu(); break;
    case kExportTextFile: OnExportKeywords(false); break;
    case kExportBarList: OnExportKeywords(true); break;
    case kExportCsvFile: OnExportCsv(); break;
    case kExportAllColumnsCsv: OnExportAllColumnsCsv(); break;
    case kExportToMyKeywords: OnToMyKeywords(); break;
    case kColorsAndFonts: CurrentList().EditColorsAndFont(); break;
    case kCopyAllKeywords: CurrentList().CopyAllRows(kKeywordColumn); break;
    case kCopySelectedKeywords: CurrentList().CopySelectedRows(QStringLiteral("keyword")); break;
    case kCopyAllRows: CurrentList().CopyAllRows(QStringLiteral("Keyword,Google,Bing,Yahoo")); break;
    case kCopySelectedRows: CurrentList().CopySelectedRows(QStringLiteral("Keyword,Google,Bing,Yahoo")); break;
    case kSelectAll: CurrentList().SelectAllRows(); break;
    case kUnselectAll: CurrentList().UnselectAllRows(); break;
    case kInvertSelection: CurrentList().InvertSelection(); break;
    case kDeleteSelected: OnDeleteSelected(); break;
    case kOpenGoogle:
    case kOpenYahoo:
    case kOpenBing: OnOpenInBrowser(id); break;
    case kAnalyzeKeyword: OnAnalyzeKeyword(); break;
    case kMore: OnMore(); break;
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
        GetSelectedColumnTexts(list, kKeywordColumn, keywords);
        const QString text = KeywordLinesText(keywords);
        if (!text.isEmpty())
            CopyTextToClipboard(text);
    });
}

void CMainCommands::OnExportMenu()
{
    if (CurrentList().GetItemCount() == 0)
        return;
    std::unique_ptr<QMenu> menu(LoadMenu(kExportMenu, &m_dlg));
    if (OnMyKeywordsTab()) {
        FindMenuCommand(menu.get(), kExportToMyKeywords)->setEnabled(false);
        FindMenuCommand(menu.get(), kExportCsvFile)->setEnabled(false);
        FindMenuCommand(menu.get(), kExportAllColumnsCsv)->setEnabled(false);
    }
    QAbstractButton* button = m_dlg.Button(kExport);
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
        GetSelectedColumnTexts(list, kKeywordColumn, keywords);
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
    WithSelectedOrAllRows(results, [&] { GetSelectedColumnTexts(results, kKeywordColumn, keywords); });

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
    const int selected = CurrentList().GetSelectedCount();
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
    for (const int row : std::as_const(rows)) {
        const QString keyword = CurrentList().GetItemText(row, column);
        QString address;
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
    if (!CurrentList().GetSelectedCellText(keyword, kKeywordColumn) || m_dlg.Engine().IsBusy())
        return;
    // The keyword box shows the keyword, and "Analyze" takes it from there.
    m_dlg.UpdateData(true);
    m_dlg.KeywordBox()->setEditText(keyword);
    m_dlg.PostCommand(kAnalyze);
}

void CMainCommands::OnMore()
{
    OpenUrlInBrowser(MakeVendorLink(QStringLiteral("more")));
}
