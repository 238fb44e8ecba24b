#pragma once
#include "engine/HarvestOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a service's chain asks besides each base phrase alone: the letters that
// follow a phrase ("a" to "z" unless the run asks for the letters of its
// language and for the digits) and, once the phrases are done, the seed with
// each word of the chosen modifier sets.
class CLookupWalk {
public:
    struct SModifierLookup {
        QString modifier;
        bool before = false;   // "how red shoes" rather than "red shoes for"
    };

    // "a" to "z", no modifiers.
    CLookupWalk();

    // languageText is the entry of the language box ("de:German"). With
    // languageLetters the walk takes that language's lower-case letters in its
    // collation order, with digits "0" to "9" follow the letters; the modifier
    // lookups are those of the sets the options expand, in the language's words
    // from the settings store, each query once.
    void SetUp(const QString& languageText, const SHarvestOptions& options);

    int ModifierCount() const { return int(m_modifiers.size()); }
    // Modifier lookup number index, 0-based; an empty one outside the range.
    SModifierLookup Modifier(int index) const { return m_modifiers.value(index); }
    // The query text of a modifier lookup for seed: "how+red shoes", "red shoes+for".
    QString ModifierQuery(const QString& seed, int index) const;

    int LetterCount() const { return int(m_letters.size()); }
    // Letter number index, 1-based; empty outside 1..LetterCount().
    QString Letter(int index) const { return m_letters.value(index - 1); }
    const QStringList& Letters() const { return m_letters; }

    static QStringList AsciiLetters();
    // The lower-case letters of a language (ICU's standard exemplar characters,
    // letter sequences such as Dutch "ij" included) in its collation order;
    // "a" to "z" when ICU knows no letters for the code.
    static QStringList LanguageLetters(const QString& languageCode);
    // The code of a language box entry: the text before ":", or the whole text; "en" when empty.
    static QString LanguageCode(const QString& languageText);

private:
    QStringList m_letters;
    QList<SModifierLookup> m_modifiers;
};
