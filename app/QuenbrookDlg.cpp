#include "app/QuenbrookDlg.h"

#include "app/CommandIds.h"
#include "app/MainCommands.h"
#include "app/UserPrompts.h"
#include "app/MainTemplate.h"
#include "controls/InputKeywordList.h"
#include "controls/PersistentComboBox.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ListFiles.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/Markets.h"
#include "engine/RunState.h"
#include "http/LookupScheduler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
const QString kResultsSection = QString::fromLatin1(Settings::kResultsListSection);
const QString kMyKeywordsSection = QString::fromLatin1(Settings::kMyKeywordsListSection);

const QString kResultsColumns = QStringLiteral("#:w50f,Keyword,Google:w60f,Bing:w50f");
}

CQuenbrookDlg::CQuenbrookDlg(QWidget* parent)
    : CAppDialog(MainDialogTemplate(), parent), m_engine(Scheduler(), m_results, this)
{
    DoDataExchange();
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

    // Deferred Google lookups wait one second after the host's last answer, whatever was stored.
    CHarvestEngine::WriteGooglePacingEntries();

    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &CQuenbrookDlg::OnTimer);
}

CQuenbrookDlg::~CQuenbrookDlg()
{
    // A window that never loaded the lists must not overwrite their files.
    if (!IsInitialized())
        return;
    SaveTable(m_results, kResultsFileName, this);
    if (!GetDataFolder().isEmpty())
        SaveKeywordList(kMyKeywordsFileName, m_myKeywordsList->Keywords(), this);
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
    m_tab = qobject_cast<CXTTabCtrlEx*>(GetDlgItem(IDC_TAB));
    m_keyword = qobject_cast<CPersistentComboBox*>(GetDlgItem(IDC_KEYWORD));
    m_languageBox = qobject_cast<QComboBox*>(GetDlgItem(IDC_LANGUAGE));
    m_countryBox = qobject_cast<QComboBox*>(GetDlgItem(IDC_COUNTRY));
    m_counter = qobject_cast<QLabel*>(GetDlgItem(IDC_COUNTER));
    m_group = qobject_cast<QGroupBox*>(GetDlgItem(IDC_GROUP));
    m_analyze = Button(IDC_ANALYZE);
    m_stop = Button(IDC_STOP);
    m_sort = Button(IDC_SORT);
    m_wipe = Button(IDC_WIPE);
    m_copy = Button(IDC_COPY);
    m_export = Button(IDC_EXPORT);
    m_config = Button(IDC_CONFIG);
    m_more = Button(IDC_MORE);
}

QAbstractButton* CQuenbrookDlg::Button(int id) const { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); }

void CQuenbrookDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_seed = m_keyword->currentText();
        m_language = m_languageBox->currentText();
        m_countryText = m_countryBox->currentText();
    } else {
        m_keyword->setEditText(m_seed);
        m_languageBox->setCurrentIndex(qMax(0, m_languageBox->findText(m_language)));
        m_countryBox->setCurrentIndex(qMax(0, m_countryBox->findText(m_countryText)));
    }
}

const QStringList& CQuenbrookDlg::Languages() { return MarketLanguages(); }

const QStringList& CQuenbrookDlg::Countries() { return MarketCountries(); }

bool CQuenbrookDlg::OnInitDialog()
{
    const bool result = CAppDialog::OnInitDialog();

    // The white banner strip along the top.
    if (QWidget* banner = GetDlgItem(IDC_BANNER)) {
        banner->setAutoFillBackground(true);
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, Qt::white);
        banner->setPalette(palette);
    }

    LoadTableFromDataFolder(kResultsFileName, m_results, this);
    m_counter->setFont(StatusFont());
    if (!GetDataFolder().isEmpty())
        LoadKeywordList(kMyKeywordsFileName, m_myKeywordsList->Keywords());

    m_languageBox->clear();
    m_languageBox->addItems(Languages());
    m_countryBox->addItems(Countries());
    m_languageBox->setCurrentIndex(0);
    m_countryBox->setCurrentIndex(0);

    m_keyword->InitHistory(QLatin1String(Settings::kKeywordHistorySection), kHistoryLimit, true);

    m_resultsList->setParent(m_tab);
    SetControlId(m_resultsList, IDC_RESULTS_LIST);
    m_resultsList->setFrameShape(QFrame::StyledPanel);
    m_resultsList->AttachTable(&m_results, kResultsColumns);
    m_myKeywordsList->CreateList(m_tab);
    m_resultsList->GetHeaderCtrl()->SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    m_myKeywordsList->GetHeaderCtrl()->SetLook(std::make_unique<CXTPHeaderCtrlThemeContent>());
    m_resultsList->GetHeaderCtrl()->SetFitting(true);
    // The lists' context menus send their commands to this window.
    for (CXTListCtrlEx* list : {static_cast<CXTListCtrlEx*>(m_resultsList), static_cast<CXTListCtrlEx*>(m_myKeywordsList)})
        connect(list, &CXTListCtrlEx::CommandRequested, this, [this](int command) { OnCommand(command); });
    m_commands->AttachMenus();

    m_tab->InitTabImages();
    m_tab->AddTab(QStringLiteral("Analyzer"), m_resultsList, 0, -1);
    m_tab->AddTab(QStringLiteral("My Keywords"), m_myKeywordsList, 1, -1);
    m_tab->setCurrentIndex(0);

    SkinButtons({m_analyze, m_wipe, m_stop, m_config, m_copy, m_export, m_sort, m_more},
                {IDI_ANALYZE, IDI_WIPE, IDI_STOP, IDI_CONFIG, IDI_COPY, IDI_EXPORT, IDI_SORT, IDI_MORE}, 16, 16);

    m_stop->setEnabled(false);
    m_timer->start();
    m_keyword->setFocus();
    return result;
}

