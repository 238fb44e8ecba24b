#include "app/SettingsDlg.h"

#include "app/HarvestOptionsDlg.h"
#include "controls/ListCtrlVisualSetupDlg.h"
#include "controls/XTListCtrlEx.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/AnswerFormats.h"
#include "engine/ServiceCheck.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kAutoFormat = QStringLiteral("auto");

// Looks the entry up in the table of known settings. A name not found there gives a null string,
// which then serves as an empty default.
QString KnownDefault(const QString& entry)
{
    for (const SKnownEntry& known : KnownEntries(QString::fromLatin1(Settings::kSection)))
        if (known.entry == entry)
            return known.defaultText;
    return QString();
}
}   // namespace

CSettingsDlg::CSettingsDlg(const QString& languageText, CXTListCtrlEx& list, QWidget* parent)
    : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Settings"));
    m_pages = new QTabWidget(this);
    m_harvest = new CHarvestOptionsPage(languageText, m_pages);
    // Tabs must be added in the order of EPage, because ShowPage and CurrentPage convert between
    // the enum and the tab index directly.
    m_pages->addTab(m_harvest, QStringLiteral("&Harvest"));
    m_pages->addTab(MakeServicesPage(), QStringLiteral("&Services"));

    // The colours dialog, hosted as a page: its own OK and Cancel give way to this dialog's.
    m_appearance = new CListCtrlVisualSetupDlg(m_pages);
    // A QDialog is a window of its own by default; the plain widget flag lets it be embedded in
    // the tab.
    m_appearance->setWindowFlags(Qt::Widget);
    // The section has to be set before OnInitDialog below, so that the page is filled for this
    // list.
    m_appearance->SetSectionName(list.GetSectionName());
    m_appearance->SetSpecialRows(false);
    // Read now, not when the page is first shown: OK writes it even when it was never opened.
    m_appearance->OnInitDialog();
    if (auto* buttons = m_appearance->findChild<QDialogButtonBox*>())
        buttons->hide();
    m_pages->addTab(m_appearance, QStringLiteral("&Appearance"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this connection reaches the override below, which writes the pages
    // before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    resize(640, sizeHint().height());
}

CSettingsDlg::~CSettingsDlg() = default;

QStringList CSettingsDlg::ServiceEntries()
{
    QStringList entries;
    for (const char* entry : {"User Agent", "Contact"})
        if (IsKnownEntry(QString::fromLatin1(Settings::kSection), QString::fromLatin1(entry)))
            entries.append(QString::fromLatin1(entry));
    return entries;
}

QWidget* CSettingsDlg::MakeServicesPage()
{
    auto* page = new QWidget(m_pages);
    auto* grid = new QGridLayout;
    for (const EHarvestService service : kAllServices) {
        const int row = int(service);
        SServiceRow& r = m_services[row];
        const STextSetting& hostSetting = SuggestHostSetting(service);
        r.host = new QLineEdit(ReadSetting(hostSetting), page);
        r.host->setPlaceholderText(hostSetting.Default());
        auto* label = new QLabel(hostSetting.Entry() + QLatin1Char(':'), page);
        label->setBuddy(r.host);
        r.reset = new QPushButton(QStringLiteral("Reset"), page);
        r.reset->setToolTip(QStringLiteral("Back to %1").arg(hostSetting.Default()));
        connect(r.reset, &QPushButton::clicked, this,
                [host = r.host, value = hostSetting.Default()] { host->setText(value); });
        grid->addWidget(label, row, 0);
        grid->addWidget(r.host, row, 1);
        grid->addWidget(r.reset, row, 2);
        if (const STextSetting* formatSetting = SuggestFormatSetting(service)) {
            r.format = new QComboBox(page);
            r.format->setToolTip(formatSetting->Entry());
            r.format->addItem(kAutoFormat);
            for (const SAnswerFormat& format : AnswerFormats(service))
                r.format->addItem(QString::fromLatin1(format.name));
            const int index = r.format->findText(ReadSetting(*formatSetting).trimmed());
            r.format->setCurrentIndex(index < 0 ? 0 : index);
            grid->addWidget(r.format, row, 3);
        }
    }
    int row = kServiceCount;
    for (const QString& entry : ServiceEntries()) {
        auto* box = new QLineEdit(GetProfileString(QString::fromLatin1(Settings::kSection), entry,
                                                   KnownDefault(entry)),
                                  page);
        grid->addWidget(new QLabel(entry + QLatin1Char(':'), page), row, 0);
        grid->addWidget(box, row++, 1, 1, 3);
        m_extras.append({entry, box});
    }

    m_checkButton = new QPushButton(QStringLiteral("&Check"), page);
    m_checkButton->setToolTip(QStringLiteral("Ask every source once at the hosts shown"));
    connect(m_checkButton, &QPushButton::clicked, this, &CSettingsDlg::OnCheck);
    m_answers = new QPlainTextEdit(page);
    m_answers->setReadOnly(true);
    // An answer's line ends with what it held, after a long address: wrapped, it reads without scrolling.
    m_answers->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkButton);
    checkRow->addStretch();
    m_contactNote = new QLabel(QStringLiteral("Wikipedia asks every caller for a contact: put an e-mail address or a "
                                              "page where you can be reached into \"Contact\" below."),
                               page);
    m_contactNote->setWordWrap(true);
    m_contactNote->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_contactNote);
    layout->addLayout(grid);
    layout->addLayout(checkRow);
    layout->addWidget(m_answers, 1);
    return page;
}

