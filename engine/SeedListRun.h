#pragma once
#include "engine/HarvestOptions.h"
#include "engine/SuggestServices.h"
#include "history/HistoryDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What one seed of a list run came to, for the summary at the list's end.
struct SSeedSummary {
    QString seed;
    int keywords = 0;   // rows its lookups found, new ones included
    int newRows = 0;    // rows it added to the table
    int lookups = 0;    // lookups answered, failed ones included
    int failed = 0;     // lookups that failed (no answer, or one no format could read)
    int refused = 0;    // lookups a service refused
    qint64 timeMs = 0;  // from its first lookup to its last answer
    ERunStatus status = ERunStatus::kDone;

    // Lookups were made and each one failed: the seed is reported and the list goes on.
    bool FailedEntirely() const { return lookups > 0 && failed == lookups; }
    bool operator==(const SSeedSummary&) const = default;
};

// Where a list run stands: the seed being harvested (1-based) of how many.
struct SSeedListProgress {
    int seed = 0;       // 0 when no list runs
    int seedCount = 0;

    bool IsList() const { return seedCount > 0; }
};

// What a list would ask before anything is asked: the "--dry-run" figures.
struct SSeedListPlan {
    int seeds = 0;
    int lookups = 0;             // over every source of the run, at least: Google's first answer may add phrases
    qint64 estimatedMs = 0;      // the sources run side by side, each at its pace
};

// Each source's milliseconds per lookup as the harvest knows them (the mean time of this
// program's answers); -1 where not known, which takes the time its host's pace assumes.
using SourcePaces = std::array<qint64, kServiceCount>;
inline SourcePaces UnknownPaces()
{
    SourcePaces paces;
    paces.fill(-1);
    return paces;
}

// The lookups a list of seeds plans in languageText with options (letters,
// modifiers, sources), and the time they take at paces and at the pace of each source's host; a pause still to be
// waited out (pauseLeftMs, per source) comes on top.
SSeedListPlan PlanSeedList(const QStringList& seeds, const QString& languageText, const SHarvestOptions& options,
                           const SourcePaces& paces, const SourcePaces& pauseLeftMs = {});

// "seed 12 of 40"; empty when no list runs.
QString SeedProgressText(const SSeedListProgress& progress);
// One line of the summary: "red shoes: 80 keywords (65 new), 54 lookups, 2 failed, 1 refused, 1:05, done".
QString SeedSummaryLine(const SSeedSummary& summary);
// The list's sums at its end: "Done: 40 seeds, 800 found (650 new), 2160 lookups, 3 failed, 1 refused";
// "Stopped: 12 of 40 seeds, ..." for a stopped list (seedCount: the list's length).
QString SeedListTotalText(const std::vector<SSeedSummary>& summaries, int seedCount, bool stopped);
// The status line at a list's end: "Done: 10 seeds, 781 found (713 new), 4,200 lookups", then
// ", 3 failed, 1 refused" where there were any; "Stopped: 4 of 10 seeds, ..." for a stopped list.
QString SeedListStatusText(const std::vector<SSeedSummary>& summaries, int seedCount, bool stopped);
// The summary as a file: CSV (a header line, then one line per seed, RFC 4180, UTF-8)
// or JSON (an array of objects); timeMs in milliseconds, status as the history names it.
QByteArray SeedSummariesCsv(const std::vector<SSeedSummary>& summaries);
QByteArray SeedSummariesJson(const std::vector<SSeedSummary>& summaries);
