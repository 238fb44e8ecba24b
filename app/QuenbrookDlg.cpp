#include "app/QuenbrookDlg.h"

#include "app/ActivityLog.h"
#include "app/BackgroundTableLoad.h"
#include "app/CommandIds.h"
#include "app/DemoService.h"
#include "app/ExportRun.h"
#include "app/HarvestOptionsDlg.h"
#include "app/MainCommands.h"
#include "app/MainMenus.h"
#include "app/MainTemplate.h"
#include "app/ResultsSaver.h"
#include "app/SeedListDlg.h"
#include "app/SeedSummaryDlg.h"
#include "app/SettingsDlg.h"
#include "engine/AnswerFormats.h"
#include "app/UserPrompts.h"
#include "app/WindowPlacement.h"
#include "controls/BackgroundExport.h"
#include "controls/GroupingSnapshot.h"
#include "controls/HistoryView.h"
#include "controls/InputKeywordList.h"
#include "controls/KeywordGroupsView.h"
#include "controls/KeywordMapView.h"
#include "controls/ListFilterBox.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/KeywordFilter.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestOptions.h"
#include "engine/Markets.h"
#include "engine/ModifierSets.h"
#include "engine/RunProgress.h"
#include "engine/RunState.h"
#include "history/HistoryRecorder.h"
#include "http/Clock.h"
#include "http/LookupScheduler.h"
#include "insight/RunChanges.h"
#include "text/CountText.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {
const QString kResultsSection = QString::fromLatin1(Settings::kResultsListSection);
const QString kMyKeywordsSection = QString::fromLatin1(Settings::kMyKeywordsListSection);

// Number columns are fixed and start narrow: the header look widens each to its caption.
constexpr char kNumberWidth[] = ":w20f";
// Columns a run makes only with some options; each joins the list once the table has it.
struct STextColumn {
    const char* name;
    const char* size;
};
constexpr STextColumn kTextColumns[] = {{ResultColumns::kModifier, ":w80"},
                                        {ResultColumns::kSeed, ":w160"},
                                        {ResultColumns::kFirstSeen, ":w120"},
                                        {ResultColumns::kLastSeen, ":w120"}};
const QString kLoadingText = QStringLiteral("Loading...");
}

CQuenbrookDlg::CQuenbrookDlg(QWidget* parent)
    : CAppDialog(MainDialogTemplate(), parent), m_engine(Scheduler(), m_results, this)
{
    DoDataExchange();
    CreateProgressDisplay();
    m_commands = std::make_unique<CMainCommands>(*this);
    SetStatusFont(QStringLiteral("Arial"), 14, 700);

    m_resultsList = new CXTKwListCtrl(this);
    m_myKeywordsList = new CInputKeywordList(this);
    m_resultsList->hide();
    m_myKeywordsList->hide();
    m_resultsList->SetSectionName(kResultsSection);
    m_myKeywordsList->SetSectionName(kMyKeywordsSection);
    // The first start stores the lists' own colours, so the colours dialog finds them.
    if (ReadSetting(Settings::kRunCount) < 2) {
        m_resultsList->SaveColors();
        m_myKeywordsList->SaveColors();
    }

    m_stopAtCount = ReadSetting(Settings::kStopLookupsAtCount);

    m_engine.SetStopAtCount(m_stopAtCount);
    // Each lookup tells its service the run's language and the agent that service expects.
    Scheduler().SetRequestHeaders([this](const QString& tag) { return m_engine.RequestHeaders(tag); });
    Scheduler().SetHostRecordKey(&CHarvestEngine::HostRecordKey);

    // Deferred Google lookups wait one second after the host's last answer, whatever was stored.
    CHarvestEngine::WriteGooglePacingEntries();

    m_activityLog = new CActivityLog(this);
    m_resultsSaver = new CResultsSaver(this);
    connect(m_resultsSaver, &CResultsSaver::Failed, this, &CQuenbrookDlg::ShowMessage);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &CQuenbrookDlg::OnTimer);
}

CQuenbrookDlg::~CQuenbrookDlg()
{
    // A window closed by the user saved (or gave up) in CanCloseNow already.
    if (!m_listsSavedAtClose)
        SaveLists(this);
}

bool CQuenbrookDlg::SaveLists(CMessageSink* sink, bool resultsSaved)
{
    // A window that never loaded the lists must not overwrite their files.
    if (!IsInitialized())
        return true;
    // A save of a run's end still being written goes first: these bytes are newer.
    m_resultsSaver->Finish();
    // Each save says why it failed (a data folder that cannot be made included). A table still
    // loading never reached the window: saving the empty one would wipe the file.
    const bool results = resultsSaved || IsLoadingResults() || SaveTable(m_results, kResultsFileName, sink);
    const bool myKeywords = SaveKeywordList(kMyKeywordsFileName, m_myKeywordsList->Keywords(), sink);
    return results && myKeywords;
}

bool CQuenbrookDlg::SaveResultsBeforeClose()
{
    if (IsLoadingResults() || m_results.GetRowCount() < kCloseSaveBesideRows)
        return true;
    if (m_closeSave == ECloseSave::kGoing)
        return false;
    // Saved, unless the user changed the table while the window waited for the write.
    if (m_closeSave == ECloseSave::kFailed
        || (m_closeSave == ECloseSave::kWritten && m_closeSaveGeneration == m_results.ChangeGeneration()))
        return true;
    // Without a data folder the save below says why.
    const QString path = TableSavePath(m_results, kResultsFileName, nullptr);
    if (path.isEmpty())
        return true;
    m_closeSave = ECloseSave::kGoing;
    m_closeSaveGeneration = m_results.ChangeGeneration();
    m_resultsSaver->SaveTable(path, m_results, [this](bool ok, const QString&) {
        // A failure is saved again below, where the user hears why and chooses what to do.
        m_closeSave = ok ? ECloseSave::kWritten : ECloseSave::kFailed;
    });
    return false;
}

