#pragma once
#include "engine/HarvestOptions.h"
#include "engine/SeedListRun.h"
#include "engine/SuggestServices.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct SWriteFailure;
// What a harvest that ended unfinished (Stop, closing the window, Ctrl-C, a
// chain ended by refusals) keeps in the data folder, so that it can go on
// after a restart exactly where it stopped. A chain's pending lookup is its
// cursor: each chain has at most one lookup in flight or queued, and its
// cursor moves only when that lookup is answered.
struct SRunState {
    struct SChain {
        int phrase = 0;
        int letter = 0;
        std::optional<qint64> pausedUntilEpochMs;   // the service's pause, in wall time
        int modifier = -1;                          // -1 while walking the phrases; then the next modifier lookup
    };
    QString seed;
    QString language;
    QString country;
    QStringList basePhrases;
    // The depth of the run, and the size of the walk it gave, so that a resume
    // can tell when the letters or modifier words have changed since.
    SHarvestOptions options;
    int letterCount = 26;
    int modifierCount = 0;
    // A list run: its seeds in order, and which of them seed is; empty for a run of one seed.
    QStringList seedList;
    int seedIndex = 0;
    // The summaries of its seeds that have ended, so the list's summary covers them
    // after a resume; the last may be the stopped seed's, which the resume goes on with.
    std::vector<SSeedSummary> seedSummaries;
    // The "Last Seen" date (OLE, local time) that seed's rows carry from its stopped part, so that
    // a resume counts a row both parts found once; 0 when unknown (files written before it was kept).
    double seedStartDate = 0;
    // One chain per source; those of the sources that the run does not ask stay unused.
    SChain chains[kServiceCount];

    SChain& Chain(EHarvestService service) { return chains[int(service)]; }
    const SChain& Chain(EHarvestService service) const { return chains[int(service)]; }
    // Lookups still to come over the chains of the run's sources: the rest of each walk, then the modifier lookups.
    int LookupsLeft() const;
    // The letters or modifier words of its language and options are no longer those it was saved with,
    // so its places no longer point into the same walk.
    bool WalkChanged() const;
    bool SameRun(const QString& seedText, const QString& languageText, const QString& countryText) const
    {
        return seed == seedText && language == languageText && country == countryText;
    }
    // Both are the one entry of the file: the same list run in the same language and
    // country, whatever seed of it each stands at, or the same run of one seed.
    bool SameEntry(const SRunState& other) const;
};

// A kept run holds no longer phrase; a longer suggestion stays a row but is never asked again.
inline constexpr int kLongestBasePhrase = 1000;

inline const QString kRunStateFileName = QStringLiteral("unfinished-run.json");

// Lookups left for a chain whose cursor stands at phrase and letter (or at a
// modifier lookup), when each phrase is asked alone and with letterCount letters
// and the seed then with modifierCount modifiers.
int LookupsLeftFrom(int phraseCount, int phrase, int letter, int letterCount = 26, int modifierCount = 0,
                    int modifier = -1);

// The JSON form of a saved run, and back; none (and why, in problem) for text
// that is not one. The whole run is checked: types, ranges, each source's place
// within its walk, a base phrase for every chain; pause ends are clamped to the
// longest pause the program keeps.
QByteArray RunStateJson(const SRunState& state);
std::optional<SRunState> RunStateFromJson(const QByteArray& json, QString* problem = nullptr);

// The unfinished runs of the data folder, one per seed, language and country.
struct SSavedRuns {
    std::vector<SRunState> runs;
    // A damaged file is renamed and never offered: why it was damaged, and its new path.
    QString damage;
    QString keptAs;
    // "The file of unfinished runs was damaged (...); it is kept as "..." and not offered."; empty when it was not.
    QString DamagedMessage() const;
    const SRunState* Find(const QString& seed, const QString& language, const QString& country) const;
    const SRunState* FindSeed(const QString& seed) const;
    // Find and FindSeed give runs of one seed only; this gives the list run of these seeds.
    const SRunState* FindList(const QStringList& seeds) const;
};
SSavedRuns LoadSavedRuns();

// Saving replaces this run's entry (SameEntry; the others stay) once all of the file is
// written; false (and why, in failure) when it could not be written. A damaged
// file met on the way is kept aside and named in damageMessage.
bool SaveRunState(const SRunState& state, SWriteFailure* failure = nullptr, QString* damageMessage = nullptr);
// The run saved last, if any.
std::optional<SRunState> LoadRunState();
// Forgets the run of this seed, language and country; the others stay.
bool RemoveRunState(const QString& seed, const QString& language, const QString& country,
                    SWriteFailure* failure = nullptr);
// Forgets the entry of this run (a list run whatever seed it stands at).
bool RemoveRunState(const SRunState& state, SWriteFailure* failure = nullptr);
