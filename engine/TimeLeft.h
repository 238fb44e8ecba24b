#pragma once
#include "engine/SuggestServices.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// What one source of a run still has to do, as the time-left estimate sees it.
struct SSourceWork {
    QString paceKey;          // sources on one host are asked one at a time (CSourcePacing)
    qint64 lookupsLeft = 0;   // in the seed going on and the seeds after it
    qint64 msPerLookup = 0;   // its share of the host's time per lookup: answer and waits
    qint64 pauseLeftMs = 0;   // a refusal's pause still to be waited out
};

// The time a run still takes: sources on different hosts go side by side, those on one host
// one after another, and a pause holds up its host. -1 when nothing is left to estimate.
qint64 EstimateTimeLeftMs(const std::vector<SSourceWork>& work);

// What a lookup takes before its source has answered any: an answer's time, the host's
// interval with its mean random part, and for Google its own pacing (every third lookup
// waits for the window's tick a second after the host's last answer; a second before each phrase).
qint64 AssumedLookupMs(EHarvestService service, qint64 intervalMs);
// The least a lookup of the service takes on average whatever its answers say: Google's
// deferred lookups wait a second after the host's last answer, and a second goes before each phrase.
qint64 LeastLookupMs(EHarvestService service);
// The time per lookup from answers seen so far (their mean, pauses left out), at least leastMs.
// It leans high while there are few answers (half a lookup's worth shared over them), so that
// a steady run's estimate comes down to the truth rather than up to it. sharing: how many
// sources are asked on the host, whose lookups the measured time holds too. Without answers, assumedMs.
qint64 LookupMsFrom(qint64 assumedMs, double meanMs, int answers, int sharing, qint64 leastMs = 0);

// Keeps the time left on show from rising without a cause: between causes it counts down
// with the clock and follows the estimate down, never up, unless the estimate turns out
// plainly too low (half as much again and ten seconds more).
class CTimeLeftSmoother {
public:
    // computedMs: the estimate now (-1: none); cause: a refusal's pause or more lookups planned
    // since the last call. Returns what to show.
    qint64 Next(qint64 computedMs, qint64 nowMs, bool cause);
    void Reset() { m_shownMs = -1; }

private:
    qint64 m_shownMs = -1;
    qint64 m_atMs = 0;
};
