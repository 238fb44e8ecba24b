#pragma once
#include "data/GenericDataRow.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CExportRun;
class CQuenbrookDlg;
class CUserPrompts;
class CXTListCtrlEx;

// The main window's commands: its buttons, the entries of the two lists' context menus
// and of the "Export" menu. Most act on the list of the selected tab.
class CMainCommands {
public:
    static constexpr int kBrowserResultCount = 50;
    // "Open in Browser" opens at most this many selected keywords, after one question.
    static constexpr int kMostBrowserTabs = 10;

    explicit CMainCommands(CQuenbrookDlg& dlg);
    ~CMainCommands();

    // Gives the two lists their context menus; the lists must exist.
    void AttachMenus();
    // Runs command id; false when it is none of these commands.
    bool OnCommand(int id);

    // Where the commands ask the user; null restores the desktop's dialogs.
    void SetPrompts(CUserPrompts* prompts);
    CUserPrompts& Prompts() const { return *m_prompts; }

    // Whether command id reads or changes the results table, with the given tab on show:
    // such commands wait until the table is loaded.
    static bool NeedsResultsTable(int id, bool onMyKeywordsTab);

    // The question of "Wipe" on the results list or on My Keywords.
    static QString WipeQuestion(bool myKeywords);
    // The status line's answer to "Open in Browser" with no row or several rows selected.
    static QString OpenInBrowserHint();
    // What To My Keywords says it did: "3 keywords added to My Keywords (2 already there)".
    static QString ToMyKeywordsText(int added, int alreadyThere);
    // The question of "Wipe" while a filter shows shown of all keywords: Yes deletes the
    // keywords shown, No all of them.
    static QString WipeFilteredQuestion(int shown, int all);
    // The copies and exports: long ones build their text between the window's events.
    CExportRun& Exports() const { return *m_exports; }
    // Whether Undo has a Wipe, Delete Selected or To My Keywords to take back.
    bool CanUndo() const { return m_undo.kind != EUndo::kNothing; }

private:
    CXTListCtrlEx& CurrentList() const;
    bool OnMyKeywordsTab() const;

    void OnWipe();
    void OnCopyKeywords();
    // Copies the named columns of the selected shown rows (all shown rows when none or with allRows).
    void CopyRows(const QString& columnList, bool allRows);
    // Builds the text of the rows of the current list (the selected ones, or every one shown
    // when none is selected, or allRows) slice by slice; then done gets it.
    void ExportRows(bool allRows, const std::function<QString(const QList<int>& shownRows, bool first)>& slice,
                    const std::function<void(const QString&)>& done);
    // Writes text to path once it is built (UTF-16 unless utf8).
    void SaveExport(const QString& path, const QString& text, bool utf8 = false);
    void OnExportMenu();
    void OnExportKeywords(bool barList);
    void OnExportCsv(bool utf8);
    void OnExportAllColumnsCsv();
    void OnToMyKeywords();
    void OnDeleteSelected();
    void OnUndo();
    // Deletes rows (of the list, ascending) of the list shown, keeping them for Undo.
    void DeleteRows(const std::vector<int>& rows);
    // Every row the list shows, or the selected ones, ascending: as rows of its table (or
    // keywords) with tableRows, else as shown rows.
    static std::vector<int> ShownRows(const CXTListCtrlEx& list, bool selectedOnly, bool tableRows = true);
    void OnOpenInBrowser(int id);
    void OnAnalyzeKeyword();
    void OnMore();

    CQuenbrookDlg& m_dlg;
    CUserPrompts* m_prompts;
    std::unique_ptr<CExportRun> m_exports;

    // One step back: the My Keywords list as it was, or the results rows taken out and
    // where they stood.
    enum class EUndo { kNothing, kMyKeywords, kResults };
    struct SUndo {
        EUndo kind = EUndo::kNothing;
        QStringList keywords;
        std::vector<int> rows;
        CRowArray taken;
        quint64 filter = 0;   // the results list's filter when the rows were taken
    };
    SUndo m_undo;
    void ReplaceUndo(SUndo undo);
};
