#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kStepLimit = std::chrono::seconds(60);
constexpr qint64 kForeverByteLimit = qint64(256) << 20;

// Waits up to ms for the socket to become readable (or closed); false on time-out.
bool WaitReadable(int socket, int ms)
{
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// True when the peer has closed its end (or the connection broke).
bool PeerGone(int socket)
{
    if (!WaitReadable(socket, 0))
        return false;
    char byte;
    const ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n <= 0;
}

bool SendAll(int socket, const char* data, qsizetype size, const std::atomic<bool>& stop)
{
    while (size > 0 && !stop.load()) {
        pollfd p{socket, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return size == 0;
}
}   // namespace

QByteArray CLoopbackHttpServer::SRequest::Header(const QByteArray& name) const
{
    const QList<QByteArray> lines = raw.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

CLoopbackHttpServer::CReply CLoopbackHttpServer::CReply::Http(int status, const QList<QByteArray>& headers,
                                                              const QByteArray& body, const QByteArray& reason)
{
    QByteArray head = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray& h : headers)
        head += h + "\r\n";
    head += "\r\n";
    CReply reply;
    reply.Send(head + body);
    return reply;
}

CLoopbackHttpServer::CReply& CLoopbackHttpServer::CReply::Send(const QByteArray& bytes)
{
    m_steps.push_back(SStep{kSend, bytes, 0});
    return *this;
}

CLoopbackHttpServer::CReply& CLoopbackHttpServer::CReply::Pause(int ms)
{
    m_steps.push_back(SStep{kPause, {}, ms});
    return *this;
}

CLoopbackHttpServer::CReply& CLoopbackHttpServer::CReply::Drip(const QByteArray& bytes, int everyMs, int times)
{
    for (int i = 0; i < times; ++i)
        Pause(everyMs).Send(bytes);
    return *this;
}

CLoopbackHttpServer::CReply& CLoopbackHttpServer::CReply::SendForever(const QByteArray& chunk)
{
    m_steps.push_back(SStep{kForever, chunk, 0});
    return *this;
}

CLoopbackHttpServer::CReply& CLoopbackHttpServer::CReply::Hang()
{
    m_steps.push_back(SStep{kHang, {}, 0});
    return *this;
}

CLoopbackHttpServer::CLoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("socket");
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("bind");
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&CLoopbackHttpServer::AcceptLoop, this);
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
    m_stop = true;
    m_acceptThread.join();
    ::close(m_listener);
    std::vector<SWorker> workers;
    {
        std::lock_guard lock(m_mutex);
        for (int s : m_sockets)
            ::shutdown(s, SHUT_RDWR);
        workers.swap(m_workers);
    }
    for (SWorker& w : workers)
        w.thread.join();
}

QString CLoopbackHttpServer::Url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

QList<CLoopbackHttpServer::SRequest> CLoopbackHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CLoopbackHttpServer::AcceptLoop()
{
    while (!m_stop.load()) {
        ReapFinishedWorkers();
        if (!WaitReadable(m_listener, 20))
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(socket);
        SWorker worker{std::thread(), std::make_unique<std::atomic<bool>>(false)};
        worker.thread = std::thread(&CLoopbackHttpServer::Serve, this, socket, worker.done.get());
        m_workers.push_back(std::move(worker));
    }
}

void CLoopbackHttpServer::ReapFinishedWorkers()
{
    std::vector<SWorker> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (SWorker& w : finished)
        w.thread.join();
}

void CLoopbackHttpServer::Serve(int socket, std::atomic<bool>* done)
{
    QByteArray head;
    while (ServeOne(socket, head) && m_keep.load() && !m_stop.load()) {
    }
    ::shutdown(socket, SHUT_RDWR);
    std::lock_guard lock(m_mutex);
    std::erase(m_sockets, socket);
    ::close(socket);
    done->store(true);
}

bool CLoopbackHttpServer::ServeOne(int socket, QByteArray& head)
{
    // Read one request head (bounded in size and time); what came after it stays in head.
    const auto readUntil = Clock::now() + std::chrono::seconds(10);
    while (!m_stop.load() && !head.contains("\r\n\r\n") && head.size() < (1 << 20) && Clock::now() < readUntil) {
        if (!WaitReadable(socket, 50))
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, n);
    }
    if (!head.contains("\r\n\r\n"))
        return false;
    SRequest request;
    request.raw = head.left(head.indexOf("\r\n\r\n") + 4);
    head.remove(0, request.raw.size());
    const QList<QByteArray> words = request.raw.left(request.raw.indexOf("\r\n")).split(' ');
    if (words.size() == 3) {
        request.method = words[0];
        request.target = words[1];
        request.version = words[2];
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
    }
    const CReply reply = m_handler(request);
    for (const CReply::SStep& step : reply.m_steps) {
        if (m_stop.load())
            return false;
        bool ok = true;
        const auto until = Clock::now() + kStepLimit;
        switch (step.kind) {
        case CReply::kSend: ok = SendAll(socket, step.bytes.constData(), step.bytes.size(), m_stop); break;
        case CReply::kPause: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); break;
        case CReply::kForever: {
            qint64 sent = 0;
            while (ok && !m_stop.load() && sent < kForeverByteLimit && Clock::now() < until) {
                ok = SendAll(socket, step.bytes.constData(), step.bytes.size(), m_stop);
                sent += step.bytes.size();
            }
            ok = false;
            break;
        }
        case CReply::kHang:
            while (!m_stop.load() && !PeerGone(socket) && Clock::now() < until)
                WaitReadable(socket, 20);
            ok = false;
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}
