#pragma once
#include "controls/XTListCtrlEx.h"
#include "data/LogFont.h"
#include "data/SettingsEntries.h"

#include <QDialog>
#include <QFont>
#include <QMap>

class CColorPicker;
class QGroupBox;
class QTableWidget;

// The colours and font of one list: six colour pickers, the font chooser and a
// preview of 40 rows. It reads the list's section when it opens and writes it
// only when the user presses OK; the list then reloads what was written.
class CListCtrlVisualSetupDlg : public QDialog {
    Q_OBJECT
public:
    enum EControlId {
        kEvenBack = 1423,
        kOddBack = 1424,
        kEvenText = 1425,
        kOddText = 1426,
        kFontButton = 1427,
        kPreview = 1428,
        kSpecialBack = 1438,
        kSpecialText = 1439,
        kSpecialGroup = 1440,
    };
    static constexpr int kPreviewRows = 40;

    explicit CListCtrlVisualSetupDlg(QWidget* parent = nullptr);

    // Set before the dialog opens.
    void SetSectionName(const QString& name) { m_sectionName = name; }
    const QString& GetSectionName() const { return m_sectionName; }
    // With special rows, their colours can be edited and preview rows 8 to 11 show them.
    void SetSpecialRows(bool on) { m_specialRows = on; }
    bool HasSpecialRows() const { return m_specialRows; }

    // Reads the section and fills the controls; done when the dialog is first shown.
    void OnInitDialog();

    SRowColors GetOddRowColors() const { return m_odd; }
    SRowColors GetEvenRowColors() const { return m_even; }
    SRowColors GetSpecialRowColors() const { return m_special; }
    const SLogFont& GetLogFont() const { return m_logFont; }
    QFont GetPreviewFont() const { return m_previewFont; }

    CColorPicker* Picker(EControlId id) const { return m_pickers.value(id); }
    QTableWidget* Preview() const { return m_preview; }
    QGroupBox* SpecialGroup() const { return m_specialGroup; }

    // The font chooser ended with OK and font: it becomes the list's font.
    void ApplyChosenFont(const QFont& font);

    // OK: writes the colours and the font (with the odd-row text colour) to the section.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CColorPicker* AddPicker(EControlId id, const QString& caption, QWidget* group);
    void OnColorSelected(EControlId id, const QColor& color);
    void OnFontButton();
    void ApplyPreview(bool withFont);

    QString m_sectionName = QString::fromLatin1(Settings::kListSection);
    bool m_specialRows = false;
    bool m_initialised = false;
    SLogFont m_logFont;
    SRowColors m_odd;
    SRowColors m_even;
    SRowColors m_special;
    QFont m_previewFont;
    QMap<int, CColorPicker*> m_pickers;
    QGroupBox* m_specialGroup = nullptr;
    QTableWidget* m_preview = nullptr;
};
