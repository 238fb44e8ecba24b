#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server for tests on 127.0.0.1 and an ephemeral port, on plain
// sockets. Every connection reads one request (or, kept open, one after another) and
// plays the reply that the handler scripts for it, step by step; the server can also misbehave (hang,
// send without end, send garbage). Every loop of it is bounded in time and size.
class CLoopbackHttpServer {
public:
    struct SRequest {
        QByteArray raw;   // request line and headers as received
        QByteArray method;
        QByteArray target;   // as on the request line
        QByteArray version;
        // Value of the first header of that name (letter case ignored), or a null array.
        QByteArray Header(const QByteArray& name) const;
    };

    class CReply {
    public:
        // A whole answer: status line, headers (each "Name: value", CR LF added), body.
        static CReply Http(int status, const QList<QByteArray>& headers = {}, const QByteArray& body = {},
                           const QByteArray& reason = "X");
        CReply& Send(const QByteArray& bytes);
        CReply& Pause(int ms);
        // Sends bytes after each pause of everyMs, times times: an answer that comes too slowly to finish.
        CReply& Drip(const QByteArray& bytes, int everyMs, int times);
        // Sends the chunk again and again until the client goes away (at most 256 MiB or 60 s).
        CReply& SendForever(const QByteArray& chunk);
        // Keeps the connection open and silent until the client goes away (at most 60 s).
        CReply& Hang();

    private:
        friend class CLoopbackHttpServer;
        enum EKind { kSend, kPause, kForever, kHang };
        struct SStep {
            EKind kind;
            QByteArray bytes;
            int ms = 0;
        };
        std::vector<SStep> m_steps;
    };

    using Handler = std::function<CReply(const SRequest&)>;

    explicit CLoopbackHttpServer(Handler handler);
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    quint16 Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString Url(const QString& pathAndQuery = QStringLiteral("/")) const;
    QList<SRequest> Requests() const;
    int ConnectionCount() const { return m_connections.load(); }
    // After each reply the connection waits for the client's next request instead of
    // closing (the replies then need a Content-Length).
    void KeepConnections(bool keep) { m_keep = keep; }

private:
    void AcceptLoop();
    void Serve(int socket, std::atomic<bool>* done);
    // One request and its reply; false when the connection is done with.
    bool ServeOne(int socket, QByteArray& head);
    void ReapFinishedWorkers();

    Handler m_handler;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_keep{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    struct SWorker {
        std::thread thread;
        std::unique_ptr<std::atomic<bool>> done;
    };
    std::vector<SWorker> m_workers;
    std::vector<int> m_sockets;
    QList<SRequest> m_requests;
};