bool CQuenbrookDlg::SaveListsAtClose()
{
    if (m_listsSavedAtClose || !IsInitialized())
        return true;
    // A million rows take most of a second to turn into bytes: they are made between the
    // window's events and written on the saver's thread, and the close is asked again until
    // they are on the disk.
    if (!SaveResultsBeforeClose()) {
        PostCloseRequest();
        return false;
    }
    const bool resultsSaved =
        m_closeSave == ECloseSave::kWritten && m_closeSaveGeneration == m_results.ChangeGeneration();
    CUserPrompts& prompts = m_commands->Prompts();
    for (;;) {
        CCollectingSink sink;
        if (SaveLists(&sink, resultsSaved)) {
            m_listsSavedAtClose = true;
            return true;
        }
        // A full disk or a lost folder: the rows are only in this window, so it stays open until the user decides.
        const QString question = sink.messages.join(QLatin1Char('\n'))
            + QStringLiteral("\n\nThe window stays open. Free some space and try again, save the lists elsewhere, "
                             "or close and lose the unsaved rows.");
        const int choice = prompts.AskChoice(this, question,
                                             {QStringLiteral("Try Again"), QStringLiteral("Save Elsewhere..."),
                                              QStringLiteral("Close and Lose Them"), QStringLiteral("Cancel")});
        if (choice == 0)
            continue;
        if (choice == 2) {
            m_listsSavedAtClose = true;
            return true;
        }
        if (choice != 1) {
            // The next close tries the big table beside the window again.
            m_closeSave = ECloseSave::kNone;
            return false;
        }
        const QString path = prompts.AskSaveFileName(
            this, {QStringLiteral("*.bin"), QStringLiteral("bin"), QStringLiteral("Lists (*.bin)|*.bin||"),
                   QStringLiteral("Save the Results Elsewhere")});
        if (path.isEmpty())
            continue;
        // My Keywords beside the results, under its own name.
        const QString myKeywords = QFileInfo(path).absolutePath() + QLatin1Char('/') + kMyKeywordsFileName;
        CCollectingSink elsewhere;
        const bool results = IsLoadingResults() || SaveTableFile(path, m_results, &elsewhere);
        if (results && SaveKeywordListFile(myKeywords, m_myKeywordsList->Keywords(), &elsewhere)) {
            m_listsSavedAtClose = true;
            return true;
        }
        for (const QString& message : std::as_const(elsewhere.messages))
            prompts.ShowStopMessage(this, message);
    }
}

void CQuenbrookDlg::ShowMessage(const QString& text)
{
    // One damaged place gives up to three messages; more of the same text would
    // only make the user click through a box per row of a damaged file.
    if (++m_messagesShown[text] > 3)
        return;
    QMessageBox::warning(isVisible() ? this : nullptr, windowTitle(), text);
}

void CQuenbrookDlg::DoDataExchange()
{
    m_tab = qobject_cast<CXTTabCtrlEx*>(GetDlgItem(kTab));
    m_keyword = qobject_cast<CPersistentComboBox*>(GetDlgItem(kKeyword));
    m_languageBox = qobject_cast<QComboBox*>(GetDlgItem(kLanguage));
    m_countryBox = qobject_cast<QComboBox*>(GetDlgItem(kCountry));
    m_counter = qobject_cast<QLabel*>(GetDlgItem(kCounter));
    m_group = qobject_cast<QGroupBox*>(GetDlgItem(kGroup));
    m_analyze = Button(kAnalyze);
    m_stop = Button(kStop);
    m_sort = Button(kSort);
    m_wipe = Button(kWipe);
    m_copy = Button(kCopy);
    m_export = Button(kExport);
    m_config = Button(kConfig);
    m_more = Button(kMore);
}

void CQuenbrookDlg::CreateProgressDisplay()
{
    // Beside the counter and in the free row above the tabs; shown only while a run goes on.
    const QSize base = DialogBaseUnits(font());
    m_progressBar = new QProgressBar(this);
    SetControlId(m_progressBar, kProgress);
    m_progressBar->setGeometry(MapDialogRect(QRect(163, 78, 118, 13), base));
    m_progressBar->setTextVisible(true);
    m_progressBar->hide();
    m_progressText = new QLabel(this);
    SetControlId(m_progressText, kProgressText);
    m_progressText->setGeometry(MapDialogRect(QRect(7, 96, 274, 12), base));
    m_progressText->setTextFormat(Qt::PlainText);
    m_progressText->hide();
}

void CQuenbrookDlg::UpdateProgress()
{
    if (!m_engine.IsRunGoingOn()) {
        m_progressBar->hide();
        m_progressText->hide();
        return;
    }
    const SRunProgress progress = m_engine.RunProgress();
    m_progressBar->setRange(0, qMax(1, progress.Planned()));
    m_progressBar->setValue(qMin(progress.Done(), m_progressBar->maximum()));
    const QString text = RunProgressText(progress);
    // However a list started (its dialog, a resume), its rows say which seed found them.
    if (progress.list.IsList() && !m_showSeedColumn) {
        m_showSeedColumn = true;
        UpdateResultsColumns();
    }
    m_progressText->setText(m_progressText->fontMetrics().elidedText(text, Qt::ElideRight, m_progressText->width()));
    m_progressText->setToolTip(text);
    m_progressBar->show();
    m_progressText->show();
}

QAbstractButton* CQuenbrookDlg::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(id));
}

void CQuenbrookDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_seed = m_keyword->currentText();
        m_language = m_languageBox->currentText();
        m_countryText = m_countryBox->currentText();
        // A run goes on with the texts as last transferred.
        m_engine.SetSeedText(m_seed);
        m_engine.SetLanguageText(m_language);
        m_engine.SetCountryText(m_countryText);
    } else {
        m_keyword->setEditText(m_seed);
        m_languageBox->setCurrentIndex(qMax(0, m_languageBox->findText(m_language)));
        m_countryBox->setCurrentIndex(qMax(0, m_countryBox->findText(m_countryText)));
    }
}

const QStringList& CQuenbrookDlg::Languages()
{
    return MarketLanguages();
}

const QStringList& CQuenbrookDlg::Countries()
{
    return MarketCountries();
}

