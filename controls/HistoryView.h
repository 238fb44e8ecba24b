#pragma once
#include "history/HistoryReader.h"
#include "insight/RunChanges.h"

#include <QFutureWatcher>
#include <QWidget>

class CXTTabCtrlEx;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The "History" tab: the recorded runs (newest first, filterable by seed), the
// rows of a run, two runs compared with NEW / LOST / MOVED marks and counts,
// and the timeline of a keyword's positions as a chart. Every read of the
// history runs on a worker over a connection of its own; the window thread
// only swaps the finished lists in.
class CHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit CHistoryView(const QString& historyPath, QWidget* parent = nullptr);
    ~CHistoryView() override;

    // Adds a view of the history at historyPath as the "History" tab of tabs. Nothing is
    // read until the first Reload: the owner calls it once the recording side has opened the file.
    static CHistoryView* AddTo(CXTTabCtrlEx& tabs, const QString& historyPath);

    // Reads the runs again (a run has ended).
    void Reload();
    // The runs shown, by their row in the (filtered) list.
    void ShowRun(int row);
    void CompareWithPrevious(int row);
    // The two runs selected in the list, the older one first.
    void CompareSelected();
    void ShowTimeline(const QString& keyword);

    // For tests and the window: what is on show.
    QStandardItemModel* RunsModel() const { return m_runs; }
    QSortFilterProxyModel* RunsShown() const { return m_runsShown; }
    QStandardItemModel* DetailsModel() const { return m_details; }
    QTableView* RunsTable() const { return m_runsTable; }
    QTableView* DetailsTable() const { return m_detailsTable; }
    QLineEdit* SeedFilter() const { return m_filter; }
    QChartView* Timeline() const { return m_chart; }
    QString CountsText() const;
    bool IsReading() const { return m_reading.isRunning(); }

signals:
    // A read has been swapped in.
    void Shown();
    // The history file could not be used, or was kept aside: said once per read.
    void Problem(const QString& text);

private:
    // What one read on the worker brings back.
    struct SRead {
        enum EKind { kRuns, kRunRows, kChanges, kTimeline } kind = kRuns;
        QString problem;
        std::vector<SRunRecord> runs;
        std::vector<SRunRow> rows;
        std::vector<SRunChange> changes;
        std::vector<STimelinePoint> timeline;
        QString title;
        QString keyword;
    };
    void Read(std::function<SRead(CHistoryDatabase&)> work);
    // A read about the run shown in row, whose seed the timeline then follows.
    void ReadRun(int row, std::function<SRead(CHistoryDatabase&, qint64 runId)> work);
    void OnRead();
    qint64 RunIdAt(int row) const;
    void UpdateButtons();

    QString m_path;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_comparePrevious = nullptr;
    QLabel* m_title = nullptr;
    QStandardItemModel* m_runs = nullptr;
    QSortFilterProxyModel* m_runsShown = nullptr;
    QStandardItemModel* m_details = nullptr;
    QTableView* m_runsTable = nullptr;
    QTableView* m_detailsTable = nullptr;
    QChartView* m_chart = nullptr;
    qint64 m_timelineRun = 0;   // the run whose seed the timeline follows
    QFutureWatcher<SRead> m_reading;
    std::function<SRead(CHistoryDatabase&)> m_next;   // the read asked for while another ran
};
