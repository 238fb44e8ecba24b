#pragma once
#include "engine/ModifierSets.h"
#include "engine/SuggestServices.h"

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
    // The sources the run asks, one bit per EHarvestService; Google and Bing by default.
    unsigned sources = kDefaultSources;
    static constexpr unsigned kDefaultSources = 0b11;

    bool operator==(const SHarvestOptions&) const = default;

    bool Expands(EModifierSet set) const;
    // True when the run looks up the words of any modifier set.
    bool ExpandsAny() const;
    void SetExpands(EModifierSet set, bool on);
    bool Asks(EHarvestService service) const { return sources & (1u << int(service)); }
    void SetAsks(EHarvestService service, bool on);
    // True when the run asks a source beyond Google and Bing.
    bool AsksMoreSources() const { return (sources & ~kDefaultSources) != 0; }

    // The "Settings" entries "Language Letters", "Digits", "Expand Questions",
    // "Expand Prepositions" and "Expand Comparisons", and "Sources" ("Google,Bing,DuckDuckGo"; names
    // that are no source are passed over, and a list naming none reads as the default).
    static SHarvestOptions FromSettings();
    void WriteToSettings() const;

    // quenbrook-cli's "--letters language,digits": adds the named letter options
    // (either or both; "none" for neither). False, with problem set, for an unknown name.
    bool ParseLetters(const QString& list, QString& problem);
    // "--expand questions,prepositions,comparisons" (any of them, or "none").
    bool ParseExpand(const QString& list, QString& problem);
    // "--sources google,bing,duckduckgo,..." (any source names, letter case ignored, at least one;
    // "all" for every source). False, with problem set, for an unknown name or an empty list.
    bool ParseSources(const QString& list, QString& problem);
    // "Google,Bing,DuckDuckGo": the sources asked, in their order, as the "Sources" entry holds them.
    QString SourcesText() const;
};
