#pragma once
#include "history/HistoryDatabase.h"

#include <QString>
#include <QStringList>

// What a run is, as the history keeps it.
struct SRunDescription {
    QString seed;
    QString language;
    QString country;
    QString sources;     // "Google,Bing"
    QString letters;     // "a-z", "language", "a-z,digits", ...
    QString modifiers;   // "questions,prepositions" or empty
};

// What the harvest tells the history, on the window thread. Each call only
// hands its facts over: it never waits for the database.
class IRunRecorder {
public:
    virtual ~IRunRecorder() = default;
    virtual void RunStarted(const SRunDescription& run) = 0;
    // The unfinished run of the same seed, language and country goes on in its own record.
    virtual void RunResumed(const SRunDescription& run) = 0;
    // One lookup of a source that came back; suggestions in their order (the first is position 1).
    virtual void LookupDone(const QString& source, const QString& query, ELookupOutcome outcome,
                            const QStringList& suggestions)
        = 0;
    virtual void RunEnded(ERunStatus status) = 0;
};