bool CQuenbrookDlg::OnInitDialog()
{
    const bool result = CAppDialog::OnInitDialog();
    m_menuBar = new CMainMenuBar(*this, this);
    SetMenuBar(m_menuBar);
    // The first start opens big enough for six sources' columns and readable keywords; later
    // starts take the place the window was left at.
    if (!SWindowPlacement::FromBytes(ReadSetting(Settings::kWindowPlacement)))
        resize(kFirstStartSize);

    // The white banner strip along the top.
    if (QWidget* banner = GetDlgItem(kBanner)) {
        banner->setAutoFillBackground(true);
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, Qt::white);
        banner->setPalette(palette);
    }

    StartResultsLoad();
    m_counter->setFont(StatusFont());
    if (!GetDataFolder().isEmpty())
        LoadKeywordList(kMyKeywordsFileName, m_myKeywordsList->Keywords());

    m_languageBox->clear();
    m_languageBox->addItems(Languages());
    m_countryBox->addItems(Countries());
    // A researcher works in one market for weeks: the boxes start where they were left.
    m_languageBox->setCurrentIndex(qMax(0, m_languageBox->findText(ReadSetting(Settings::kLanguage))));
    m_countryBox->setCurrentIndex(qMax(0, m_countryBox->findText(ReadSetting(Settings::kCountry))));
    connect(m_languageBox, &QComboBox::currentTextChanged, this,
            [](const QString& text) { WriteSetting(Settings::kLanguage, text); });
    connect(m_countryBox, &QComboBox::currentTextChanged, this,
            [](const QString& text) { WriteSetting(Settings::kCountry, text); });

    m_keyword->InitHistory(QLatin1String(Settings::kKeywordHistorySection), kHistoryLimit, true);

    m_resultsList->setParent(m_tab);
    SetControlId(m_resultsList, kResultsList);
    m_resultsList->setFrameShape(QFrame::StyledPanel);
    const SHarvestOptions runOptions = SHarvestOptions::FromSettings();
    m_askedSources = AskedSourceColumns(runOptions);
    m_askedModifiers = runOptions.ExpandsAny();
    m_resultsList->SetDefaultColumns(ResultsDefaultColumns());
    m_resultsSpec = ResultsColumns();
    m_resultsDefaults = ResultsDefaultColumns();
    m_resultsList->AttachTable(&m_results, m_resultsSpec);
    m_myKeywordsList->CreateList(m_tab);
    m_resultsList->GetHeaderCtrl()->SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    m_myKeywordsList->GetHeaderCtrl()->SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    // Keyword takes what the other columns leave, and never so little that its keywords are cut.
    m_resultsList->SetKeywordFill(true);
    // The lists' context menus send their commands to this window.
    for (CXTListCtrlEx* list :
         {static_cast<CXTListCtrlEx*>(m_resultsList), static_cast<CXTListCtrlEx*>(m_myKeywordsList)})
    {
        connect(list, &CXTListCtrlEx::CommandRequested, this, [this](int command) { OnCommand(command); });
        connect(list, &CXTListCtrlEx::BusyChanged, this, &CQuenbrookDlg::OnListBusy);
        connect(list, &CXTListCtrlEx::WorkFinished, this, &CQuenbrookDlg::RunCommandsAfterWork);
        connect(list, &CXTListCtrlEx::WorkFinished, this, &CQuenbrookDlg::UpdateCounter);
        // A tooltip: the status line keeps the last run's summary.
        list->SetRowsHint(ListHint());
    }
    m_commands->AttachMenus();

    m_tab->InitTabImages();
    m_tab->AddTab(QStringLiteral("Analyzer"), m_resultsList, 0, -1);
    m_tab->AddTab(QStringLiteral("My Keywords"), m_myKeywordsList, 1, -1);
    m_groups = CKeywordGroupsView::AddToTabs(m_tab, m_resultsList, &m_results, [this] { return GroupingOptions(); });
    connect(m_groups, &CKeywordGroupsView::GroupChosen, this, &CQuenbrookDlg::UpdateCounter);
    m_map = CKeywordMapView::AddToTabs(m_tab, m_resultsList, &m_results, [this] { return GroupingOptions(); });
    connect(m_map, &CKeywordMapView::BranchChosen, this, &CQuenbrookDlg::UpdateCounter);
    m_map->Snapshot()->ShareWith(m_groups->Snapshot());
    StartHistory();
    m_tab->setCurrentIndex(0);
    connect(m_tab, &QTabWidget::currentChanged, this, [this] { UpdateListButtons(); });

    // One filter box per tab in the tab row, over its list; each keeps its text while the other tab shows.
    auto* filters = new QWidget(m_tab);
    auto* filtersLayout = new QHBoxLayout(filters);
    filtersLayout->setContentsMargins(0, 0, 0, 2);
    m_resultsFilter = new CListFilterBox(m_resultsList, filters);
    m_myKeywordsFilter = new CListFilterBox(m_myKeywordsList, filters);
    for (CListFilterBox* box : {m_resultsFilter, m_myKeywordsFilter}) {
        box->setMinimumWidth(160);
        filtersLayout->addWidget(box);
        connect(box, &CListFilterBox::FilterApplied, this, &CQuenbrookDlg::UpdateCounter);
    }
    // Beside the results filter: only the rows the latest run found.
    m_thisRun = new QCheckBox(QStringLiteral("This run"), filters);
    m_thisRun->setToolTip(QStringLiteral("Show only the keywords the latest run found"));
    filtersLayout->insertWidget(0, m_thisRun);
    connect(m_thisRun, &QCheckBox::toggled, this, [this](bool on) {
        m_resultsFilter->SetLatestRunOnly(on);
        UpdateCounter();
    });
    m_tab->setCornerWidget(filters, Qt::TopRightCorner);
    ShowFilterBoxOfTab(0);
    connect(m_tab, &QTabWidget::currentChanged, this, [this](int tab) {
        ShowFilterBoxOfTab(tab);
        UpdateCounter();
    });

    new QShortcut(QKeySequence::Undo, this, this, &CQuenbrookDlg::Undo);
    // On the lists themselves: Ctrl+C in the filter box copies its text as usual.
    for (QWidget* list : {static_cast<QWidget*>(m_resultsList), static_cast<QWidget*>(m_myKeywordsList)}) {
        new QShortcut(QKeySequence::Copy, list, this, &CQuenbrookDlg::CopyRows, Qt::WidgetShortcut);
        new QShortcut(QKeySequence::Delete, list, this, &CQuenbrookDlg::DeleteSelected, Qt::WidgetShortcut);
    }

    // Beside "About..." in the window's right-click menu.
    auto* options = new QAction(QStringLiteral("Harvest &Options..."), this);
    connect(options, &QAction::triggered, this, [this] { PostCommand(kHarvestOptions); });
    addAction(options);
    auto* settings = new QAction(QStringLiteral("&Settings..."), this);
    connect(settings, &QAction::triggered, this, [this] { PostCommand(kSettings); });
    addAction(settings);
    // Keys for what is done most; Escape stops a run as it always has.
    const std::pair<QKeySequence, int> keys[] = {{QKeySequence(Qt::Key_F5), kAnalyze},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_E), kExport}};
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        // A named copy: clang before 16 cannot capture a structured binding.
        connect(shortcut, &QShortcut::activated, this, [this, id = command] { PostCommand(id); });
    }
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &CQuenbrookDlg::FocusFilterBox);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &CQuenbrookDlg::OpenManual);
    auto* activity = new QAction(QStringLiteral("Activity &Log"), this);
    connect(activity, &QAction::triggered, this, &CQuenbrookDlg::ShowActivityLog);
    addAction(activity);

    SkinButtons({m_analyze, m_wipe, m_stop, m_config, m_copy, m_export, m_sort, m_more},
                {kAnalyzeIcon, kWipeIcon, kStopIcon, kConfigIcon, kCopyIcon, kExportIcon, kSortIcon, kMoreIcon}, 16,
                16);

    m_stop->setEnabled(false);
    UpdateLoadingControls();
    UpdateListButtons();
    m_timer->start();
    m_keyword->setFocus();
    return result;
}

