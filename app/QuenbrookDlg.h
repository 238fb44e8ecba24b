#pragma once
#include "app/AppDialog.h"
#include "app/MainMenuBar.h"
#include "data/GenericTableData.h"
#include "data/MessageSink.h"
#include "engine/HarvestEngine.h"
#include "insight/KeywordGroups.h"
#include <QHash>
#include <QPointer>

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CActivityLog;
class CResultsSaver;
class CBackgroundTableLoad;
class CInputKeywordList;
class CKeywordGroupsView;
class CKeywordMapView;
class CListFilterBox;
class CMainCommands;
class CPersistentComboBox;
class CSeedListDlg;
class CSeedSummaryDlg;
class CXTKwListCtrl;
class CXTListCtrlEx;
class CXTTabCtrlEx;
class CHistoryRecorder;
class CHistoryView;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QTimer;

// The main window: keyword box, language and country, the two keyword lists on tabs,
// the buttons, and the 2-second timer that keeps buttons and status texts up to date.
class CQuenbrookDlg : public CAppDialog, public IHarvestView, public CMessageSink, public IMainMenuTarget {
    Q_OBJECT
public:
    static constexpr int kTimerPeriodMs = 2000;
    static constexpr int kHistoryLimit = 100;
    // While a run goes on the results are written this often, so a crash loses little.
    static constexpr qint64 kAutosaveMs = 5 * 60 * 1000;
    static constexpr QSize kFirstStartSize{1100, 720};
    // From this many results on, a close saves them between the window's events.
    static constexpr int kCloseSaveBesideRows = 100000;

    explicit CQuenbrookDlg(QWidget* parent = nullptr);
    ~CQuenbrookDlg() override;

