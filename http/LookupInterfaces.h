#pragma once
#include <QString>

// What the harvest engine needs of the lookup scheduler: start a lookup at
// once and know how many are in progress. Tests stand a fake in its place.
class ILookupStarter {
public:
    virtual ~ILookupStarter() = default;
    // Starts one lookup at once, outside the connection limit and host pause.
    virtual bool StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                             const QString& acceptType) = 0;
    // The number of lookups in progress (started and not yet reported).
    virtual int LookupsInProgress() const = 0;
};

// The two hooks through which finished lookups and their status texts reach the owner.
class ILookupHooks {
public:
    virtual ~ILookupHooks() = default;
    // Called once per finished lookup, while the job still counts as in progress.
    virtual bool OnLookupResult(const QString& part1, const QString& part2, const QString& content,
                                const QString& detail, bool success) = 0;
    virtual void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) = 0;
};