void CQuenbrookDlg::StartHistory()
{
    const QString path = CHistoryDatabase::DefaultPath();
    m_historyView = CHistoryView::AddTo(*m_tab, path);
    connect(m_historyView, &CHistoryView::Problem, this, [this](const QString& text) { SetStatusText(text); });
    // The recorder calls from its own thread; what it says reaches the window in its turn.
    QPointer<CHistoryView> view = m_historyView;
    m_history = std::make_unique<CHistoryRecorder>(
        path,
        [this](const QString& text) {
            QMetaObject::invokeMethod(this, [this, text] { SetStatusText(text); }, Qt::QueuedConnection);
        },
        CountRunChanges,
        [view](CHistoryDatabase&, qint64) {
            QMetaObject::invokeMethod(view, &CHistoryView::Reload, Qt::QueuedConnection);
        },
        [view] { QMetaObject::invokeMethod(view, &CHistoryView::Reload, Qt::QueuedConnection); });
    m_engine.SetRecorder(m_history.get());
}

SGroupingOptions CQuenbrookDlg::GroupingOptions() const
{
    // The seed and language the boxes show now; the modifier sets of that language.
    const QString language = m_languageBox->currentText();
    QStringList modifiers;
    for (const EModifierSet set : kModifierSets)
        modifiers += Modifiers(set, language.section(QLatin1Char(':'), 0, 0));
    return GroupingOptionsFor(language, m_keyword->currentText(), modifiers);
}

void CQuenbrookDlg::StartResultsLoad()
{
    const QString folder = GetDataFolder();
    const QString path = folder.isEmpty() ? QString() : folder + kResultsFileName;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // A big file takes seconds to read: the window shows and answers meanwhile.
    m_resultsLoad = std::make_unique<CBackgroundTableLoad>();
    // Queued: the slot ends the loader, which must not happen inside its own signal.
    connect(m_resultsLoad.get(), &CBackgroundTableLoad::Finished, this, &CQuenbrookDlg::OnResultsLoaded,
            Qt::QueuedConnection);
    m_resultsLoad->Start(path);
    SetStatusText(kLoadingText);
}

void CQuenbrookDlg::OnResultsLoaded()
{
    const QStringList messages = std::exchange(m_resultsLoad, nullptr)->TakeInto(m_results);
    SetStatusText(QString());
    UpdateLoadingControls();
    ShowSeedColumnForSeveralSeeds();
    RefreshItemCount();
    UpdateCounter();
    // What was wrong with the file, once its rows are on show.
    for (const QString& text : messages)
        ShowMessage(text);
}

bool CQuenbrookDlg::CommandWaitsForResults(int id) const
{
    return IsLoadingResults() && CMainCommands::NeedsResultsTable(id, m_tab && m_tab->currentIndex() == 1);
}

void CQuenbrookDlg::UpdateLoadingControls()
{
    const bool loading = IsLoadingResults();
    SetEnabledIfChanged(m_resultsList, !loading);
    SetEnabledIfChanged(m_resultsFilter, !loading);
    SetEnabledIfChanged(m_analyze, !loading && !m_engine.IsBusy());
    if (loading)
        SetEnabledIfChanged(m_sort, false);
}

void CQuenbrookDlg::SetupLayout()
{
    using A = CAnchorLayout;
    SetResize(kBanner, A::TopLeft, A::TopRight);
    SetResize(kLogo, A::TopLeft, A::TopLeft);
    SetResize(kTab, A::TopLeft, A::BottomRight);
    for (int id :
         {kAnalyze, kCopy, kExport, kWipe, kMore, kLanguageLabel, kLanguage, kCountryLabel, kCountry, kStop, kConfig})
        SetResize(id, A::TopRight, A::TopRight);
    SetResize(kKeyword, A::TopLeft, A::TopRight);
    for (int id : {kAppAbout, kAppTray, kAppExit})
        SetResize(id, A::BottomRight, A::BottomRight);
    SetResize(kGroup, A::TopRight, A::BottomRight);
    // The progress display stretches with the keyword box.
    SetResize(kProgress, A::TopLeft, A::TopRight);
    SetResize(kProgressText, A::TopLeft, A::TopRight);
}

CXTListCtrlEx* CQuenbrookDlg::CurrentList() const
{
    if (m_tab && m_tab->currentIndex() == 1)
        return m_myKeywordsList;
    return m_resultsList;
}

// All rows of the list on show, filtered or not: Wipe and the run's end go by them.
int CQuenbrookDlg::CurrentListRows() const
{
    return CurrentList()->GetTotalCount();
}

void CQuenbrookDlg::UpdateCounter()
{
    const CXTListCtrlEx* list = CurrentList();
    const int total = list->GetTotalCount();
    m_counter->setText(list->Filter().IsActive()
                           ? QStringLiteral("%1 of %2 Keywords").arg(list->GetItemCount()).arg(total)
                           : QStringLiteral("%1 Keywords").arg(total));
}

void CQuenbrookDlg::ShowFilterBoxOfTab(int tab)
{
    // The History tab filters its runs by seed itself.
    m_resultsFilter->setVisible(tab == 0);
    m_thisRun->setVisible(tab == 0);
    m_myKeywordsFilter->setVisible(tab == 1);
}

QStringList& CQuenbrookDlg::MyKeywords()
{
    return m_myKeywordsList->Keywords();
}

void CQuenbrookDlg::SetEnabledIfChanged(QWidget* control, bool enabled)
{
    if (control && control->isEnabled() != enabled)
        control->setEnabled(enabled);
}

