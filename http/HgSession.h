#pragma once
#include "http/ConnectionCache.h"

#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>

class CHttpReportLink;

// Lets another thread close a worker's session: the pending network operation
// ends at once with an error, and every later one fails.
class CHgSessionCloser {
public:
    void Close();
    bool IsClosed() const { return m_closed.load(); }

private:
    friend class CHgSession;
    void Attach(CURLM* multi);
    void Detach();

    std::mutex m_mutex;
    std::unique_ptr<CConnectionSlot> m_slot;
    QString m_keepHost;
    CURLM* m_multi = nullptr;
    std::atomic<bool> m_closed{false};
};

// The internet session of one HTTP job, on the job's worker thread. Besides
// carrying the time-outs and running the transfers, it turns the connection
// events of its requests into the eight status texts and reports them
// synchronously to the job's window.
class CHgSession {
public:
    // Connection events, numbered as the status texts are known by.
    enum EStatus {
        kResolving = 10,
        kResolved = 11,
        kConnecting = 20,
        kConnected = 21,
        kSending = 30,
        kSent = 31,
        kClosing = 50,
        kClosed = 51,
    };
    static constexpr const char* kAgentName = "Brisolt";

    // link may be null (no report window); notify is the job's notify flag. keepHost names the
    // host ("http://host:port") whose kept connections the session's requests use and leave
    // open for the next lookup; empty: a connection of its own for each request, closed after it.
    CHgSession(quint32 context, std::shared_ptr<CHttpReportLink> link, const std::atomic<bool>* notify,
               std::shared_ptr<CHgSessionCloser> closer, const QString& keepHost = QString());
    ~CHgSession();
    CHgSession(const CHgSession&) = delete;
    CHgSession& operator=(const CHgSession&) = delete;

    // Each in milliseconds; 0 leaves the library's default.
    void SetTimeouts(quint32 connectMs, quint32 sendMs, quint32 receiveMs);
    // Bounds all requests of the session together, counted from now (0: no bound),
    // so that a server trickling an endless answer cannot hold the job forever.
    void SetOverallTimeout(quint32 ms);
    void EnableStatusCallback(bool on) { m_statusOn = on; }

    // Sets up an easy handle as a request of this session: agent, time-outs and status events.
    void PrepareRequest(CURL* easy);
    // Runs the request to its end, or until *stop is set by one of its callbacks
    // (then CURLE_OK). A closed session gives CURLE_ABORTED_BY_CALLBACK.
    CURLcode Perform(CURL* easy, const bool* stop);

    // The status text of an event, or an empty text for events without one.
    static QString StatusText(int status);
    // Reports the texts of events that happen together, in their order, when
    // reports are on; the worker goes on once the window has handled them all.
    void OnStatusCallback(quint32 context, std::initializer_list<int> statuses);
    // Reports the closing of the request's connection, held back until the
    // job has given its final count of bytes received.
    void ReportConnectionClosed();
    // A connection of the session's slot closes (called on the thread that closes it).
    int OnSocketClosing(curl_socket_t socket);

private:
    static int OnResolverStart(void* resolverState, void* reserved, void* self);
    static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int OnPrereq(void* self, char* connIp, char* localIp, int connPort, int localPort);
    static int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);

    const quint32 m_context;
    const std::shared_ptr<CHttpReportLink> m_link;
    const std::atomic<bool>* m_notify;
    const std::shared_ptr<CHgSessionCloser> m_closer;
    std::unique_ptr<CConnectionSlot> m_slot;
    QString m_keepHost;
    CURLM* m_multi = nullptr;
    bool m_statusOn = false;
    quint32 m_connectMs = 0;
    quint32 m_sendMs = 0;
    quint32 m_receiveMs = 0;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_hasDeadline = false;

    // Per request: which events were reported and which socket carries it.
    bool m_lookupReported = false;
    bool m_connectReported = false;
    bool m_sentReported = false;
    int m_requestPort = -1;   // local port of the connection that carries the request
    bool m_closeToReport = false;
    bool m_transferring = false;
    std::chrono::steady_clock::time_point m_lastActivity{};
};
