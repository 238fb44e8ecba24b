#pragma once
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

class CHttpGet;
class CHttpReportLink;

// Where HTTP jobs report: an object that lives on the window thread. Workers
// hand their reports to a queue of its own and the window reads them in its
// event loop, so a report is always handled on the window thread.
class CHttpReportWindow : public QObject {
    Q_OBJECT
public:
    explicit CHttpReportWindow(QObject* parent = nullptr);
    ~CHttpReportWindow() override;

    // Every report of a job (job set, text empty) or of its session (job null,
    // text set), on the window thread. A progress or status report holds its
    // worker until this returns.
    virtual void OnHttpReport(quint32 message, quint32 param, CHttpGet* job, const QString& text) = 0;

    // The window stops taking reports: queued ones are dropped and a worker
    // waiting for one is released. Jobs then run on without reporting.
    void CloseReports();

    struct SChannel;
    const std::shared_ptr<SChannel>& ReportChannel() const { return m_channel; }

private:
    Q_INVOKABLE void DeliverReports();

    std::shared_ptr<SChannel> m_channel;
    bool m_resting = false;   // reports wait for a timer, so that the window's input comes first
};

// One job's line to its report window, shared by the job, its worker and the
// window's queue. The job cuts it in its destructor; after that nothing of the
// job is reported any more and a worker waiting in Send returns at once.
class CHttpReportLink : public std::enable_shared_from_this<CHttpReportLink> {
public:
    CHttpReportLink(std::shared_ptr<CHttpReportWindow::SChannel> channel, CHttpGet* job, quint32 message);

    // Worker thread: hands the report over and waits until the window has
    // handled it, the link is cut or the window stops taking reports.
    void Send(quint32 param, const QString& text = QString());
    // The same for reports that belong together: handed over at once, handled in order.
    void Send(const QList<std::pair<quint32, QString>>& reports);
    // Worker thread: queues the report and returns at once.
    void Post(quint32 param);

    // Window thread.
    void Cut();

private:
    friend class CHttpReportWindow;
    bool Enqueue(const QList<std::pair<quint32, QString>>& reports, quint64 firstTicket, bool wait);
    CHttpGet* JobIfLinked();
    void MarkHandled(quint64 ticket);

    const std::shared_ptr<CHttpReportWindow::SChannel> m_channel;
    const quint32 m_message;
    mutable std::mutex m_mutex;
    std::condition_variable m_handled;
    CHttpGet* m_job;
    bool m_cut = false;
    quint64 m_lastTicket = 0;
    quint64 m_handledTicket = 0;
};