void CQuenbrookDlg::OnTimer()
{
    const bool busy = m_engine.IsBusy();
    const int rows = CurrentListRows();
    SetEnabledIfChanged(m_stop, busy);
    SetEnabledIfChanged(m_analyze, !busy && !CommandWaitsForResults(kAnalyze));
    UpdateListButtons();
    const CHarvestEngine::STickResult tick = m_engine.OnTimerTick(
        rows, [this](QStringList& pending, const QString& type) { return ScheduleNextLookup(pending, type); });
    SetEnabledIfChanged(m_sort, m_engine.CanSort() && !CommandWaitsForResults(kSort));
    if (tick.postSort)
        PostCommand(kSort);
    if (tick.postStop)
        PostCommand(kStop);
    if (tick.runEnded) {
        // The summary stays until the next run starts; a list's sums up the whole list.
        const SSeedListProgress list = m_engine.SeedListProgress();
        SetStatusText(list.IsList() ? SeedListStatusText(m_engine.SeedSummaries(), list.seedCount, m_engine.IsStopped())
                                    : RunSummaryText(m_engine.RunProgress()));
        ShowSeedColumnForSeveralSeeds();
        if (m_engine.SeedListProgress().IsList() && !m_engine.SeedSummaries().empty()) {
            if (m_seedSummaryDlg)
                m_seedSummaryDlg->close();
            m_seedSummaryDlg = new CSeedSummaryDlg(m_engine.SeedSummaries(), this);
            m_seedSummaryDlg->setAttribute(Qt::WA_DeleteOnClose);
            m_seedSummaryDlg->show();
        }
    }
    SaveResultsOfRun(tick.runEnded);
    UpdateProgress();
    UpdateCounter();
    if (IsLoadingResults())
        SetStatusText(kLoadingText);
}

void CQuenbrookDlg::SaveResultsOfRun(bool runEnded)
{
    // A table still loading never reached the window: saving the empty one would wipe the file.
    if (IsLoadingResults())
        return;
    const qint64 now = CClock::Instance().NowMs();
    if (runEnded) {
        m_autosaveDueMs = 0;
        SaveResultsBeside();
        return;
    }
    if (!m_engine.IsRunGoingOn()) {
        m_autosaveDueMs = 0;
        return;
    }
    if (m_autosaveDueMs == 0) {
        m_autosaveDueMs = now + kAutosaveMs;
    } else if (now >= m_autosaveDueMs) {
        m_autosaveDueMs = now + kAutosaveMs;
        SaveResultsBeside(true);
    }
}

void CQuenbrookDlg::SaveResultsBeside(bool keepRunState)
{
    const QString path = TableSavePath(m_results, kResultsFileName, this);
    if (path.isEmpty())
        return;
    if (!keepRunState) {
        m_resultsSaver->SaveTable(path, m_results);
        return;
    }
    // Once these rows are on the disk, a run whose program is killed resumes from where they
    // were taken instead of from its start.
    const SRunState state = m_engine.CurrentRunState();
    m_resultsSaver->SaveTable(path, m_results, [this, state](bool ok, const QString& message) {
        if (!ok)
            ShowMessage(message);
        else if (m_engine.IsRunGoingOn() && state.SameEntry(m_engine.CurrentRunState()))
            SaveRunState(state);
    });
}

void CQuenbrookDlg::UpdateListButtons()
{
    // Copy and Export have nothing to work on in an empty list.
    const bool rows = m_tab && CurrentListRows() > 0;
    SetEnabledIfChanged(m_wipe, rows && !CommandWaitsForResults(kWipe));
    SetEnabledIfChanged(m_copy, rows && !CommandWaitsForResults(kCopy));
    SetEnabledIfChanged(m_export, rows && !CommandWaitsForResults(kExport));
}

bool CQuenbrookDlg::OnCommand(int id)
{
    const bool handled = RunCommand(id);
    UpdateListButtons();
    return handled;
}

bool CQuenbrookDlg::RunCommand(int id)
{
    // Keys and menus reach here too, not only the disabled buttons.
    if (CommandWaitsForResults(id))
        return true;
    // A list command given while its list sorts or filters would act on the rows as they
    // were: it runs once the list is ready. Sorts replace each other; runs only add rows.
    if (id != kAnalyze && id != kSort && id != kAnalyzeKeyword && CurrentList()->IsWorking()
        && CMainCommands::NeedsResultsTable(id, false)) {
        if (!m_commandsAfterWork.contains(id))
            m_commandsAfterWork.append(id);
        SetStatusText(QStringLiteral("Busy: the command runs when the list is ready"));
        return true;
    }
    switch (id) {
    case kAnalyze: OnAnalyze(); return true;
    case kAnalyzeList: OnAnalyzeList(); return true;
    case kStop: OnStop(); return true;
    case kSort: OnSort(); return true;
    case kHarvestOptions: OnHarvestOptions(); return true;
    // "Config" has always set colours and fonts: it opens the settings there.
    case kConfig: OnSettings(CSettingsDlg::kAppearancePage); return true;
    case kSettings: OnSettings(CSettingsDlg::kHarvestPage); return true;
    case kChooseColumns: ChooseColumns(); return true;
    case kShowPositions: m_resultsList->SetShowPositions(!m_resultsList->ShowsPositions()); return true;
    case kActivityLog: ShowActivityLog(); return true;
    case kResumeRun: ResumeUnfinishedRun(); return true;
    case kOpenManual: OpenManual(); return true;
    default: return m_commands->OnCommand(id) || CAppDialog::OnCommand(id);
    }
}

