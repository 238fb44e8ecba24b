#pragma once
#include <QString>

// How deep a run goes beyond the walk through "a" to "z". Everything off (the
// default) is the plain run.
struct SHarvestOptions {
    bool languageLetters = false;  // the letters of the run's language instead of "a" to "z"
    bool digits = false;           // "0" to "9" after the letters

    bool operator==(const SHarvestOptions&) const = default;

    // The "Settings" entries "Language Letters" and "Digits".
    static SHarvestOptions FromSettings();
    void WriteToSettings() const;

    // quenbrook-cli's "--letters language,digits": adds the named letter options
    // (either or both; "none" for neither). False, with problem set, for an unknown name.
    bool ParseLetters(const QString& list, QString& problem);
};
