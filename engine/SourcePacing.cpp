/*
 * Decides when the next lookup may go out, from one record per pacing key that holds the sources
 * using it, a busy flag and the earliest next time. PaceKey gives the key, WaitMs registers the
 * source and tells the wait, NoteSent marks the key busy, and NoteAnswered or ForgetUnsent frees
 * it. Only an answer sets a new earliest time, so the interval runs from an answer to the next
 * lookup.
 */
#include "engine/SourcePacing.h"

#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "http/LookupScheduler.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <memory>
#include <random>

CSourcePacing::CSourcePacing()
{
    // A std::function must be copyable; through the shared pointer its copies draw from one
    // generator instead of each repeating the same sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    m_random = [engine] { return std::uniform_int_distribution<int>(0, 32767)(*engine); };
}

QString CSourcePacing::PaceKey(EHarvestService service, const QString& address)
{
    const QString host = AsciiLower(CLookupScheduler::HostOfUrl(address));
    const STextSetting& setting = SuggestHostSetting(service);
    const QString configured = SuggestHost(service);
    if (EqualsNoCase(configured, setting.Default()))
        return host;
    return ServiceTag(service) + QLatin1Char('@') + host;
}

qint64 CSourcePacing::MinIntervalMs(EHarvestService service)
{
    return std::max(0, ReadSetting(SuggestSource(service).intervalSetting));
}

void CSourcePacing::StartRun()
{
    for (SHostPace& pace : m_paces) {
        pace.services = 0;
        pace.busy = false;
    }
    std::fill(std::begin(m_sent), std::end(m_sent), false);
}

CSourcePacing::SHostPace& CSourcePacing::Pace(const QString& key)
{
    for (SHostPace& pace : m_paces)
        if (pace.key == key)
            return pace;
    // The returned reference holds only until the next new key, since push_back may move the
    // records.
    m_paces.push_back(SHostPace{key});
    return m_paces.back();
}

const CSourcePacing::SHostPace* CSourcePacing::FindPace(const QString& key) const
{
    for (const SHostPace& pace : m_paces)
        if (pace.key == key)
            return &pace;
    return nullptr;
}

qint64 CSourcePacing::WaitMs(EHarvestService service, const QString& key, qint64 nowMs)
{
    SHostPace& pace = Pace(key);
    pace.services |= 1u << int(service);
    if (pace.busy)
        return -1;
    return std::max<qint64>(0, pace.nextAtMs - nowMs);
}

void CSourcePacing::NoteSent(EHarvestService service, const QString& key)
{
    SHostPace& pace = Pace(key);
    pace.services |= 1u << int(service);
    pace.busy = true;
    m_lastKey[int(service)] = key;
    m_sent[int(service)] = true;
}

void CSourcePacing::NoteAnswered(EHarvestService service, qint64 nowMs)
{
    // After ForgetUnsent, or on a second report, nothing is marked as sent, so the busy flag and
    // the next time stay as they are.
    if (!m_sent[int(service)])
        return;
    m_sent[int(service)] = false;
    SHostPace& pace = Pace(m_lastKey[int(service)]);
    pace.busy = false;
    const qint64 interval = IntervalMs(pace.key);
    // An interval of 1000 ms gives a remainder of 0 to 250, so the next lookup waits 1000 to 1250
    // ms from this answer.
    const qint64 jitter = interval > 0 ? qint64(m_random()) % (interval / 4 + 1) : 0;
    pace.nextAtMs = nowMs + interval + jitter;
}

void CSourcePacing::ForgetUnsent(EHarvestService service)
{
    if (!m_sent[int(service)])
        return;
    m_sent[int(service)] = false;
    Pace(m_lastKey[int(service)]).busy = false;
}

qint64 CSourcePacing::IntervalMs(const QString& key) const
{
    const SHostPace* pace = FindPace(key);
    if (!pace)
        return 0;
    qint64 interval = 0;
    for (const EHarvestService service : kAllServices)
        if (pace->services & (1u << int(service)))
            interval = std::max(interval, MinIntervalMs(service));
    return interval;
}
