#pragma once
#include "engine/ModifierSets.h"

#include <QString>

// How deep a run goes beyond the walk through "a" to "z". Everything off (the
// default) is the plain run.
struct SHarvestOptions {
    bool languageLetters = false;   // the letters of the run's language instead of "a" to "z"
    bool digits = false;            // "0" to "9" after the letters
    // The modifier sets whose words are looked up around the seed after the letter walk.
    bool questions = false;
    bool prepositions = false;
    bool comparisons = false;

    bool operator==(const SHarvestOptions&) const = default;

    bool Expands(EModifierSet set) const;
    void SetExpands(EModifierSet set, bool on);

    // The "Settings" entries "Language Letters", "Digits", "Expand Questions",
    // "Expand Prepositions" and "Expand Comparisons".
    static SHarvestOptions FromSettings();
    void WriteToSettings() const;

    // quenbrook-cli's "--letters language,digits": adds the named letter options
    // (either or both; "none" for neither). False, with problem set, for an unknown name.
    bool ParseLetters(const QString& list, QString& problem);
    // "--expand questions,prepositions,comparisons" (any of them, or "none").
    bool ParseExpand(const QString& list, QString& problem);
};
