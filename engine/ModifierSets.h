#pragma once
#include <QString>
#include <QStringList>

// The words a run can put around the seed: questions go before it ("how red
// shoes"), prepositions and comparisons after it ("red shoes for", "red shoes vs").
enum class EModifierSet { kQuestions, kPrepositions, kComparisons };

inline constexpr EModifierSet kModifierSets[]
    = {EModifierSet::kQuestions, EModifierSet::kPrepositions, EModifierSet::kComparisons};

// "questions", "prepositions", "comparisons".
QString ModifierSetName(EModifierSet set);
bool ModifierSetGoesBefore(EModifierSet set);

// The settings store keeps one entry per set and language in the section
// "Modifiers" ("Questions en", "Prepositions de", ...): the words separated by
// commas, these defaults when the entry is missing.
QString ModifierEntryName(EModifierSet set, const QString& languageCode);
QStringList DefaultModifiers(EModifierSet set, const QString& languageCode);
QStringList Modifiers(EModifierSet set, const QString& languageCode);
void WriteModifiers(EModifierSet set, const QString& languageCode, const QStringList& words);
// Words separated by commas, trimmed, empty ones and repeats dropped.
QStringList SplitModifiers(const QString& text);
