#include "engine/SourceChain.h"

#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "engine/Refusals.h"

#include <QtGlobal>

namespace {
// Unreadable answers in a row after which a format counts as gone: one odd answer
// (an error page, a hiccup) is no reason to give up a whole walk.
constexpr int kUnreadableInARow = 3;

// How much of each new answer interval the smoothed pace takes in.
constexpr double kPaceWeight = 0.3;
}

void CSourceChain::StepPastLookup()
{
    if (InModifierLookups())
        ++m_cursor.modifier;
    else
        ++m_cursor.letter;
}

int CSourceChain::LookupsLeft(int phraseCount, int letterCount, int modifierCount) const
{
    return LookupsLeftFrom(phraseCount, m_cursor.phrase, m_cursor.letter, letterCount, modifierCount,
                           m_cursor.modifier);
}

void CSourceChain::ResetCounts(qint64 nowMs)
{
    m_done = 0;
    m_failed = 0;
    m_inFlight = false;
    m_refusalsInSeed = 0;
    m_askedFormat = -1;
    m_unreadableInRow = 0;
    // A format that failed once may answer again: each run (and seed) tries them all anew.
    m_dropped.clear();
    m_lastAnswerMs = nowMs;
}

void CSourceChain::StartRun(qint64 nowMs)
{
    ResetCounts(nowMs);
    m_refusalsInRun = 0;
    m_ended = false;
    m_endedWhy.clear();
    m_paused = false;
    m_pausedUntil = 0;
    m_paceMs = -1;
    m_answerMsTotal = 0;
    m_answers = 0;
}

bool CSourceChain::StartSeed(qint64 nowMs)
{
    // The step between two seeds is no part of the pace, which goes on from seed to seed.
    ResetCounts(nowMs);
    m_announceFormat = false;
    if (m_refusalsInRun >= kRefusalsEndingTheChain)
        return false;
    m_ended = false;
    m_endedWhy.clear();
    m_paused = false;
    return true;
}

int CSourceChain::FixedFormat() const
{
    const STextSetting* setting = SuggestSource(m_service).formatSetting;
    return setting ? AnswerFormatIndex(m_service, ReadSetting(*setting).trimmed()) : -1;
}

int CSourceChain::CurrentFormat() const
{
    const int fixed = FixedFormat();
    if (fixed >= 0)
        return fixed;
    const int count = int(AnswerFormats(m_service).size());
    for (int i = 0; i < count; ++i)
        if (i >= m_dropped.size() || !m_dropped[i])
            return i;
    return -1;
}

bool CSourceChain::IsLastFormat(int format) const
{
    for (int f = 0; f < int(AnswerFormats(m_service).size()); ++f)
        if (f != format && (f >= m_dropped.size() || !m_dropped[f]))
            return false;
    return true;
}

int CSourceChain::DropFormat(int format)
{
    const int count = int(AnswerFormats(m_service).size());
    if (m_dropped.size() < count)
        m_dropped.resize(count, false);
    m_dropped[format] = true;
    const int next = CurrentFormat();
    if (next >= 0)
        m_announceFormat = true;
    return next;
}

bool CSourceChain::NoteUnreadable()
{
    if (++m_unreadableInRow < kUnreadableInARow)
        return false;
    m_unreadableInRow = 0;
    return true;
}

void CSourceChain::CountAnswered(qint64 nowMs)
{
    ++m_done;
    const double interval = double(nowMs - m_lastAnswerMs);
    m_paceMs = m_paceMs < 0 ? interval : m_paceMs + kPaceWeight * (interval - m_paceMs);
    m_answerMsTotal += nowMs - m_lastAnswerMs;
    ++m_answers;
    m_lastAnswerMs = nowMs;
    m_inFlight = false;
}

void CSourceChain::End(const QString& why)
{
    m_ended = true;
    m_endedWhy = why;
    m_inFlight = false;
}

void CSourceChain::NoteRefusal()
{
    ++m_refusals;
    ++m_refusalsInRun;
    ++m_refusalsInSeed;
}

qint64 CSourceChain::PauseRemainingMs(qint64 nowMs) const
{
    return m_paused ? qMax<qint64>(0, m_pausedUntil - nowMs) : 0;
}

bool CSourceChain::EndPause()
{
    if (!m_paused)
        return false;
    m_paused = false;
    m_inFlight = false;   // the refused lookup is not asked again in this run
    return true;
}

SRunState::SChain CSourceChain::Saved(qint64 nowMs, qint64 epochMs) const
{
    // A pause is kept in wall time, which goes on while the program is not running.
    std::optional<qint64> deadline;
    if (m_pausedUntil > nowMs)
        deadline = epochMs + (m_pausedUntil - nowMs);
    return {m_cursor.phrase, m_cursor.letter, deadline, m_cursor.modifier};
}

bool CSourceChain::RestorePause(const SRunState::SChain& saved, qint64 nowMs, qint64 epochMs)
{
    if (!saved.pausedUntilEpochMs || *saved.pausedUntilEpochMs <= epochMs)
        return false;
    m_pausedUntil = nowMs + qMin(*saved.pausedUntilEpochMs - epochMs, kLongestPauseMs);
    return true;
}
