#include "http/HttpReportWindow.h"

#include "data/NextPart.h"
#include "http/HttpGet.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QMetaMethod>
#include <QMetaObject>

namespace {
struct SReport {
    std::shared_ptr<CHttpReportLink> link;
    quint32 param = 0;
    QString text;
    quint64 ticket = 0;   // 0: queued report, nobody waits for it
};
}   // namespace

// Guarded by its own mutex: workers add to it, the window thread takes from it.
struct CHttpReportWindow::SChannel {
    std::mutex mutex;
    CHttpReportWindow* window = nullptr;   // null once the window takes no reports
    std::deque<SReport> queue;
    bool wakePending = false;
    QMetaMethod deliver;   // looked up once: every report of every job wakes the window through it

    // Caller holds the mutex.
    void WakeWindow()
    {
        if (window && !wakePending) {
            wakePending = true;
            deliver.invoke(window, Qt::QueuedConnection);
        }
    }
};

CHttpReportWindow::CHttpReportWindow(QObject* parent) : QObject(parent), m_channel(std::make_shared<SChannel>())
{
    m_channel->window = this;
    const QMetaObject& meta = CHttpReportWindow::staticMetaObject;
    m_channel->deliver = meta.method(meta.indexOfMethod("DeliverReports()"));
}

CHttpReportWindow::~CHttpReportWindow()
{
    CloseReports();
}

void CHttpReportWindow::CloseReports()
{
    std::deque<SReport> dropped;
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->window = nullptr;
        dropped.swap(m_channel->queue);
    }
    for (SReport& r : dropped)
        if (r.ticket)
            r.link->MarkHandled(r.ticket);
}

void CHttpReportWindow::DeliverReports()
{
    // Many answers can be waiting at once (a fast source, a busy window); they are handled
    // some milliseconds' worth at a time, and the rest after the window has read the user's
    // input (the wakes posted meanwhile would run back to back).
    if (m_resting)
        return;   // the timer comes back for the rest
    constexpr qint64 kDeliverMs = 8;
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        if (spent.hasExpired(kDeliverMs)) {
            m_resting = true;
            RunNextPart(this, [this] {
                m_resting = false;
                DeliverReports();
            });
            return;
        }
        SReport r;
        {
            std::lock_guard lock(m_channel->mutex);
            if (m_channel->queue.empty() || !m_channel->window) {
                m_channel->wakePending = false;
                return;
            }
            r = std::move(m_channel->queue.front());
            m_channel->queue.pop_front();
            // A handler that runs an event loop of its own must still see the reports behind this one.
            m_channel->wakePending = false;
            if (!m_channel->queue.empty())
                m_channel->WakeWindow();
        }
        if (CHttpGet* job = r.link->JobIfLinked()) {
            const bool status = CHttpGet::IsStatusReport(r.param);
            OnHttpReport(r.link->m_message, r.param, status ? nullptr : job, r.text);
        }
        if (r.ticket)
            r.link->MarkHandled(r.ticket);
    }
}

CHttpReportLink::CHttpReportLink(std::shared_ptr<CHttpReportWindow::SChannel> channel, CHttpGet* job, quint32 message)
    : m_channel(std::move(channel)), m_message(message), m_job(job)
{
}

bool CHttpReportLink::Enqueue(const QList<std::pair<quint32, QString>>& reports, quint64 firstTicket, bool wait)
{
    std::lock_guard lock(m_channel->mutex);
    if (!m_channel->window)
        return false;
    quint64 ticket = firstTicket;
    for (const auto& [param, text] : reports)
        m_channel->queue.push_back(SReport{shared_from_this(), param, text, wait ? ticket++ : 0});
    m_channel->WakeWindow();
    return true;
}

void CHttpReportLink::Send(quint32 param, const QString& text)
{
    Send({{param, text}});
}

void CHttpReportLink::Send(const QList<std::pair<quint32, QString>>& reports)
{
    if (reports.isEmpty())
        return;
    quint64 first, last;
    {
        std::lock_guard lock(m_mutex);
        if (m_cut)
            return;
        first = m_lastTicket + 1;
        m_lastTicket += quint64(reports.size());
        last = m_lastTicket;
    }
    if (!Enqueue(reports, first, true))
        return;
    std::unique_lock lock(m_mutex);
    m_handled.wait(lock, [&] { return m_cut || m_handledTicket >= last; });
}

void CHttpReportLink::Post(quint32 param)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cut)
            return;
    }
    Enqueue({{param, QString()}}, 0, false);
}

void CHttpReportLink::Cut()
{
    {
        std::lock_guard lock(m_mutex);
        m_cut = true;
        m_job = nullptr;
    }
    m_handled.notify_all();
}

CHttpGet* CHttpReportLink::JobIfLinked()
{
    std::lock_guard lock(m_mutex);
    return m_cut ? nullptr : m_job;
}

void CHttpReportLink::MarkHandled(quint64 ticket)
{
    {
        std::lock_guard lock(m_mutex);
        if (ticket > m_handledTicket)
            m_handledTicket = ticket;
    }
    m_handled.notify_all();
}
