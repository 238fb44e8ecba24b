#pragma once
#include <QStringList>

// quenbrook-cli history, diff and watch: the run history from the command line.
// usage prints a usage error (with the command's usage) and gives its exit status.
using UsageFn = int (*)(const QString& problem);

extern const char* const kHistorySynopsis;
extern const char* const kHistoryHelp;
int HistoryCommand(QStringList args, UsageFn usage);

extern const char* const kDiffSynopsis;
extern const char* const kDiffHelp;
// Exits 0 when nothing changed, 3 when something did.
int DiffCommand(QStringList args, UsageFn usage);

extern const char* const kWatchSynopsis;
extern const char* const kWatchHelp;
int WatchCommand(QStringList args, UsageFn usage);

// The systemd user service and timer that harvest SEED and compare it every `days` days.
struct SWatchUnits {
    QString name;   // "quenbrook-watch-red-shoes-1a2b3c4d" (the files add .service and .timer)
    QString service;
    QString timer;
};
SWatchUnits MakeWatchUnits(const QString& seed, int days, const QString& cliPath);