QLineEdit* CSettingsDlg::ExtraBox(const QString& entry) const
{
    for (const auto& [name, box] : m_extras)
        if (name == entry)
            return box;
    return nullptr;
}

void CSettingsDlg::AskForContact()
{
    ShowPage(kServicesPage);
    m_contactNote->show();
    if (QLineEdit* box = ExtraBox(QString::fromLatin1(Settings::kContact.entry))) {
        box->setFocus();
        box->selectAll();
    }
}

void CSettingsDlg::ShowPage(EPage page)
{
    m_pages->setCurrentIndex(int(page));
}

CSettingsDlg::EPage CSettingsDlg::CurrentPage() const
{
    return EPage(m_pages->currentIndex());
}

void CSettingsDlg::OnCheck()
{
    QStringList hosts;
    SHarvestOptions everySource;
    for (const EHarvestService service : kAllServices) {
        // Hosts are appended in the order of kAllServices and taken straight from the boxes, so a
        // new host can be tried before it is saved.
        hosts.append(m_services[int(service)].host->text());
        everySource.SetAsks(service, true);
    }
    // The button stays disabled until OnCheckFinished, so a second click cannot replace a check
    // that is still running.
    m_checkButton->setEnabled(false);
    m_answers->setPlainText(QStringLiteral("Asking every source..."));
    // A check outlives nothing: closing the dialog ends it with the dialog.
    delete m_check;
    m_check = new CServiceCheck(this);
    // Connected before Start, so an end reported during Start itself would not be missed.
    connect(m_check, &CServiceCheck::Finished, this, &CSettingsDlg::OnCheckFinished);
    m_check->Start(CheckSeed(), everySource, hosts);
}

void CSettingsDlg::OnCheckFinished()
{
    m_answers->setPlainText(m_check->Lines().join(QLatin1Char('\n')));
    m_checkButton->setEnabled(true);
}

void CSettingsDlg::WriteServices() const
{
    for (const EHarvestService service : kAllServices) {
        const SServiceRow& r = m_services[int(service)];
        const STextSetting& hostSetting = SuggestHostSetting(service);
        const QString host = r.host->text().trimmed();
        // An untouched entry stays unwritten, so a changed default reaches it.
        if (host != ReadSetting(hostSetting))
            WriteSetting(hostSetting, host.isEmpty() ? hostSetting.Default() : host);
        if (r.format) {
            const STextSetting& formatSetting = *SuggestFormatSetting(service);
            // Compared with the trimmed stored value, as when the box was filled, so stray spaces
            // in the store do not count as a change.
            if (r.format->currentText() != ReadSetting(formatSetting).trimmed())
                WriteSetting(formatSetting, r.format->currentText());
        }
    }
    const QString section = QString::fromLatin1(Settings::kSection);
    for (const auto& [entry, box] : m_extras)
        if (box->text() != GetProfileString(section, entry, KnownDefault(entry)))
            WriteProfileString(section, entry, box->text());
}

void CSettingsDlg::accept()
{
    // A harvest page without a source says so; the dialog stays open on it.
    if (!m_harvest->Apply()) {
        ShowPage(kHarvestPage);
        return;
    }
    // From here on nothing can refuse, so the remaining pages are written together.
    WriteServices();
    m_appearance->accept();
    // Must come after the appearance page has been accepted, or the list would load the colours
    // and font from before the change.
    m_list.LoadColorsAndFont(true);
    QDialog::accept();
}
