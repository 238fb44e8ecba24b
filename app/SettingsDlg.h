#pragma once
#include "engine/SuggestServices.h"

#include <QDialog>
#include <QList>

class CHarvestOptionsPage;
class CListCtrlVisualSetupDlg;
class CServiceCheck;
class CXTListCtrlEx;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "Settings": everything a run and the lists take, on three pages. Harvest holds the
// harvest options, Services each source's host (with a Reset to its default), its answer
// format where it has a choice, the further entries of the services (User Agent, Contact) and a
// "Check" that asks every source at the hosts shown, and Appearance the colours and font
// of the list on show. OK writes all pages; Cancel writes nothing.
class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum EPage { kHarvestPage, kServicesPage, kAppearancePage };

    // languageText is the entry of the window's language box; list is the list whose
    // colours and font the Appearance page edits.
    CSettingsDlg(const QString& languageText, CXTListCtrlEx& list, QWidget* parent = nullptr);
    ~CSettingsDlg() override;

    void ShowPage(EPage page);
    EPage CurrentPage() const;

    CHarvestOptionsPage* HarvestPage() const { return m_harvest; }
    CListCtrlVisualSetupDlg* AppearancePage() const { return m_appearance; }
    QLineEdit* HostBox(EHarvestService service) const { return m_services[int(service)].host; }
    QPushButton* ResetButton(EHarvestService service) const { return m_services[int(service)].reset; }
    // Null for a source with one format only.
    QComboBox* FormatBox(EHarvestService service) const { return m_services[int(service)].format; }
    // The box of a further "Settings" entry of the services page ("User Agent"); null when the
    // program has no such entry.
    QLineEdit* ExtraBox(const QString& entry) const;
    QPushButton* CheckButton() const { return m_checkButton; }
    QPlainTextEdit* CheckAnswers() const { return m_answers; }
    // Opens on the Services page with the "Contact" box in focus and a note of why it is asked for.
    void AskForContact();
    QLabel* ContactNote() const { return m_contactNote; }

    // The entries of the Services page besides the hosts and formats, when the program knows them.
    static QStringList ServiceEntries();
    // A phrase the real services and the offline one (the demo's) both complete.
    static QString CheckSeed() { return QStringLiteral("garden tools"); }

    void accept() override;

private:
    struct SServiceRow {
        QLineEdit* host = nullptr;
        QPushButton* reset = nullptr;
        QComboBox* format = nullptr;
    };

    QWidget* MakeServicesPage();
    void OnCheck();
    void OnCheckFinished();
    void WriteServices() const;

    CXTListCtrlEx& m_list;
    QTabWidget* m_pages = nullptr;
    CHarvestOptionsPage* m_harvest = nullptr;
    CListCtrlVisualSetupDlg* m_appearance = nullptr;
    SServiceRow m_services[kServiceCount];
    QList<std::pair<QString, QLineEdit*>> m_extras;
    QPushButton* m_checkButton = nullptr;
    QPlainTextEdit* m_answers = nullptr;
    QLabel* m_contactNote = nullptr;
    CServiceCheck* m_check = nullptr;
};
