#pragma once
// The run history at the size of a long-watched seed: 1,000 runs of 1,000
// suggestions each (100 lookups of 10), 1,000,000 observations, for the
// benchmarks of reading it and of recording beside it.
#include "history/HistoryRecorder.h"

#include <QTemporaryDir>

namespace BigHistory {
constexpr int kRuns = 1000;
constexpr int kLookupsPerRun = 100;
constexpr int kSuggestionsPerLookup = 10;

inline const SRunDescription kRun{QStringLiteral("red shoes"), QStringLiteral("en:English"), QStringLiteral("US"),
                                  QStringLiteral("Google,Bing"), QStringLiteral("a-z"), QString()};

// Lookup l of run r: ten suggestions that drift a little from run to run, so runs differ.
inline QStringList Answer(int run, int lookup)
{
    QStringList items;
    for (int i = 0; i < kSuggestionsPerLookup; ++i)
        items.append(QStringLiteral("red shoes %1 %2").arg(lookup).arg((i + run / 7 + (i * run) % 3) % 14));
    return items;
}

// Run number r of the shape the big history's runs have, under run's seed: every lookup
// answered, half by Google and half by Bing.
inline void RecordRun(CHistoryRecorder& recorder, const SRunDescription& run, int r)
{
    recorder.RunStarted(run);
    for (int l = 0; l < kLookupsPerRun; ++l)
        recorder.LookupDone(l % 2 ? QStringLiteral("Bing") : QStringLiteral("Google"),
                            run.seed + QStringLiteral(" %1").arg(l), ELookupOutcome::kAnswered, Answer(r, l));
    recorder.RunEnded(ERunStatus::kDone);
}

// Built once for the whole program, in a folder of its own.
inline const QString& Path()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("history.sqlite"));
        CHistoryRecorder recorder(p);
        for (int r = 0; r < kRuns; ++r)
            RecordRun(recorder, kRun, r);
        recorder.Flush();
        return p;
    }();
    return path;
}
}
