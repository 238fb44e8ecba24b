/*
 * Shows the harvest choices as check boxes and word lists and stores them on request. The page's
 * constructor fills the widgets from the settings and Apply reads the same widgets back, so edits
 * reach the settings only through Apply. The dialog hosts one page and closes on OK only if Apply
 * succeeds. Both directions index the widget arrays by enum value, which therefore has to stay
 * within the array sizes.
 */
#include "app/HarvestOptionsDlg.h"

#include "engine/AnswerFormats.h"
#include "engine/LookupWalk.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

// The language code is fixed here, so Apply saves the words for the same language they were loaded
// for.
CHarvestOptionsPage::CHarvestOptionsPage(const QString& languageText, QWidget* parent)
    : QWidget(parent), m_languageCode(CLookupWalk::LanguageCode(languageText))
{
    const SHarvestOptions options = SHarvestOptions::FromSettings();

    auto* sources = new QGroupBox(QStringLiteral("Sources"), this);
    auto* sourcesLayout = new QGridLayout(sources);
    for (const EHarvestService service : kAllServices) {
        const int i = int(service);
        m_sourceBoxes[i] = new QCheckBox(ServiceName(service), sources);
        m_sourceBoxes[i]->setChecked(options.Asks(service));
        // Three boxes to a row: the service with value 4 lands in row 1, column 1.
        sourcesLayout->addWidget(m_sourceBoxes[i], i / 3, i % 3);
    }

    auto* letters = new QGroupBox(QStringLiteral("After each phrase"), this);
    auto* lettersLayout = new QVBoxLayout(letters);
    m_languageLetters = new QCheckBox(QStringLiteral("Language letters (instead of \"a\" to \"z\")"), letters);
    m_digits = new QCheckBox(QStringLiteral("Digits (\"0\" to \"9\" after the letters)"), letters);
    m_languageLetters->setChecked(options.languageLetters);
    m_digits->setChecked(options.digits);
    lettersLayout->addWidget(m_languageLetters);
    lettersLayout->addWidget(m_digits);

    auto* modifiers = new QGroupBox(QStringLiteral("Modifier expansion (words for \"%1\")").arg(languageText), this);
    auto* modifiersLayout = new QFormLayout(modifiers);
    // Indexed by the value of EModifierSet, so the order here must follow that enum.
    const char* captions[] = {"Questions (before the seed)", "Prepositions (after it)", "Comparisons (after it)"};
    for (const EModifierSet set : kModifierSets) {
        const int i = int(set);
        m_setBoxes[i] = new QCheckBox(QString::fromLatin1(captions[i]), modifiers);
        m_setBoxes[i]->setChecked(options.Expands(set));
        // Apply splits this text again and compares it with the same list, so an untouched field
        // has to split back into the words joined here.
        m_words[i] = new QLineEdit(Modifiers(set, m_languageCode).join(QStringLiteral(", ")), modifiers);
        modifiersLayout->addRow(m_setBoxes[i], m_words[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sources);
    layout->addWidget(letters);
    layout->addWidget(modifiers);
}

CHarvestOptionsDlg::CHarvestOptionsDlg(const QString& languageText, QWidget* parent)
    : QDialog(parent), m_page(new CHarvestOptionsPage(languageText, this))
{
    setWindowTitle(QStringLiteral("Harvest Options"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addWidget(buttons);
    // Comes after the layout is filled, because sizeHint takes the height from its contents.
    resize(560, sizeHint().height());
}

QString CHarvestOptionsDlg::NoSourceMessage()
{
    return QStringLiteral("Choose at least one source.");
}

void CHarvestOptionsDlg::accept()
{
    if (m_page->Apply())
        QDialog::accept();
}

bool CHarvestOptionsPage::Apply()
{
    // Starts from a fresh object, not from the stored settings, so a choice added to the page must
    // also be copied in here or it would not be saved.
    SHarvestOptions options;
    for (const EHarvestService service : kAllServices)
        options.SetAsks(service, m_sourceBoxes[int(service)]->isChecked());
    // A run without a source would find nothing; nothing is written until one is chosen.
    if (options.sources == 0) {
        // window() is the top-level dialog hosting the page, so the warning bears that dialog's
        // title.
        QMessageBox::warning(this, window()->windowTitle(), CHarvestOptionsDlg::NoSourceMessage());
        return false;
    }
    options.languageLetters = m_languageLetters->isChecked();
    options.digits = m_digits->isChecked();
    for (const EModifierSet set : kModifierSets) {
        options.SetExpands(set, m_setBoxes[int(set)]->isChecked());
        // Done for unticked sets as well, so edited words are kept even while their set is
        // switched off.
        const QStringList words = SplitModifiers(m_words[int(set)]->text());
        // Only a change is written, so the defaults stay the defaults.
        if (words != Modifiers(set, m_languageCode))
            WriteModifiers(set, m_languageCode, words);
    }
    options.WriteToSettings();
    return true;
}
