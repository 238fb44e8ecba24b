#pragma once
#include "engine/AnswerFormats.h"
#include "http/LookupInterfaces.h"

#include <QString>

#include <optional>

// How a suggestion service says "not now", and how long the harvest then leaves it alone.

inline constexpr qint64 kFirstPauseMs = 180 * 1000;
inline constexpr qint64 kLongestPauseMs = 3600 * 1000;
inline constexpr int kRefusalsEndingTheChain = 5;

// The signal of the source's table of refusals (SSuggestSource::refusals) that the lookup's
// answer shows, or null when the service did not refuse. content is the answer text, or the
// error text of a failed lookup.
const SRefusalSignal* RefusalSignal(EHarvestService service, const QString& content, bool success,
                                    const SLookupReply& reply);
bool IsRefusal(EHarvestService service, const QString& content, bool success, const SLookupReply& reply);

// The value of the first header of that name in a raw header block (name
// compared ignoring A-Z letter case), trimmed; a null text when absent.
QString HeaderValue(const QString& headers, const QString& name);

// The wait that a Retry-After header asks for, in milliseconds, capped at one
// hour: delta-seconds, or an HTTP date taken against nowEpochMs (a date in the
// past asks for no wait). None when the header is absent or unreadable.
std::optional<qint64> RetryAfterMs(const QString& headers, qint64 nowEpochMs);

// The pause after a refusal without Retry-After: 180 s for the service's first
// refusal in the program run, doubling for each further one, capped at one hour.
qint64 DefaultPauseMs(int refusalNumber);
