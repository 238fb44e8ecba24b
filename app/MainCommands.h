#pragma once
#include <QString>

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

private:
    CXTListCtrlEx& CurrentList() const;
    bool OnMyKeywordsTab() const;
    // Runs action on the selected rows of list; with none selected, on all rows, which are
    // unselected again afterwards. Nothing for an empty list.
    template <typename Action> void WithSelectedOrAllRows(CXTListCtrlEx& list, Action action);

    void OnWipe();
    void OnCopyKeywords();
    void OnExportMenu();
    void OnExportKeywords(bool barList);
    void OnExportCsv();
    void OnExportAllColumnsCsv();
    void OnToMyKeywords();
    void OnDeleteSelected();
    void OnOpenInBrowser(int id);
    void OnAnalyzeKeyword();
    void OnMore();

    CQuenbrookDlg& m_dlg;
    CUserPrompts* m_prompts;
};
