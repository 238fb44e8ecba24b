#pragma once
#include "engine/SeedListRun.h"
#include "engine/SuggestServices.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// How far one suggestion service has come in the run that is going on.
struct SServiceProgress {
    int done = 0;             // lookups answered in this run, failed ones included
    int failed = 0;           // of those, the failed ones
    int planned = 0;          // done plus the lookups the plan still holds for the service
    qint64 timeLeftMs = -1;   // what its remaining lookups take at its pace so far; -1: not known yet
    qint64 pauseLeftMs = 0;   // above 0 while a refusal pause keeps the service waiting

    bool operator==(const SServiceProgress&) const = default;
};

// The progress display of a run, and the summary that stays when it has ended.
struct SRunProgress {
    unsigned sources = 0b11;   // the services the run asks, one bit per EHarvestService
    SServiceProgress services[kServiceCount];
    int keywords = 0;      // rows of the results table
    int newRows = 0;       // rows added since the run started
    int found = 0;         // rows the run found, new ones included
    bool stopped = false;  // the run was ended by "Stop" (or the stop rule)
    QString lastFailure;   // the text of the run's last failed lookup
    // Why each service's lookups ended early in this run; empty where they did not.
    QString ended[kServiceCount];
    // In a list run, the seed being harvested; the services' counts then cover the whole list.
    SSeedListProgress list;
    // The run's time left as the harvest estimates it (its hosts' paces, the lookups of every
    // chain and of the list's seeds to come, the pauses), kept from rising without a cause;
    // -1 while not known. Unset: the longest of the services' estimates.
    std::optional<qint64> runTimeLeftMs;

    bool Asks(EHarvestService service) const { return sources & (1u << int(service)); }
    SServiceProgress& Of(EHarvestService service) { return services[int(service)]; }
    const SServiceProgress& Of(EHarvestService service) const { return services[int(service)]; }
    // Sums over the services the run asks.
    int Done() const;
    int Failed() const;
    int Planned() const;
    // Lookups were made and every one failed before an answer came: no service could be reached.
    bool NoServiceReached() const { return Done() > 0 && Failed() == Done(); }
    // runTimeLeftMs, else the longest of the services' estimates (they run side by side); -1 while none is known.
    qint64 TimeLeftMs() const;
};

// "about 40 s", "about 3 min"
QString TimeLeftText(qint64 ms);
// "Google 12/54, Bing 20/54 lookups, about 40 s left, 2 failed: <text>" (in a list run
// "..., Bing 20/54 lookups, seed 12 of 40, about 40 s left, ..."), each
// service the run asks in its order; a paused service shows its countdown:
// "Google 12/54 (paused 42 s)".
QString RunProgressText(const SRunProgress& progress);
// "Done: 80 found (65 new), 131 keywords, 54 lookups, 2 failed: <last failure>"; "Stopped: ..."
// for a stopped run; a run that reached no service names where the hosts are set; then for
// each source whose lookups ended early why: ". DuckDuckGo answers in none of its formats; its lookups end"
QString RunSummaryText(const SRunProgress& progress);