    bool OnCommand(int id) override;
    void SetupLayout() override;
    bool CanCloseNow() override;
    // Asked when the user closes the window, once the run has ended and before the lists are
    // saved; false keeps the window open.
    void SetCloseQuestion(std::function<bool()> ask) { m_closeQuestion = std::move(ask); }
    bool OnLookupResult(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                        bool success) override;
    bool OnLookupReply(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                       bool success, const SLookupReply& reply) override;
    void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) override;

    // IHarvestView: what the harvest shows in the window.
    void SetStatusText(const QString& text) override;
    void RefreshItemCount() override;
    void RowsStamped(const std::vector<int>& rows) override;
    void EnableStop(bool enable) override;
    void OnResultsSorted() override;
    void AddActivity(const QString& source, const QString& text) override;
    void OnSeedEnded(const SSeedSummary& summary) override;
    // CMessageSink: what went wrong with a list file, in a message box.
    void ShowMessage(const QString& text) override;

    // IMainMenuTarget: the menu bar's entries run the window's commands.
    void RunMenuCommand(int id) override { PostCommand(id); }
    bool IsMenuCommandEnabled(int id) const override;
    bool IsMenuCommandChecked(int id) const override;
    CMainMenuBar* MainMenuBar() const { return m_menuBar; }

    // View's "Columns...": the columns of the list on show to tick, under its headings.
    bool CanChooseColumns() const;
    void ChooseColumns();
    // Continues the unfinished run of the run state file with its own seed, language and country.
    void ResumeUnfinishedRun();

    // "Analyze List...": the seed list dialog; its OK starts the list with the boxes' language and country.
    void OnAnalyzeList();
    CSeedListDlg* SeedListDialog() const;
    // The per-seed summary shown when a list run has ended.
    CSeedSummaryDlg* SeedSummaryDialog() const;

    // One tick of the timer (public so tests need not wait 2 seconds).
    void OnTimer();

    // The texts of the keyword, language and country boxes as last exchanged with the controls.
    void UpdateData(bool fromControls);
    const QString& SeedText() const { return m_seed; }
    const QString& LanguageText() const { return m_language; }
    const QString& CountryText() const { return m_countryText; }
    int StopAtCount() const { return m_stopAtCount; }

    CXTTabCtrlEx* Tabs() const { return m_tab; }
    CPersistentComboBox* KeywordBox() const { return m_keyword; }
    QComboBox* LanguageBox() const { return m_languageBox; }
    QComboBox* CountryBox() const { return m_countryBox; }
    QLabel* Counter() const { return m_counter; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QLabel* ProgressText() const { return m_progressText; }
    QAbstractButton* Button(int id) const;
    CXTKwListCtrl* ResultsList() const { return m_resultsList; }
    CInputKeywordList* MyKeywordsList() const { return m_myKeywordsList; }
    CKeywordGroupsView* GroupsView() const { return m_groups; }
    CKeywordMapView* MapView() const { return m_map; }
    CHistoryView* HistoryView() const { return m_historyView; }
    // The filter boxes of the two tabs; the one of the selected tab is shown.
    CListFilterBox* ResultsFilterBox() const { return m_resultsFilter; }
    CListFilterBox* MyKeywordsFilterBox() const { return m_myKeywordsFilter; }
    // "This run" beside the results filter.
    QCheckBox* ThisRunToggle() const { return m_thisRun; }
    // The results file is still being read; what needs the table waits for it.
    bool IsLoadingResults() const { return m_resultsLoad != nullptr; }
    // The list of the selected tab.
    CXTListCtrlEx* CurrentList() const;
    QTimer* Timer() const { return m_timer; }
    CActivityLog* ActivityLog() const { return m_activityLog; }
    // Writes the results of a run's end and the autosaves beside the window.
    CResultsSaver* ResultsSaver() const { return m_resultsSaver; }
    // Shows the activity log beside the window.
    void ShowActivityLog();
    // F1: the README shipped with the program, in the desktop's viewer of such files.
    void OpenManual();
    static QString ManualPath();
    CHarvestEngine& Engine() { return m_engine; }
    CGenericTableData& Results() { return m_results; }
    QStringList& MyKeywords();
    // The commands of the buttons and menus beyond Analyze, Stop and Sort.
    CMainCommands& Commands() const { return *m_commands; }
    // The My Keywords list's strings changed.
    void RefreshMyKeywords();
    // Entry points for menus and keys, acting on the list of the selected tab.
    // Ctrl+F: the cursor goes to the filter box of the list shown, its text selected.
    void FocusFilterBox();
    // Ctrl+C on a list: its selected keywords (all when none is selected), as "Copy" does.
    void CopyRows();
    void SelectAll();
    // The Delete key: the selected rows go; Undo brings them back.
    void DeleteSelected();
    // Ctrl+Z: takes back the last Wipe, Delete Selected or To My Keywords.
    void Undo();

    static const QStringList& Languages();
    static const QStringList& Countries();

    // The hint a list's rows show as their tooltip.
    static QString ListHint();

protected:
    bool OnInitDialog() override;
    // Enter runs Analyze only from the seed box; on a list row it opens the row's keyword.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DoDataExchange();
    // Reads the results file in the background; the table comes in by OnResultsLoaded.
    void StartResultsLoad();
    // The "History" tab and the recording of every run.
    void StartHistory();
    void OnResultsLoaded();
    // Command id would act on the results table while it is still loading.
    bool CommandWaitsForResults(int id) const;
    // Disables the results list, its filter, Analyze and Sort while the table loads.
    void UpdateLoadingControls();
    bool RunCommand(int id);
    void CreateProgressDisplay();
    // Shows the run's progress while it goes on; hides it otherwise.
    void UpdateProgress();
    // Enter on a list: the first entry of "Open in Browser" for the row with the focus.
    void OpenRowOnEnter(CXTListCtrlEx* list);
    // "Wipe", "Copy" and "Export" are enabled exactly while the current list has rows.
    void UpdateListButtons();
    void OnAnalyze();
    // Before a run's first Wikipedia lookup, once a program run: while Wikipedia wants a contact
    // (WikipediaWantsContact), the Settings dialog asks for it, and then the run goes on. True when it asks.
    bool AskForContactFirst(const SHarvestOptions& options, std::function<void()> then);
    void OnStop();
    // Offers the unfinished run of the keyword box's seed (or of listSeeds, for a list), or else
    // another unfinished run, before a new run of what starting names (the quoted seed, or the
    // list); true when the unfinished one goes on.
    bool OfferUnfinishedRun(const QStringList& listSeeds, const QString& starting);
    void StartSeedList(const QStringList& seeds);
    // Saves both lists (the results unless resultsSaved); false when one could not be saved
    // (the sink was told why).
    bool SaveLists(CMessageSink* sink, bool resultsSaved = false);
    // At close: has a big results table written between the window's events; false while
    // that goes on.
    bool SaveResultsBeforeClose();
    // At close: when a save fails, asks whether to try again, save elsewhere, close and lose
    // the rows, or keep the window open; true when the window may go.
    bool SaveListsAtClose();
    void OnSort();
    void OnHarvestOptions();
    // A list's long work has run 300 ms (text says what it is) or has ended (empty text).
    void OnListBusy(const QString& text);
    void RunCommandsAfterWork();
    // The settings dialog, opened on page (an int of CSettingsDlg::EPage); it writes on OK.
    void OnSettings(int page);
    // The results list's columns: "#", Keyword, Google, Bing and the sources asked, Count and
    // Strength; the further sources' positions, "Sources", "Modifier", "Seed", "First Seen" and
    // "Last Seen" join them once the table has those columns.
    QString ResultsColumns() const;
    // The columns shown until the user chooses: "#", Keyword, the sources asked, Count, Strength.
    QStringList ResultsDefaultColumns() const;
    // Rows of the table were found by two seeds or more: the Seed column tells them apart.
    bool TableHoldsSeveralSeeds() const;
    void ShowSeedColumnForSeveralSeeds();
    // Builds the results list's columns again when the table or the sources asked changed them.
    void UpdateResultsColumns();
    static QStringList AskedSourceColumns(const SHarvestOptions& options);
    int CurrentListRows() const;
    // "<n> Keywords", or "<n> of <m> Keywords" while a filter leaves rows out.
    void UpdateCounter();
    // What the Groups tab groups by: the language and seed of the boxes.
    SGroupingOptions GroupingOptions() const;
    void ShowFilterBoxOfTab(int tab);
    // Writes the results file when a run ends and every kAutosaveMs while it goes on.
    void SaveResultsOfRun(bool runEnded);
    // Takes the results file's bytes and has them written beside the window; with
    // keepRunState the run going on is kept for a resume once they are written.
    void SaveResultsBeside(bool keepRunState = false);
    static void SetEnabledIfChanged(QWidget* control, bool enabled);

    // Controls of the template.
    CXTTabCtrlEx* m_tab = nullptr;
    CPersistentComboBox* m_keyword = nullptr;
    QComboBox* m_languageBox = nullptr;
    QComboBox* m_countryBox = nullptr;
    QLabel* m_counter = nullptr;
    QGroupBox* m_group = nullptr;
    QAbstractButton* m_analyze = nullptr;
    QAbstractButton* m_stop = nullptr;
    QAbstractButton* m_sort = nullptr;
    QAbstractButton* m_wipe = nullptr;
    QAbstractButton* m_copy = nullptr;
    QAbstractButton* m_export = nullptr;
    QAbstractButton* m_config = nullptr;
    QAbstractButton* m_more = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;

    // The two lists; they go into the tabs in OnInitDialog.
    CXTKwListCtrl* m_resultsList = nullptr;
    CInputKeywordList* m_myKeywordsList = nullptr;
    CKeywordGroupsView* m_groups = nullptr;
    CKeywordMapView* m_map = nullptr;
    CListFilterBox* m_resultsFilter = nullptr;
    CListFilterBox* m_myKeywordsFilter = nullptr;
    QCheckBox* m_thisRun = nullptr;

    QTimer* m_timer = nullptr;
    CActivityLog* m_activityLog = nullptr;
    // Writes the results at a run's end and every kAutosaveMs on a thread of its own.
    CResultsSaver* m_resultsSaver = nullptr;

    CMainMenuBar* m_menuBar = nullptr;
    QString m_seed;
    QString m_language;
    QString m_countryText;
    int m_stopAtCount = 0;
    // The position columns of the sources the latest run asked, and the results list's columns.
    QStringList m_askedSources;
    bool m_contactAsked = false;   // once a program run: Cancel means "not now"
    bool m_askedModifiers = false;
    QString m_resultsSpec;
    QStringList m_resultsDefaults;
    bool m_listsSavedAtClose = false;
    std::function<bool()> m_closeQuestion;
    bool m_closeQuestionPassed = false;
    // The close's save of a big results table, and the table's change count it saved.
    enum class ECloseSave { kNone, kGoing, kWritten, kFailed };
    ECloseSave m_closeSave = ECloseSave::kNone;
    std::uint64_t m_closeSaveGeneration = 0;
    // The clock's time of the next save during a run; 0 while none is going on.
    qint64 m_autosaveDueMs = 0;
    // How often each list-file message was shown: a crafted file could repeat one per row.
    QHash<QString, int> m_messagesShown;
    // List commands given while the list sorted or filtered, to run when it is ready.
    QList<int> m_commandsAfterWork;
    QString m_statusBeforeBusy;
    QPointer<CSeedListDlg> m_seedListDlg;
    QPointer<CSeedSummaryDlg> m_seedSummaryDlg;
    // Set once a list has run or the table holds rows of several seeds: the Seed column tells them apart.
    bool m_showSeedColumn = false;

    CGenericTableData m_results;
    CHarvestEngine m_engine;
    CHistoryView* m_historyView = nullptr;
    // Records every run in the data folder's history, on a thread of its own.
    std::unique_ptr<CHistoryRecorder> m_history;
    std::unique_ptr<CMainCommands> m_commands;
    // Set from start-up until the results table has been taken over; last, so it goes first.
    std::unique_ptr<CBackgroundTableLoad> m_resultsLoad;
};