bool CQuenbrookDlg::AskForContactFirst(const SHarvestOptions& options, std::function<void()> then)
{
    if (m_contactAsked || !options.Asks(EHarvestService::kWikipedia) || !WikipediaWantsContact())
        return false;
    m_contactAsked = true;
    auto* dialog = new CSettingsDlg(m_languageBox->currentText(), *CurrentList(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->AskForContact();
    // OK or Cancel, the run goes on: the dialog asks, it does not stand in the way.
    connect(dialog, &QDialog::finished, this, [then = std::move(then)] { then(); });
    dialog->open();
    return true;
}

QString CQuenbrookDlg::ListHint()
{
    return QStringLiteral("Please right click within the list for more options");
}

void CQuenbrookDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focus = focusWidget();
    // The dialog would press its default button, Analyze, for Enter anywhere: a second look
    // at a row, the language box or a filter must not start a run of the seed box again.
    if (enter && focus && focus != m_analyze && focus != m_keyword && !m_keyword->isAncestorOf(focus)) {
        if (focus == m_resultsList || focus == m_myKeywordsList)
            OpenRowOnEnter(static_cast<CXTListCtrlEx*>(focus));
        event->accept();
        return;
    }
    CAppDialog::keyPressEvent(event);
}

void CQuenbrookDlg::OpenRowOnEnter(CXTListCtrlEx* list)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return;
    // The row with the focus is the one meant, even when the selection has gone elsewhere.
    if (!list->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        list->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    OnCommand(kOpenGoogle);
}

void CQuenbrookDlg::OnAnalyze()
{
    UpdateData(true);
    m_tab->setCurrentIndex(0);
    if (!m_engine.IsBusy() && AskForContactFirst(SHarvestOptions::FromSettings(), [this] { OnAnalyze(); }))
        return;
    if (!m_keyword->CheckAndRemember(m_seed))
        return;
    if (!m_engine.IsBusy() && OfferUnfinishedRun({}, QLatin1Char('"') + m_seed + QLatin1Char('"')))
        return;
    m_engine.SetSeedText(m_seed);
    m_engine.SetLanguageText(m_language);
    m_engine.SetCountryText(m_countryText);
    const SHarvestOptions options = SHarvestOptions::FromSettings();
    m_engine.SetOptions(options);
    // Sources asked for the first time show their columns.
    m_askedSources = AskedSourceColumns(options);
    m_askedModifiers = options.ExpandsAny();
    UpdateResultsColumns();
    m_engine.StartAnalysis();
    UpdateProgress();
}

namespace {
QString LookupsText(int lookups)
{
    return CountText(lookups, QStringLiteral("lookup"));
}

// How the continue question names an unfinished run, and what is left of it.
struct SUnfinishedRunText {
    QString name;     // run for "red shoes", list run at "red shoes"
    QString detail;   // 105 lookups left; seed 3 of 40, 105 lookups left in it
};
SUnfinishedRunText DescribeUnfinishedRun(const SRunState& run)
{
    if (run.seedList.isEmpty())
        return {QStringLiteral("run for \"%1\"").arg(run.seed), LookupsText(run.LookupsLeft()) + QStringLiteral(" left")};
    return {QStringLiteral("list run at \"%1\"").arg(run.seed),
            QStringLiteral("%1, %2 left in it")
                .arg(SeedProgressText({run.seedIndex + 1, int(run.seedList.size())}), LookupsText(run.LookupsLeft()))};
}

// A line of the resume chooser: "Run for "red shoes" (en:English, US), 105 lookups left".
QString UnfinishedRunItem(const SRunState& run)
{
    const SUnfinishedRunText text = DescribeUnfinishedRun(run);
    QString name = text.name;
    name[0] = name[0].toUpper();
    return QStringLiteral("%1 (%2, %3), %4").arg(name, run.language, run.country, text.detail);
}
}

bool CQuenbrookDlg::OfferUnfinishedRun(const QStringList& listSeeds, const QString& starting)
{
    const SSavedRuns saved = LoadSavedRuns();
    CUserPrompts& prompts = m_commands->Prompts();
    if (!saved.keptAs.isEmpty())
        prompts.ShowStopMessage(this, saved.DamagedMessage() + QStringLiteral(" A new run starts."));
    const SRunState* same
        = listSeeds.isEmpty() ? saved.Find(m_seed, m_language, m_countryText) : saved.FindList(listSeeds);
    if (same) {
        if (same->WalkChanged()) {
            prompts.ShowStopMessage(this, QStringLiteral("The unfinished run for \"%1\" cannot go on: its letters or "
                                                         "modifier words have changed. A new run starts.")
                                              .arg(same->seed));
            RemoveRunState(*same);
            return false;
        }
        const SUnfinishedRunText text = DescribeUnfinishedRun(*same);
        const QString question = QStringLiteral("Continue the unfinished %1 (%2)?\n\nNo starts a new run and "
                                                "discards the unfinished one.")
                                     .arg(text.name, text.detail);
        if (prompts.AskYesNo(this, question) == QMessageBox::Yes) {
            m_engine.ResumeRun(*same);
            UpdateProgress();
            return true;
        }
        RemoveRunState(*same);
        return false;
    }
    // Another seed's run (or a list): it may go on now, be dropped, or wait for its own seed.
    if (saved.runs.empty())
        return false;
    const SRunState& other = saved.runs.back();
    if (other.WalkChanged())
        return false;
    const SUnfinishedRunText text = DescribeUnfinishedRun(other);
    const QString question = QStringLiteral("The %1 is unfinished (%2). Continue it instead of starting %3, discard "
                                            "it, or keep it for later?")
                                 .arg(text.name, text.detail, starting);
    const int choice = prompts.AskChoice(
        this, question, {QStringLiteral("Continue It"), QStringLiteral("Discard It"), QStringLiteral("Keep It for Later")});
    if (choice == 0) {
        m_engine.ResumeRun(other);
        UpdateProgress();
        return true;
    }
    if (choice == 1)
        RemoveRunState(other);
    return false;
}

void CQuenbrookDlg::OnAnalyzeList()
{
    if (m_engine.IsBusy() || CommandWaitsForResults(kAnalyze))
        return;
    if (m_seedListDlg) {
        m_seedListDlg->raise();
        return;
    }
    // The plan is made with what Analyze would use now: the boxes' language and the harvest options.
    UpdateData(true);
    m_engine.SetOptions(SHarvestOptions::FromSettings());
    m_seedListDlg = new CSeedListDlg([this](const QStringList& seeds) { return m_engine.PlanSeedList(seeds); }, this);
    m_seedListDlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_seedListDlg, &QDialog::accepted, this, [this] { StartSeedList(m_seedListDlg->Seeds()); });
    m_seedListDlg->open();
}

CSeedListDlg* CQuenbrookDlg::SeedListDialog() const
{
    return m_seedListDlg;
}

CSeedSummaryDlg* CQuenbrookDlg::SeedSummaryDialog() const
{
    return m_seedSummaryDlg;
}

void CQuenbrookDlg::StartSeedList(const QStringList& seeds)
{
    if (m_engine.IsBusy())
        return;
    UpdateData(true);
    m_tab->setCurrentIndex(0);
    if (AskForContactFirst(SHarvestOptions::FromSettings(), [this, seeds] { StartSeedList(seeds); }))
        return;
    if (OfferUnfinishedRun(seeds, QStringLiteral("the list of %1 seeds").arg(seeds.size())))
        return;
    m_engine.SetOptions(SHarvestOptions::FromSettings());
    m_engine.StartSeedList(seeds);
    UpdateProgress();
}