void CQuenbrookDlg::SetupLayout()
{
    using A = CAnchorLayout;
    SetResize(IDC_BANNER, A::TopLeft, A::TopRight);
    SetResize(IDC_LOGO, A::TopLeft, A::TopLeft);
    SetResize(IDC_TAB, A::TopLeft, A::BottomRight);
    for (int id : {IDC_ANALYZE, IDC_COPY, IDC_EXPORT, IDC_WIPE, IDC_MORE, IDC_LANGUAGE_LABEL, IDC_LANGUAGE,
                   IDC_COUNTRY_LABEL, IDC_COUNTRY, IDC_STOP, IDC_CONFIG})
        SetResize(id, A::TopRight, A::TopRight);
    SetResize(IDC_KEYWORD, A::TopLeft, A::TopRight);
    for (int id : {ID_APP_ABOUT, ID_APP_TRAY, ID_APP_EXIT})
        SetResize(id, A::BottomRight, A::BottomRight);
    SetResize(IDC_GROUP, A::TopRight, A::BottomRight);
}

CXTListCtrlEx* CQuenbrookDlg::CurrentList() const
{
    if (m_tab && m_tab->currentIndex() == 1)
        return m_myKeywordsList;
    return m_resultsList;
}

int CQuenbrookDlg::CurrentListRows() const { return CurrentList()->GetItemCount(); }

QStringList& CQuenbrookDlg::MyKeywords() { return m_myKeywordsList->Keywords(); }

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
    SetEnabledIfChanged(m_analyze, !busy);
    SetEnabledIfChanged(m_wipe, rows > 0);
    const CHarvestEngine::STickResult tick = m_engine.OnTimerTick(rows, [this](QStringList& pending, const QString& type) {
        return ScheduleNextLookup(pending, type);
    });
    SetEnabledIfChanged(m_sort, m_engine.CanSort());
    if (tick.postSort)
        PostCommand(IDC_SORT);
    if (tick.postStop)
        PostCommand(IDC_STOP);
    m_counter->setText(QStringLiteral("%1 Keywords").arg(rows));
}

bool CQuenbrookDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_ANALYZE:
        OnAnalyze();
        return true;
    case IDC_STOP:
        OnStop();
        return true;
    case IDC_SORT:
        OnSort();
        return true;
    default:
        return m_commands->OnCommand(id) || CAppDialog::OnCommand(id);
    }
}

void CQuenbrookDlg::OnAnalyze()
{
    UpdateData(true);
    m_tab->setCurrentIndex(0);
    if (!m_keyword->CheckAndRemember(m_seed))
        return;
    if (!m_engine.IsBusy()) {
        const std::optional<SRunState> saved = LoadRunState();
        if (saved && saved->SameRun(m_seed, m_language, m_countryText)) {
            const QString question = QStringLiteral("Continue the unfinished run for \"%1\" (%2 lookups left)?")
                                         .arg(m_seed)
                                         .arg(saved->LookupsLeft());
            if (m_commands->Prompts().AskYesNo(this, question) == QMessageBox::Yes) {
                m_engine.ResumeRun(*saved);
                return;
            }
            RemoveRunState();
        }
    }
    m_engine.SetSeedText(m_seed);
    m_engine.SetLanguageText(m_language);
    m_engine.SetCountryText(m_countryText);
    m_engine.StartAnalysis();
}

void CQuenbrookDlg::OnStop() { m_engine.StopLookups(); }

void CQuenbrookDlg::OnSort() { m_engine.SortByStrength(); }

bool CQuenbrookDlg::OnLookupResult(const QString& part1, const QString& part2, const QString& content,
                                   const QString& detail, bool success)
{
    return m_engine.OnLookupResult(part1, part2, content, detail, success);
}

bool CQuenbrookDlg::OnLookupReply(const QString& part1, const QString& part2, const QString& content,
                                  const QString& detail, bool success, const SLookupReply& reply)
{
    return m_engine.OnLookupReply(part1, part2, content, detail, success, reply);
}

void CQuenbrookDlg::SetStatusText(const QString& text) { CAppDialog::SetStatusText(text); }

void CQuenbrookDlg::RefreshItemCount() { m_resultsList->RefreshItemCount(); }

// The engine has sorted the table by strength; the list takes the strength order (its sort of
// the already sorted rows moves none) and shows it.
void CQuenbrookDlg::OnResultsSorted() { m_resultsList->SortByColumn(CXTKwListCtrl::kStrengthSortColumn, true); }

void CQuenbrookDlg::RefreshMyKeywords() { m_myKeywordsList->RefreshItemCount(); }

void CQuenbrookDlg::EnableStop(bool enable) { SetEnabledIfChanged(m_stop, enable); }

bool CQuenbrookDlg::CanCloseNow()
{
    // Every cancel request ends a run; the window itself goes only once the lookups in progress
    // have answered, and only when an exit was asked for.
    m_engine.StopLookups();
    if (LookupsInProgress() > 0) {
        PostCloseRequest();
        return false;
    }
    return CAppDialog::CanCloseNow();
}
