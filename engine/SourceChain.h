#pragma once
#include "engine/RunState.h"
#include "engine/SuggestServices.h"

#include <QList>
#include <QString>

#include <utility>

// One source's chain of lookups through a run: where it is in the walk, which answer
// format it asks in, its pause and refusals, its counts and pace, and what a resume keeps
// of it. It knows nothing of the table, the pending list or the other chains.
class CSourceChain {
public:
    struct SCursor {
        int phrase = 0;
        int letter = 0;      // 0: the phrase alone; 1..: followed by that letter of the walk
        int modifier = -1;   // -1 while walking the phrases; then the next modifier lookup of the seed
    };

    explicit CSourceChain(EHarvestService service = EHarvestService::kGoogle) : m_service(service) { }
    EHarvestService Service() const { return m_service; }

    // Where the chain is. It moves only when a lookup is answered, so until then it names the lookup asked.
    SCursor& Cursor() { return m_cursor; }
    const SCursor& Cursor() const { return m_cursor; }
    // A flag of the cursor rather than "past the last phrase": phrases that the first
    // Google answer adds later must not pull another chain back out of its modifiers.
    bool InModifierLookups() const { return m_cursor.modifier >= 0; }
    // The lookup asked is done with: on to the next letter, or the next modifier.
    void StepPastLookup();
    // Back to the walk's start.
    void Rewind() { m_cursor = SCursor(); }
    // Lookups still to come over a walk of that size: the rest of it from the cursor on, then the modifier lookups.
    int LookupsLeft(int phraseCount, int letterCount, int modifierCount) const;

    // A run starts: its counts, pause and formats anew; the refusals of the program run stay.
    void StartRun(qint64 nowMs);
    // A list's next seed starts, with its counts and formats anew. False
    // when the source refused too often in this run: it is left alone for the rest of the
    // list, and stays ended. Otherwise a pause still to go is known from PausedUntil.
    bool StartSeed(qint64 nowMs);

    // The "... Suggest Format" setting names one format (its index), or -1 for "auto".
    int FixedFormat() const;
    bool IsAutomatic() const { return FixedFormat() < 0; }
    // The format the next lookup uses: the fixed one, or the first that has not been dropped; -1 when none is left.
    int CurrentFormat() const;
    // The format of the lookup in flight (or the current one when none was asked).
    int AskedFormat() const { return m_askedFormat >= 0 ? m_askedFormat : CurrentFormat(); }
    // Every format but that one has been dropped.
    bool IsLastFormat(int format) const;
    // The format did not answer: the next one takes over, and is named with its first
    // readable answer. Answers the next format, -1 when none is left.
    int DropFormat(int format);
    // An answer that the format could not read; true when that makes too many in a row
    // (the count starts again).
    bool NoteUnreadable();
    void NoteReadable() { m_unreadableInRow = 0; }
    // True once after a format gave way, so that its first answer is told.
    bool TakeFormatAnnouncement() { return std::exchange(m_announceFormat, false); }

    // A lookup goes out in the current format (or waits for its turn).
    void NoteAsked()
    {
        m_askedFormat = CurrentFormat();
        m_inFlight = true;
    }
    // Its chain has a lookup started, pending or waiting out a pause.
    bool InFlight() const { return m_inFlight; }
    void SetInFlight(bool inFlight) { m_inFlight = inFlight; }
    // Lookups of this run that the service answered, failed ones included.
    int Done() const { return m_done; }
    int Failed() const { return m_failed; }
    void CountFailed()
    {
        ++m_done;
        ++m_failed;
    }
    // An answer arrived: counted, taken into the pace, and nothing is in flight any more.
    void CountAnswered(qint64 nowMs);
    // The pace of its answers, smoothed so that one slow or quick answer does not swing the
    // estimate; the time waited out in pauses is not part of it. -1 until the first answer.
    double PaceMs() const { return m_paceMs; }
    // The mean time per answer in the run (seeds of a list together), pauses left out: steadier
    // than the pace where the waits differ from lookup to lookup (Google's deferred ones). -1 before any.
    double MeanAnswerMs() const { return m_answers > 0 ? double(m_answerMsTotal) / m_answers : -1; }
    int AnswersInRun() const { return m_answers; }

    // The chain ended before its plan did, and why, as the status line said it.
    bool IsEnded() const { return m_ended; }
    const QString& EndedWhy() const { return m_endedWhy; }
    void End(const QString& why);

    // A refusal of the service, counted in the run, the seed and the program run.
    void NoteRefusal();
    int Refusals() const { return m_refusals; }
    int RefusalsInRun() const { return m_refusalsInRun; }
    int RefusalsInSeed() const { return m_refusalsInSeed; }

    // Paused after a refusal: nothing is sent to the service until the clock reaches PausedUntil.
    bool IsPaused() const { return m_paused; }
    // The clock's ms; kept after Stop so that the saved run knows it.
    qint64 PausedUntil() const { return m_pausedUntil; }
    void PauseUntil(qint64 untilMs)
    {
        m_paused = true;
        m_pausedUntil = untilMs;
    }
    // The end of a pause that is not waited out here, for the list's next seeds and the saved run.
    void KeepPauseUntil(qint64 untilMs) { m_pausedUntil = untilMs; }
    // The chain's lookup waits out the pause known from PausedUntil.
    void WaitOutPause()
    {
        m_paused = true;
        m_inFlight = true;
    }
    qint64 PauseRemainingMs(qint64 nowMs) const;
    bool IsPauseOver(qint64 nowMs) const { return m_paused && nowMs >= m_pausedUntil; }
    // The pause is over: the time it took is no part of the pace.
    void Resume(qint64 nowMs)
    {
        m_paused = false;
        m_lastAnswerMs = nowMs;
    }
    // Stop ends a pause, and the refused lookup with it; true when the chain was paused.
    bool EndPause();

    // What a resume keeps of the chain: its cursor, and a pause still to go in wall time.
    SRunState::SChain Saved(qint64 nowMs, qint64 epochMs) const;
    void RestoreCursor(const SRunState::SChain& saved) { m_cursor = SCursor{saved.phrase, saved.letter, saved.modifier}; }
    // A pause that the service asked for still holds after a restart, in wall time (at most
    // the longest pause from now). True when it does; PausedUntil then tells its end.
    bool RestorePause(const SRunState::SChain& saved, qint64 nowMs, qint64 epochMs);

private:
    void ResetCounts(qint64 nowMs);

    EHarvestService m_service;
    SCursor m_cursor;
    // This run (or seed of a list).
    int m_done = 0;
    int m_failed = 0;
    bool m_inFlight = false;
    int m_refusalsInRun = 0;
    int m_refusalsInSeed = 0;
    bool m_ended = false;
    QString m_endedWhy;
    bool m_paused = false;
    qint64 m_pausedUntil = 0;
    int m_askedFormat = -1;     // format of the lookup in flight or pending
    int m_unreadableInRow = 0;  // answers in a row that the current format could not read
    QList<bool> m_dropped;      // formats that did not answer in "auto"
    bool m_announceFormat = false;
    double m_paceMs = -1;
    qint64 m_answerMsTotal = 0;
    int m_answers = 0;
    qint64 m_lastAnswerMs = 0;
    // This program run.
    int m_refusals = 0;
};