void CQuenbrookDlg::OnStop()
{
    m_engine.StopLookups();
}

void CQuenbrookDlg::OnSort()
{
    // The ratings and their order are worked out on a copy; the list stores the ratings and
    // moves the rows between its events.
    // No heading shows the strength order (-1: no arrow).
    m_resultsList->SortInBackground(
        -1, true,
        {CHarvestEngine::StrengthColumns(), [](const ColumnCopies& columns) {
             CHarvestEngine::SStrengthSort sort = CHarvestEngine::StrengthSortOf(*columns[0], *columns[1], *columns[2]);
             return CXTListCtrlEx::SSortResult{std::move(sort.order), QString::fromLatin1(ResultColumns::kStrength),
                                               std::move(sort.strengths)};
         }});
}

void CQuenbrookDlg::CopyRows()
{
    OnCommand(kCopy);
}

void CQuenbrookDlg::SelectAll()
{
    OnCommand(kSelectAll);
}

void CQuenbrookDlg::DeleteSelected()
{
    OnCommand(kDeleteSelected);
}

void CQuenbrookDlg::Undo()
{
    OnCommand(kUndo);
}

void CQuenbrookDlg::FocusFilterBox()
{
    CListFilterBox* box = m_tab && m_tab->currentIndex() == 1 ? m_myKeywordsFilter : m_resultsFilter;
    if (box && box->isEnabled()) {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    }
}

void CQuenbrookDlg::OnListBusy(const QString& text)
{
    if (!text.isEmpty()) {
        m_statusBeforeBusy = StatusText();
        SetStatusText(text);
        return;
    }
    SetStatusText(m_statusBeforeBusy);
}

void CQuenbrookDlg::RunCommandsAfterWork()
{
    // Commands given meanwhile run now, in their order, once no list works any more.
    if (m_resultsList->IsWorking() || m_myKeywordsList->IsWorking())
        return;
    for (const int id : std::exchange(m_commandsAfterWork, {}))
        PostCommand(id);
}

