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

    void SetStatusText(const QString& text) override;

    // The signal (SIGINT, SIGTERM or SIGHUP) that stopped the run; 0 when none did.
    static int StopSignal();

signals:
    void Finished();

private:
    void OnTick();
    void ShowProgress();

    CHarvestEngine& m_engine;
    CLookupScheduler& m_scheduler;
    CGenericTableData& m_table;
    QTimer m_timer;
    bool m_progressDisplay;
    bool m_progressShown = false;
    QString m_lastProgress;
    QString m_lastStatus;
};
