#pragma once
#include "engine/SuggestServices.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// The pace of the services. Each service's own host is asked at most once at a time, and
// not again until its least interval (the "... Min Interval" setting) and a random part of
// up to a quarter of it have passed since its last answer: a burst of lookups is what gets
// a client blocked. Sources on one host of their own (YouTube on Google's) are paced as
// one, at the longest interval of theirs in the run; a host the user set (one local
// service for every source) paces each source by itself. Lives on the window thread.
class CSourcePacing {
public:
    CSourcePacing();

    // What a lookup of the service at that address is paced by: the address's host when the
    // service is asked at its own host, else the source at that host.
    static QString PaceKey(EHarvestService service, const QString& address);
    // The service's "... Min Interval" in milliseconds (0 for a negative setting).
    static qint64 MinIntervalMs(EHarvestService service);
    // The random part of each wait is random() % (interval / 4 + 1), random() giving 0 to 32767.
    void SetRandomSource(std::function<int()> random) { m_random = std::move(random); }

    // A run starts: its sources make up the hosts' intervals anew; when each host may be asked next stays.
    void StartRun();
    // Milliseconds until a lookup of the service may go out on key; 0: now; -1: another lookup
    // of the key is on its way, so its answer comes first.
    qint64 WaitMs(EHarvestService service, const QString& key, qint64 nowMs);
    // The lookup goes out now (or waits in the scheduler's pending list, which paces it further).
    void NoteSent(EHarvestService service, const QString& key);
    // The service's lookup on its way has answered (or failed): the next may go after the interval.
    void NoteAnswered(EHarvestService service, qint64 nowMs);
    // Stop: the lookups still to be sent are dropped; answers of those on their way still count.
    void ForgetUnsent(EHarvestService service);

    // The interval of the key as the run's sources on it make it, and the mean random part on top.
    qint64 IntervalMs(const QString& key) const;
    static qint64 MeanJitterMs(qint64 intervalMs) { return intervalMs / 8; }
    // The key of the service's lookup on its way or last sent; empty before its first.
    QString KeyOf(EHarvestService service) const { return m_lastKey[int(service)]; }

private:
    struct SHostPace {
        QString key;
        unsigned services = 0;   // the run's sources paced on it, one bit per EHarvestService
        bool busy = false;
        qint64 nextAtMs = 0;
    };
    SHostPace& Pace(const QString& key);
    const SHostPace* FindPace(const QString& key) const;

    std::vector<SHostPace> m_paces;
    QString m_lastKey[kServiceCount];
    bool m_sent[kServiceCount] = {};
    std::function<int()> m_random;
};
