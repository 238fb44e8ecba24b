/*
 * Lets the user edit the row colours and font of one settings section against a live sample table.
 * The constructor only builds the controls; the first show loads the section into the working
 * members, fills the pickers and creates the sample rows. From then on a picker or the font
 * chooser changes a working member and ApplyPreview repaints the sample from those members. They
 * reach the settings only in accept, so Cancel leaves the section as it was.
 */
#include "controls/ListCtrlVisualSetupDlg.h"

#include "controls/ColorPicker.h"
#include "controls/ColorRef.h"
#include "controls/LogFontMapping.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Zero-based and inclusive: indexes 7 to 10 are the rows numbered 8 to 11 in the preview.
constexpr int kFirstSpecialRow = 7;
constexpr int kLastSpecialRow = 10;

// The layout installs itself on the group box, which owns it. AddPicker and the font button reach
// it through group->layout(), so a group without one would give them a null pointer.
QGroupBox* Group(const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    new QHBoxLayout(group);
    return group;
}
}

CListCtrlVisualSetupDlg::CListCtrlVisualSetupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Colors and Font"));
    m_previewFont = QFontFromLogFont(InitialListLogFont());

    auto* layout = new QVBoxLayout(this);
    auto* colours = new QHBoxLayout;
    QGroupBox* even = Group(tr("Even Row Colors"), this);
    AddPicker(kEvenBack, tr("Back "), even);
    AddPicker(kEvenText, tr("Text"), even);
    QGroupBox* odd = Group(tr("Odd Row Colors"), this);
    AddPicker(kOddBack, tr("Back"), odd);
    AddPicker(kOddText, tr("Text"), odd);
    m_specialGroup = Group(tr("Special Row Colors"), this);
    // Object names are the control ids as decimal text, here "1440", so a control can be looked up
    // by its id.
    m_specialGroup->setObjectName(QString::number(kSpecialGroup));
    AddPicker(kSpecialBack, tr("Back"), m_specialGroup);
    AddPicker(kSpecialText, tr("Text"), m_specialGroup);
    colours->addWidget(even);
    colours->addWidget(odd);
    colours->addWidget(m_specialGroup);
    layout->addLayout(colours);

    QGroupBox* fontGroup = Group(tr("Font Face && Size"), this);
    auto* fontButton = new QPushButton(tr("Font..."), fontGroup);
    fontButton->setObjectName(QString::number(kFontButton));
    fontGroup->layout()->addWidget(fontButton);
    // The cast relies on Group having installed a QHBoxLayout; layout() returns a plain QLayout,
    // which has no addStretch.
    static_cast<QHBoxLayout*>(fontGroup->layout())->addStretch();
    connect(fontButton, &QPushButton::clicked, this, &CListCtrlVisualSetupDlg::OnFontButton);
    layout->addWidget(fontGroup);

    QGroupBox* previewGroup = new QGroupBox(tr("Preview"), this);
    auto* previewLayout = new QVBoxLayout(previewGroup);
    m_preview = new QTableWidget(previewGroup);
    m_preview->setObjectName(QString::number(kPreview));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->setShowGrid(false);
    m_preview->verticalHeader()->hide();
    // The user cannot drag row heights; they follow the default section size that ApplyPreview
    // derives from the font.
    m_preview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_preview->setMinimumHeight(160);
    previewLayout->addWidget(m_preview);
    layout->addWidget(previewGroup, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CListCtrlVisualSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CListCtrlVisualSetupDlg::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}

// Registers the picker under its id for Picker(), which gives null for an id never added.
// OnInitDialog uses all six without a check, so the constructor must add each of them.
CColorPicker* CListCtrlVisualSetupDlg::AddPicker(EControlId id, const QString& caption, QWidget* group)
{
    auto* picker = new CColorPicker(caption, group);
    picker->setObjectName(QString::number(id));
    group->layout()->addWidget(picker);
    m_pickers.insert(id, picker);
    // The signal carries only the colour, so the lambda captures the id that tells OnColorSelected
    // which member to change.
    connect(picker, &CColorPicker::ColorSelected, this,
            [this, id](const QColor& color) { OnColorSelected(id, color); });
    return picker;
}

