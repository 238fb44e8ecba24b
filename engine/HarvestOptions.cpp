#include "engine/HarvestOptions.h"

#include "data/SettingsEntries.h"

#include <QStringList>

namespace {
const SIntSetting& ExpandEntry(EModifierSet set)
{
    switch (set) {
    case EModifierSet::Questions: return Settings::kExpandQuestions;
    case EModifierSet::Prepositions: return Settings::kExpandPrepositions;
    case EModifierSet::Comparisons: break;
    }
    return Settings::kExpandComparisons;
}
}

bool SHarvestOptions::Expands(EModifierSet set) const
{
    switch (set) {
    case EModifierSet::Questions: return questions;
    case EModifierSet::Prepositions: return prepositions;
    case EModifierSet::Comparisons: return comparisons;
    }
    return false;
}

void SHarvestOptions::SetExpands(EModifierSet set, bool on)
{
    switch (set) {
    case EModifierSet::Questions: questions = on; break;
    case EModifierSet::Prepositions: prepositions = on; break;
    case EModifierSet::Comparisons: comparisons = on; break;
    }
}

SHarvestOptions SHarvestOptions::FromSettings()
{
    SHarvestOptions options;
    options.languageLetters = ReadSetting(Settings::kLanguageLetters) != 0;
    options.digits = ReadSetting(Settings::kDigits) != 0;
    for (const EModifierSet set : kModifierSets)
        options.SetExpands(set, ReadSetting(ExpandEntry(set)) != 0);
    return options;
}

void SHarvestOptions::WriteToSettings() const
{
    WriteSetting(Settings::kLanguageLetters, languageLetters ? 1 : 0);
    WriteSetting(Settings::kDigits, digits ? 1 : 0);
    for (const EModifierSet set : kModifierSets)
        WriteSetting(ExpandEntry(set), Expands(set) ? 1 : 0);
}

bool SHarvestOptions::ParseExpand(const QString& list, QString& problem)
{
    for (const EModifierSet set : kModifierSets)
        SetExpands(set, false);
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        bool known = word == QLatin1String("none");
        for (const EModifierSet set : kModifierSets) {
            if (word == ModifierSetName(set)) {
                SetExpands(set, true);
                known = true;
            }
        }
        if (!known) {
            problem = QStringLiteral("unknown modifier set \"%1\" (questions, prepositions, comparisons or none)")
                          .arg(word);
            return false;
        }
    }
    return true;
}

bool SHarvestOptions::ParseLetters(const QString& list, QString& problem)
{
    languageLetters = false;
    digits = false;
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        if (word == QLatin1String("language")) {
            languageLetters = true;
        } else if (word == QLatin1String("digits")) {
            digits = true;
        } else if (word != QLatin1String("none")) {
            problem = QStringLiteral("unknown letters \"%1\" (language, digits or none)").arg(word);
            return false;
        }
    }
    return true;
}
