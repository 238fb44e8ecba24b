#pragma once
#include "engine/HarvestEngine.h"

#include <QObject>
#include <QTimer>

class CGenericTableData;
class CLookupScheduler;

// One harvest of quenbrook-cli: drives the engine with the window's timer
// (stop rule, queue step) until the run is idle, and shows the status line on
// standard error, or a one-line progress display while that is a terminal.
class CHarvestRun : public QObject, public IHarvestView {
    Q_OBJECT
public:
    CHarvestRun(CHarvestEngine& engine, CLookupScheduler& scheduler, CGenericTableData& table, int tickMs,
                bool progressDisplay);

    // Starts the timer; Finished is emitted on the first tick that finds the run idle.
    void Start();

    // --verbose: the lookups' own status texts go to standard error too.
    void SetVerbose(bool verbose) { m_verbose = verbose; }

    void SetStatusText(const QString& text) override;
    void AddActivity(const QString& source, const QString& text) override;

    // Not a terminal: the progress goes out as a line this often at most.
    static constexpr qint64 kProgressLineMs = 10000;
    // The progress line cut to a terminal's width, so that it never wraps.
    static QString FitToWidth(const QString& line, int columns);

    // The signal (SIGINT, SIGTERM or SIGHUP) that stopped the run; 0 when none did.
    static int StopSignal();

signals:
    void Finished();

private:
    void OnTick();
    void ShowProgress();
    QString ProgressLine() const;
    // A status text for standard error: on a terminal above the progress line, which it redraws.
    void PrintLine(const QString& text);

    CHarvestEngine& m_engine;
    CLookupScheduler& m_scheduler;
    CGenericTableData& m_table;
    QTimer m_timer;
    bool m_progressDisplay;
    bool m_progressShown = false;
    bool m_verbose = false;
    qint64 m_progressLineDueMs = -1;
    QString m_lastProgress;
    QString m_lastStatus;
};