void CListCtrlVisualSetupDlg::showEvent(QShowEvent* event)
{
    // Loads once, before the dialog appears. Hiding and showing it again keeps unsaved edits, and
    // a section name or special-row flag set after the first load does not refresh the controls.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CListCtrlVisualSetupDlg::OnInitDialog()
{
    m_initialised = true;
    std::uint32_t fontColor = 0;   // the rows' colours stand for it
    LoadFontSetting(m_logFont, m_sectionName, fontColor);
    ReadRowColors(m_sectionName, m_odd, m_even, m_special);

    Picker(kOddText)->SetColor(QColorFromColorRef(m_odd.text));
    Picker(kEvenText)->SetColor(QColorFromColorRef(m_even.text));
    Picker(kOddBack)->SetColor(QColorFromColorRef(m_odd.back));
    Picker(kEvenBack)->SetColor(QColorFromColorRef(m_even.back));
    Picker(kSpecialBack)->SetColor(QColorFromColorRef(m_special.back));
    Picker(kSpecialText)->SetColor(QColorFromColorRef(m_special.text));

    setWindowTitle(tr("Colors & Fonts (%1)").arg(m_sectionName));

    m_preview->clear();
    m_preview->setColumnCount(2);
    m_preview->setRowCount(kPreviewRows);
    m_preview->setHorizontalHeaderLabels({QStringLiteral("#"), tr("Column")});
    m_preview->horizontalHeader()->resizeSection(0, 50);
    // The preview's width is not known before it shows (a page of the settings is laid out
    // later still): the column takes whatever width the preview gets.
    m_preview->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < kPreviewRows; ++i) {
        const bool special = m_specialRows && i >= kFirstSpecialRow && i <= kLastSpecialRow;
        // Odd and even follow the number shown, not the index: i = 0 shows 1 and is "Odd", i = 1
        // shows 2 and is "Even".
        const QString kind = special ? tr("Special") : i % 2 == 0 ? tr("Odd") : tr("Even");
        m_preview->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        m_preview->setItem(i, 1, new QTableWidgetItem(tr("%1 Row").arg(kind)));
    }
    // Must follow the loop above, because ApplyPreview colours only items that already exist.
    ApplyPreview(true);

    m_specialGroup->setEnabled(m_specialRows);
    m_specialGroup->setVisible(m_specialRows);
    Picker(kSpecialBack)->setEnabled(m_specialRows);
    Picker(kSpecialText)->setEnabled(m_specialRows);
}

// Colour edits pass false, which leaves the font and row heights alone.
void CListCtrlVisualSetupDlg::ApplyPreview(bool withFont)
{
    for (int i = 0; i < m_preview->rowCount(); ++i) {
        const bool special = m_specialRows && i >= kFirstSpecialRow && i <= kLastSpecialRow;
        // Special wins over parity: index 8 (row 9) takes m_special when special rows are on,
        // otherwise m_odd.
        const SRowColors& colors = special ? m_special : i % 2 == 1 ? m_even : m_odd;
        for (int c = 0; c < m_preview->columnCount(); ++c) {
            if (QTableWidgetItem* item = m_preview->item(i, c)) {
                item->setBackground(QColorFromColorRef(colors.back));
                item->setForeground(QColorFromColorRef(colors.text));
            }
        }
    }
    if (withFont) {
        m_previewFont = QFontFromLogFont(m_logFont);
        m_preview->setFont(m_previewFont);
        // Four pixels of room beyond the font's height: a height of 16 gives rows of 20.
        m_preview->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_previewFont).height() + 4);
    }
    m_preview->viewport()->update();
}

void CListCtrlVisualSetupDlg::OnColorSelected(EControlId id, const QColor& color)
{
    const std::uint32_t value = ColorRefFromQColor(color);
    switch (id) {
    case kOddText: m_odd.text = value; break;
    case kEvenText: m_even.text = value; break;
    case kOddBack: m_odd.back = value; break;
    case kEvenBack: m_even.back = value; break;
    case kSpecialBack: m_special.back = value; break;
    case kSpecialText: m_special.text = value; break;
    // The remaining ids name controls without a colour, so nothing changes and no repaint is
    // needed.
    default: return;
    }
    ApplyPreview(false);
}

void CListCtrlVisualSetupDlg::OnFontButton()
{
    QFontDialog chooser(this);
    chooser.setWindowTitle(tr("Font"));
    chooser.setCurrentFont(FontChooserFont(m_logFont));
    // Read back before exec, as the baseline that tells the user's changes from what the chooser
    // made of the font on opening.
    const QFont shown = chooser.currentFont();
    if (chooser.exec() != QDialog::Accepted)
        return;
    // OK without a change leaves the font exactly as it was.
    m_logFont = LogFontAfterChooser(m_logFont, shown, chooser.selectedFont());
    ApplyPreview(true);
}

void CListCtrlVisualSetupDlg::ApplyChosenFont(const QFont& font)
{
    // The current description is the base, so fields a QFont does not carry survive.
    m_logFont = LogFontFromQFont(font, m_logFont);
    ApplyPreview(true);
}

// Expects OnInitDialog to have run, since the members hold the section's values only after it.
void CListCtrlVisualSetupDlg::accept()
{
    WriteSetting(Settings::kRowTextOdd, m_sectionName, int(m_odd.text));
    WriteSetting(Settings::kRowTextEven, m_sectionName, int(m_even.text));
    WriteSetting(Settings::kRowBackOdd, m_sectionName, int(m_odd.back));
    WriteSetting(Settings::kRowBackEven, m_sectionName, int(m_even.back));
    // The special colours are written even when their group is hidden; they are then the values
    // loaded at the start.
    WriteSetting(Settings::kRowBackSpecial, m_sectionName, int(m_special.back));
    WriteSetting(Settings::kRowTextSpecial, m_sectionName, int(m_special.text));
    SaveFontSetting(m_logFont, m_sectionName, m_odd.text);
    // Comes last, so the settings are already written when exec returns or accepted is emitted.
    QDialog::accept();
}
