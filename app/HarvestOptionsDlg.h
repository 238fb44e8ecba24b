#pragma once
#include "engine/HarvestOptions.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// How deep and how wide a run goes: the sources asked, the letters that follow
// each phrase (the language's own, the digits) and the modifier sets looked up
// around the seed, with the words of each set for the language chosen in the
// window. Hosted by "Harvest Options" and by the Settings dialog's Harvest page.
class CHarvestOptionsPage : public QWidget {
    Q_OBJECT
public:
    // languageText is the entry of the window's language box ("de:German").
    CHarvestOptionsPage(const QString& languageText, QWidget* parent = nullptr);

    QCheckBox* SourceBox(EHarvestService service) const { return m_sourceBoxes[int(service)]; }
    QCheckBox* LanguageLettersBox() const { return m_languageLetters; }
    QCheckBox* DigitsBox() const { return m_digits; }
    QCheckBox* SetBox(EModifierSet set) const { return m_setBoxes[int(set)]; }
    QLineEdit* WordsBox(EModifierSet set) const { return m_words[int(set)]; }

    // Writes the choices to the settings store; the next "Analyze" takes them. With no
    // source ticked it says so, writes nothing and returns false.
    bool Apply();

private:
    QString m_languageCode;
    QCheckBox* m_sourceBoxes[kServiceCount] = {};
    QCheckBox* m_languageLetters = nullptr;
    QCheckBox* m_digits = nullptr;
    QCheckBox* m_setBoxes[3] = {};
    QLineEdit* m_words[3] = {};
};

// "Harvest Options": the harvest page alone; OK writes it.
class CHarvestOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CHarvestOptionsDlg(const QString& languageText, QWidget* parent = nullptr);

    CHarvestOptionsPage* Page() const { return m_page; }

    QCheckBox* SourceBox(EHarvestService service) const { return m_page->SourceBox(service); }
    QCheckBox* LanguageLettersBox() const { return m_page->LanguageLettersBox(); }
    QCheckBox* DigitsBox() const { return m_page->DigitsBox(); }
    QCheckBox* SetBox(EModifierSet set) const { return m_page->SetBox(set); }
    QLineEdit* WordsBox(EModifierSet set) const { return m_page->WordsBox(set); }

    // With no source ticked it says so and stays open.
    void accept() override;

    static QString NoSourceMessage();

private:
    CHarvestOptionsPage* m_page = nullptr;
};