void CQuenbrookDlg::OnHarvestOptions()
{
    auto* dialog = new CHarvestOptionsDlg(m_languageBox->currentText(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool CQuenbrookDlg::IsMenuCommandEnabled(int id) const
{
    const bool rows = CurrentListRows() > 0;
    switch (id) {
    case kAnalyze:
    case kAnalyzeList: return m_analyze->isEnabled();
    case kStop: return m_engine.IsBusy();
    case kResumeRun: return !m_engine.IsBusy() && LoadRunState().has_value();
    case kUndo: return m_commands->CanUndo();
    case kChooseColumns: return CanChooseColumns();
    case kShowPositions: return m_tab->currentIndex() == 0;
    case kCopy:
    case kSelectAll:
    case kDeleteSelected: return rows;
    default: return true;
    }
}

bool CQuenbrookDlg::IsMenuCommandChecked(int id) const
{
    return id == kShowPositions && m_resultsList->ShowsPositions();
}

bool CQuenbrookDlg::CanChooseColumns() const
{
    // The two lists; the other tabs have no columns.
    return m_tab && m_tab->currentIndex() <= 1;
}

void CQuenbrookDlg::ChooseColumns()
{
    if (!CanChooseColumns())
        return;
    CXTListCtrlEx* list = CurrentList();
    list->ColumnsMenu()->popup(list->mapToGlobal(QPoint(0, list->GetHeaderCtrl()->height())));
}

void CQuenbrookDlg::ResumeUnfinishedRun()
{
    if (m_engine.IsBusy())
        return;
    const SSavedRuns runs = LoadSavedRuns();
    CUserPrompts& prompts = m_commands->Prompts();
    if (!runs.keptAs.isEmpty())
        prompts.ShowStopMessage(this, runs.DamagedMessage());
    if (runs.runs.empty()) {
        SetStatusText(QStringLiteral("No unfinished run to resume"));
        return;
    }
    // With several kept, the user picks: the one saved last need not be the one wanted.
    const SRunState* saved = &runs.runs.back();
    if (runs.runs.size() > 1) {
        QStringList items;
        for (auto run = runs.runs.rbegin(); run != runs.runs.rend(); ++run)
            items.append(UnfinishedRunItem(*run));
        const int chosen = prompts.ChooseItem(this, QStringLiteral("Choose the unfinished run to resume:"), items);
        if (chosen < 0)
            return;
        saved = &runs.runs[runs.runs.size() - 1 - std::size_t(chosen)];
    }
    // The run goes on under its own seed, language and country, shown in the boxes.
    m_seed = saved->seed;
    m_language = saved->language;
    m_countryText = saved->country;
    UpdateData(false);
    m_engine.SetSeedText(m_seed);
    m_engine.SetLanguageText(m_language);
    m_engine.SetCountryText(m_countryText);
    m_tab->setCurrentIndex(0);
    m_engine.ResumeRun(*saved);
    UpdateProgress();
}

void CQuenbrookDlg::OnSettings(int page)
{
    auto* dialog = new CSettingsDlg(m_languageBox->currentText(), *CurrentList(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->ShowPage(CSettingsDlg::EPage(page));
    dialog->open();
}

QStringList CQuenbrookDlg::AskedSourceColumns(const SHarvestOptions& options)
{
    QStringList columns;
    for (int i = 0; i < kServiceCount; ++i)
        if (options.Asks(kAllServices[i]))
            columns.append(QLatin1String(ResultColumns::kPositionColumns[i]));
    return columns;
}

QStringList CQuenbrookDlg::ResultsDefaultColumns() const
{
    using namespace ResultColumns;
    QStringList columns = QStringList{QStringLiteral("#"), QLatin1String(ResultColumns::kKeyword)} + m_askedSources
        + QStringList{QLatin1String(kCount), QLatin1String(kStrength)};
    if (m_showSeedColumn)
        columns.append(QLatin1String(kSeed));
    // Modifiers asked show the column they fill, as the sources asked show theirs.
    if (m_askedModifiers)
        columns.append(QLatin1String(kModifier));
    return columns;
}

QString CQuenbrookDlg::ResultsColumns() const
{
    using namespace ResultColumns;
    QStringList spec{QStringLiteral("#:w50f"), QLatin1String(ResultColumns::kKeyword)};
    // Google and Bing always; a further source once asked or once the table has its column.
    for (int i = 0; i < kServiceCount; ++i) {
        const QString name = QLatin1String(kPositionColumns[i]);
        if (i < 2 || m_askedSources.contains(name) || m_results.FindHeading(name) >= 0)
            spec.append(name + QLatin1String(kNumberWidth));
    }
    spec.append(QLatin1String(kCount) + QLatin1String(kNumberWidth));
    if (m_results.FindHeading(QLatin1String(kSources)) >= 0)
        spec.append(QLatin1String(kSources) + QLatin1String(kNumberWidth));
    spec.append(QLatin1String(kStrength) + QLatin1String(kNumberWidth));
    for (const STextColumn& column : kTextColumns)
        if (m_results.FindHeading(QLatin1String(column.name)) >= 0)
            spec.append(QLatin1String(column.name) + QLatin1String(column.size));
    // A list's rows say which seed found them, even before the table has the column.
    if (m_showSeedColumn && m_results.FindHeading(QLatin1String(kSeed)) < 0)
        spec.append(QLatin1String(kSeed) + QLatin1String(":w160"));
    return spec.join(QLatin1Char(','));
}

bool CQuenbrookDlg::TableHoldsSeveralSeeds() const
{
    const int column = m_results.FindHeading(QLatin1String(ResultColumns::kSeed));
    if (column < 0)
        return false;
    QStringView first;
    for (int row = 0, rows = m_results.GetRowCount(); row < rows; ++row) {
        const QStringView seed = KeywordTextOf(m_results, row, column);
        if (seed.isEmpty())
            continue;
        if (first.isEmpty())
            first = seed;
        else if (seed != first)
            return true;
    }
    return false;
}

void CQuenbrookDlg::ShowSeedColumnForSeveralSeeds()
{
    if (!m_showSeedColumn && TableHoldsSeveralSeeds()) {
        m_showSeedColumn = true;
        UpdateResultsColumns();
    }
}

void CQuenbrookDlg::UpdateResultsColumns()
{
    const QStringList defaults = ResultsDefaultColumns();
    const QString spec = ResultsColumns();
    if (spec == m_resultsSpec && defaults == m_resultsDefaults)
        return;
    m_resultsSpec = spec;
    m_resultsDefaults = defaults;
    m_resultsList->SetDefaultColumns(defaults);
    m_resultsList->BuildColumns(&m_results, spec);
}

bool CQuenbrookDlg::OnLookupResult(const QString& part1, const QString& part2, const QString& content,
                                   const QString& detail, bool success)
{
    const bool result = m_engine.OnLookupResult(part1, part2, content, detail, success);
    UpdateProgress();
    return result;
}

bool CQuenbrookDlg::OnLookupReply(const QString& part1, const QString& part2, const QString& content,
                                  const QString& detail, bool success, const SLookupReply& reply)
{
    const bool result = m_engine.OnLookupReply(part1, part2, content, detail, success, reply);
    UpdateProgress();
    return result;
}

void CQuenbrookDlg::OnLookupStatus(const QString& part1, const QString& part2, const QString& text)
{
    m_engine.OnLookupStatus(part1, part2, text);
}

void CQuenbrookDlg::SetStatusText(const QString& text)
{
    CAppDialog::SetStatusText(text);
}

void CQuenbrookDlg::AddActivity(const QString& source, const QString& text)
{
    m_activityLog->Add(source, text);
}

void CQuenbrookDlg::OnSeedEnded(const SSeedSummary& summary)
{
    // The status line keeps the list's progress and what the engine says of a failing seed.
    AddActivity(QStringLiteral("Seed list"), SeedSummaryLine(summary));
}

QString CQuenbrookDlg::ManualPath()
{
    // Installed beside the program's data; run from the build tree, the source's own.
    const QString installed
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/doc/quenbrook/README.md"));
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    const QString source = QStringLiteral(QB_SOURCE_README);
    return QFileInfo::exists(source) ? source : QString();
}

void CQuenbrookDlg::OpenManual()
{
    const QString path = ManualPath();
    const CUserEnvironment user;
    if (path.isEmpty())
        SetStatusText(QStringLiteral("The manual (README.md) could not be found"));
    // Without a program for such files the user can still open it by hand: it says where.
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        SetStatusText(QStringLiteral("The manual could not be opened (no program opens it): %1")
                          .arg(QDir::toNativeSeparators(path)));
}

void CQuenbrookDlg::ShowActivityLog()
{
    if (!m_activityLog->isVisible())
        m_activityLog->move(frameGeometry().bottomLeft() - QPoint(0, m_activityLog->height()));
    m_activityLog->show();
    m_activityLog->raise();
}

void CQuenbrookDlg::RefreshItemCount()
{
    // The first row a modifier or a further source found brings its column into the list.
    UpdateResultsColumns();
    m_resultsList->RefreshItemCount();
    UpdateListButtons();
    UpdateCounter();
}

void CQuenbrookDlg::RowsStamped(const std::vector<int>& rows)
{
    m_resultsList->FollowStampedRows(rows);
}

// The engine has sorted the table by strength: the list shows that order.
void CQuenbrookDlg::OnResultsSorted()
{
    m_resultsList->ShowSortedBy(-1, true);
    m_resultsList->RefreshItemCount();
}

void CQuenbrookDlg::RefreshMyKeywords()
{
    m_myKeywordsList->RefreshItemCount();
    UpdateListButtons();
    UpdateCounter();
}

void CQuenbrookDlg::EnableStop(bool enable)
{
    SetEnabledIfChanged(m_stop, enable);
}

bool CQuenbrookDlg::CanCloseNow()
{
    // Every cancel request ends a run; the window itself goes only once the lookups in progress
    // have answered, and only when an exit was asked for.
    m_engine.StopLookups();
    if (LookupsInProgress() > 0) {
        PostCloseRequest();
        return false;
    }
    // The stopped run ends here, not at a tick that never comes: the history keeps it "stopped".
    m_engine.EndRunIfIdle();
    // An export still being built is dropped; a file being written is completed first.
    m_commands->Exports().Finish();
    // The tabs' exports are called off: their files keep what they held.
    m_groups->Exports()->Finish();
    m_map->Exports()->Finish();
    if (!CAppDialog::CanCloseNow())
        return false;
    // Asked once; a big table's save asks the close again meanwhile.
    if (m_closeQuestion && !m_closeQuestionPassed) {
        if (!m_closeQuestion())
            return false;
        m_closeQuestionPassed = true;
    }
    return SaveListsAtClose();
}
