#pragma once
#include "http/HttpUrl.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class CHttpReportWindow;
class CHttpReportLink;
class CHgSessionCloser;

// One lookup on the wire: an HTTP GET of one address on a worker thread of its
// own, following redirects itself, collecting the body as text decoded with the
// character set the answer declares, and reporting to a window.
//
// Created, filled, started and deleted on the window thread. While the worker
// runs, the window thread reads the members only while it handles one of the
// job's reports.
class CHttpGet {
public:
    // Request flags of the original internet library, kept for their meaning.
    static constexpr quint32 kFlagReload = 0x80000000u;
    static constexpr quint32 kFlagKeepConnection = 0x20000000u;
    static constexpr quint32 kFlagNoAutoRedirect = 0x00200000u;
    static constexpr quint32 kFlagSecure = kHttpFlagSecure;
    static constexpr quint32 kDefaultRequestFlags = kFlagReload | kFlagKeepConnection | kFlagNoAutoRedirect;

    // Report kinds (first parameter of a report).
    static constexpr quint32 kReportDone = 0;
    static constexpr quint32 kReportFailed = 1;
    static constexpr quint32 kReportProgress = 3;
    static constexpr quint32 kReportStatusBase = 0x20000;
    // A status report's parameter carries the job id in its low 16 bits.
    static constexpr quint32 StatusReportParam(quint32 jobId) { return kReportStatusBase + (jobId & 0xFFFFu); }
    static constexpr bool IsStatusReport(quint32 param) { return (param >> 16) == (kReportStatusBase >> 16); }
    static constexpr quint32 StatusReportJobId(quint32 param) { return param & 0xFFFFu; }

    static constexpr int kBlockSize = 2048;
    static constexpr int kMaxUrlLength = 2096;   // an address this long or longer is refused

    static QString DefaultRequestHeaders();

    CHttpGet();
    // Stops the reports, then aborts and joins a running worker.
    ~CHttpGet();
    CHttpGet(const CHttpGet&) = delete;
    CHttpGet& operator=(const CHttpGet&) = delete;

    // Starts the worker on url with a time-out in milliseconds (each network
    // time-out is a third of it). A null window keeps the one set before.
    // False only when the job was started already.
    bool StartJob(const QString& url, quint32 timeoutMs, CHttpReportWindow* notifyWnd);
    // True from StartJob until the worker has posted its completion report.
    bool IsRunning() const { return m_running.load(); }

    // Filled by the starter before StartJob.
    QString m_strKey;
    quint32 m_nMaxBytes = 0;   // 0: no limit
    QString m_strAcceptType = QStringLiteral("*");
    qint32 m_nId = 1;
    QString m_strRequestHeaders = DefaultRequestHeaders();
    quint32 m_dwRequestFlags = kDefaultRequestFlags;
    quint32 m_nMessage = 0;              // no report is made below 1024
    std::atomic<bool> m_bNotify{true};   // progress and status reports

    // Set by StartJob.
    QString m_strUrl;
    quint32 m_nTimeout = 0;

    // Results, written by the worker.
    QString m_strError;             // empty: success
    QString m_strResponseHeaders;   // status line first, CR LF line ends
    QString m_strResponseText;
    int m_nStatus = 0;                 // status of the last response; 0 when none came
    QStringList m_redirectLocations;   // every address a redirect led to, in order

private:
    static void RunHttpJob(CHttpGet* job);
    void FinishJob();

    CHttpReportWindow* m_pNotifyWnd = nullptr;
    std::shared_ptr<CHttpReportLink> m_link;
    std::shared_ptr<CHgSessionCloser> m_closer;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
