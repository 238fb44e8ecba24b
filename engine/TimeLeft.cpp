#include "engine/TimeLeft.h"

#include "engine/SourcePacing.h"

#include <QHash>

#include <algorithm>

namespace {
// An answer of a service over the internet, before any was seen.
constexpr qint64 kAssumedAnswerMs = 150;
// Google's deferred lookup (every third) waits for a tick of the window's 2 s timer that
// comes a second after the host's last answer: two seconds on average.
constexpr qint64 kGoogleDeferredWaitMs = 2000;
constexpr qint64 kGooglePhraseWaitMs = 1000;
constexpr qint64 kLookupsPerPhrase = 27;
// Google's deferred lookup waits at least a second after the host's last answer.
constexpr qint64 kGoogleDeferredLeastMs = 1000;
// How far the first answers' mean is taken above itself: half of it after one answer, a tenth after five.
constexpr double kEarlyLean = 0.5;
}

qint64 EstimateTimeLeftMs(const std::vector<SSourceWork>& work)
{
    if (work.empty())
        return -1;
    QHash<QString, qint64> hostMs;
    QHash<QString, qint64> hostPause;
    for (const SSourceWork& w : work) {
        hostMs[w.paceKey] += w.lookupsLeft * w.msPerLookup;
        if (w.lookupsLeft > 0)
            hostPause[w.paceKey] = std::max(hostPause.value(w.paceKey), w.pauseLeftMs);
    }
    qint64 left = 0;
    for (auto it = hostMs.cbegin(); it != hostMs.cend(); ++it)
        left = std::max(left, it.value() + hostPause.value(it.key()));
    return left;
}

qint64 AssumedLookupMs(EHarvestService service, qint64 intervalMs)
{
    qint64 ms = kAssumedAnswerMs + intervalMs + CSourcePacing::MeanJitterMs(intervalMs);
    if (service == EHarvestService::kGoogle)
        ms += kGoogleDeferredWaitMs / 3 + kGooglePhraseWaitMs / kLookupsPerPhrase;
    return ms;
}

qint64 LeastLookupMs(EHarvestService service)
{
    return service == EHarvestService::kGoogle ? kGoogleDeferredLeastMs / 3 + kGooglePhraseWaitMs / kLookupsPerPhrase
                                               : 0;
}

qint64 LookupMsFrom(qint64 assumedMs, double meanMs, int answers, int sharing, qint64 leastMs)
{
    if (answers <= 0 || meanMs < 0)
        return assumedMs;
    const double measured = meanMs / std::max(1, sharing) * (1.0 + kEarlyLean / answers);
    return std::max(leastMs, qint64(measured));
}

qint64 CTimeLeftSmoother::Next(qint64 computedMs, qint64 nowMs, bool cause)
{
    if (computedMs < 0)
        return m_shownMs < 0 ? -1 : std::max<qint64>(0, m_shownMs - (nowMs - m_atMs));
    const qint64 countdown = m_shownMs < 0 ? -1 : std::max<qint64>(0, m_shownMs - (nowMs - m_atMs));
    qint64 shown = computedMs;
    if (countdown >= 0 && !cause && computedMs > countdown
        && computedMs <= countdown + std::max<qint64>(10000, countdown / 2))
        shown = countdown;
    m_shownMs = shown;
    m_atMs = nowMs;
    return shown;
}
