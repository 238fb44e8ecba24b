#pragma once
#include <QString>
#include <QStringList>

// What the harvest engine needs of the lookup scheduler: start a lookup at
// once and know how many are in progress. Tests stand a fake in its place.
class ILookupStarter {
public:
    virtual ~ILookupStarter() = default;
    // Starts one lookup at once, outside the connection limit and host pause.
    virtual bool StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                             const QString& acceptType)
        = 0;
    // The number of lookups in progress (started and not yet reported).
    virtual int LookupsInProgress() const = 0;
};

// What the job saw of a finished lookup besides its texts: enough to tell a
// service's refusal from an answer.
struct SLookupReply {
    int status = 0;          // status of the last response; 0 when none came
    QStringList redirects;   // every address a redirect led to, in order
    QString headers;         // raw header block of the last response
};

// The two hooks through which finished lookups and their status texts reach the owner.
class ILookupHooks {
public:
    virtual ~ILookupHooks() = default;
    // Called once per finished lookup, while the job still counts as in progress.
    virtual bool OnLookupResult(const QString& part1, const QString& part2, const QString& content,
                                const QString& detail, bool success)
        = 0;
    // The scheduler calls this one; owners that need more than the texts override it.
    virtual bool OnLookupReply(const QString& part1, const QString& part2, const QString& content,
                               const QString& detail, bool success, const SLookupReply& /*reply*/)
    {
        return OnLookupResult(part1, part2, content, detail, success);
    }
    virtual void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) = 0;
};
