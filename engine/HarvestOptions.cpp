/*
 * Turns the run options into text and settings entries and back, and keeps the source choice as a
 * bit mask. Settings are read leniently: source names that are not known are passed over, and a
 * list naming none leaves the default. The command-line parsers are strict: they stop at the first
 * unknown name, fill the problem text and return false. Each parser replaces its own group of
 * options rather than adding to it, so whatever is set before the call, such as values from the
 * settings, is overridden for that group alone.
 */
#include "engine/HarvestOptions.h"

#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"

#include <QStringList>

namespace {
const SIntSetting& ExpandEntry(EModifierSet set)
{
    switch (set) {
    case EModifierSet::kQuestions: return Settings::kExpandQuestions;
    case EModifierSet::kPrepositions: return Settings::kExpandPrepositions;
    // Leaves the switch for the return below, so every path returns an entry.
    case EModifierSet::kComparisons: break;
    }
    return Settings::kExpandComparisons;
}
}

bool SHarvestOptions::Expands(EModifierSet set) const
{
    switch (set) {
    case EModifierSet::kQuestions: return questions;
    case EModifierSet::kPrepositions: return prepositions;
    case EModifierSet::kComparisons: return comparisons;
    }
    return false;
}

void SHarvestOptions::SetExpands(EModifierSet set, bool on)
{
    switch (set) {
    case EModifierSet::kQuestions: questions = on; break;
    case EModifierSet::kPrepositions: prepositions = on; break;
    case EModifierSet::kComparisons: comparisons = on; break;
    }
}

void SHarvestOptions::SetAsks(EHarvestService service, bool on)
{
    // The enum value is the bit number: with sources 0b11, switching number 2 on gives 0b111, and
    // switching number 0 off gives 0b10.
    const unsigned bit = 1u << int(service);
    sources = on ? (sources | bit) : (sources & ~bit);
}

QString SHarvestOptions::SourcesText() const
{
    QStringList names;
    // The order is that of kAllServices, not the order in which the sources were chosen, so equal
    // masks give equal text.
    for (const EHarvestService service : kAllServices)
        if (Asks(service))
            names.append(ServiceName(service));
    return names.join(QLatin1Char(','));
}

bool SHarvestOptions::ParseSources(const QString& list, QString& problem)
{
    QStringList known;
    for (const EHarvestService service : kAllServices)
        known.append(ServiceName(service).toLower());
    const QString choice = QStringLiteral("%1 or all").arg(known.join(QStringLiteral(", ")));
    // Gathered apart from the member, so a false return leaves the earlier sources as they were.
    unsigned chosen = 0;
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        EHarvestService service;
        if (word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            for (const EHarvestService s : kAllServices)
                chosen |= 1u << int(s);
            // Goes on rather than ending the loop: an unknown name after "all" still fails the
            // list.
            continue;
        }
        if (!ServiceOfName(word, service)) {
            problem = QStringLiteral("unknown source \"%1\" (%2)").arg(word, choice);
            return false;
        }
        chosen |= 1u << int(service);
    }
    if (chosen == 0) {
        problem = QStringLiteral("no source named (%1)").arg(choice);
        return false;
    }
    sources = chosen;
    return true;
}

bool SHarvestOptions::ExpandsAny() const
{
    for (const EModifierSet set : kModifierSets)
        if (Expands(set))
            return true;
    return false;
}

SHarvestOptions SHarvestOptions::FromSettings()
{
    SHarvestOptions options;
    options.languageLetters = ReadSetting(Settings::kLanguageLetters) != 0;
    options.digits = ReadSetting(Settings::kDigits) != 0;
    for (const EModifierSet set : kModifierSets)
        options.SetExpands(set, ReadSetting(ExpandEntry(set)) != 0);
    QString problem;
    SHarvestOptions named;
    // Cleared of the default bits, so that an entry naming a single source yields that source
    // alone and zero can mean that no name was known.
    named.sources = 0;
    for (const QString& name : ReadSetting(Settings::kSources).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        EHarvestService service;
        if (ServiceOfName(name.trimmed(), service))
            named.SetAsks(service, true);
    }
    if (named.sources != 0)
        options.sources = named.sources;
    return options;
}

void SHarvestOptions::WriteToSettings() const
{
    WriteSetting(Settings::kLanguageLetters, languageLetters ? 1 : 0);
    WriteSetting(Settings::kDigits, digits ? 1 : 0);
    for (const EModifierSet set : kModifierSets)
        WriteSetting(ExpandEntry(set), Expands(set) ? 1 : 0);
    WriteSetting(Settings::kSources, SourcesText());
}

bool SHarvestOptions::ParseExpand(const QString& list, QString& problem)
{
    // Cleared first, so an empty list succeeds with every set off. After a failure, the sets named
    // before the unknown word stay on.
    for (const EModifierSet set : kModifierSets)
        SetExpands(set, false);
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        // "none" is merely accepted and switches nothing off: "questions,none" still expands
        // questions. Unlike source names, "none" must match in letter case.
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
        // Trimming comes after the empty parts are skipped: "digits," passes, but "digits, "
        // leaves an empty word that is refused as unknown.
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
