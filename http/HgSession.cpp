/*
 * Runs HTTP requests on a libcurl multi handle borrowed from a connection slot and reports their
 * progress as status texts. PrepareRequest sets the options and callbacks on an easy handle and
 * has to come before Perform, which drives the transfer until it ends, stalls, is stopped or the
 * session is closed. The callbacks run inside libcurl's calls and share the per-request flags that
 * PrepareRequest resets. The closer is the part another thread may use: it marks the session
 * closed and wakes a waiting Perform.
 */
#include "http/HgSession.h"

#include "http/ConnectionCache.h"
#include "http/HttpGet.h"
#include "http/HttpReportWindow.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void CHgSessionCloser::Close()
{
    // Held across the wakeup, so Detach cannot return, and the handle cannot be freed or passed
    // on, while it is being woken.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

void CHgSessionCloser::Attach(CURLM* multi)
{
    // A Close that came before this found no handle to wake; Perform still sees it, because it
    // checks IsClosed before it starts the transfer.
    std::lock_guard lock(m_mutex);
    m_multi = multi;
}

void CHgSessionCloser::Detach()
{
    std::lock_guard lock(m_mutex);
    m_multi = nullptr;
}

CHgSession::CHgSession(quint32 context, std::shared_ptr<CHttpReportLink> link, const std::atomic<bool>* notify,
                       std::shared_ptr<CHgSessionCloser> closer, const QString& keepHost)
    : m_context(context), m_link(std::move(link)), m_notify(notify), m_closer(std::move(closer)), m_keepHost(keepHost)
{
    // Without a host to keep, the slot is private to this session and its connections end with it.
    m_slot = keepHost.isEmpty() ? std::make_unique<CConnectionSlot>() : CConnectionCache::Instance().Take(keepHost);
    m_slot->SetSession(this);
    // Borrowed from the slot, which frees it. It is null when libcurl could not create a handle,
    // and Perform then returns CURLE_FAILED_INIT.
    m_multi = m_slot->Multi();
    if (m_multi)
        m_closer->Attach(m_multi);
}

CHgSession::~CHgSession()
{
    // Detached before the slot is given back or freed, so a late Close cannot wake a handle that
    // now serves another session or no longer exists.
    if (m_multi)
        m_closer->Detach();
    m_slot->SetSession(nullptr);
    // An aborted session may have left a transfer half done: its connections go with it.
    if (!m_keepHost.isEmpty() && m_multi && !m_closer->IsClosed())
        CConnectionCache::Instance().Give(m_keepHost, std::move(m_slot));
    // After Give the pointer is already empty and this does nothing; otherwise it closes the
    // slot's connections here.
    m_slot.reset();
}

void CHgSession::SetTimeouts(quint32 connectMs, quint32 sendMs, quint32 receiveMs)
{
    m_connectMs = connectMs;
    m_sendMs = sendMs;
    m_receiveMs = receiveMs;
}

void CHgSession::SetOverallTimeout(quint32 ms)
{
    // Zero means no deadline. The end is fixed at this call, so requests prepared later share what
    // is left of it instead of each getting the full time.
    m_hasDeadline = ms > 0;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void CHgSession::PrepareRequest(CURL* easy)
{
    m_lookupReported = false;
    m_connectReported = false;
    m_sentReported = false;
    m_requestPort = -1;
    m_closeToReport = false;
    m_transferring = false;

    // Keeps libcurl from using signals for its time-outs, which is not safe in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgentName);
    // Without a host to keep connections for, each request has a connection of its own,
    // closed when the request ends.
    if (m_keepHost.isEmpty())
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    if (m_connectMs)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
    if (m_hasDeadline) {
        using namespace std::chrono;
        const auto left = duration_cast<milliseconds>(m_deadline - steady_clock::now()).count();
        // libcurl takes 0 as no time limit, hence the floor of 1: a deadline missed by 20 ms gives
        // -20 and is set as 1, so the request times out almost at once.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(left, 1)));
    }

    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &CHgSession::OnResolverStart);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CHgSession::OnOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CHgSession::OnPrereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CHgSession::OnDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);   // the debug callback runs only in verbose mode
    // A kept connection outlives the session: its close callback goes through the slot.
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CConnectionSlot::OnCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, m_slot.get());
}

// Returns libcurl's result for the transfer, or CURLE_OK when the caller's stop flag ended it. The
// early returns come before the handle is added; from then on each way out of the loop leads to
// its removal below.
CURLcode CHgSession::Perform(CURL* easy, const bool* stop)
{
    if (!m_multi)
        return CURLE_FAILED_INIT;   // the session could not be opened
    if (m_closer->IsClosed())
        return CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        if (m_closer->IsClosed()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                done = true;
            }
        }
        // stop is a plain bool, looked at right after curl_multi_perform has run the callbacks
        // that may set it on this thread.
        if (done || (stop && *stop) || !running)
            break;
        int waitMs = 1000;
        // Sending and receiving time out when nothing moves on the connection for that long.
        const quint32 stallMs = std::max(m_sendMs, m_receiveMs);
        // m_transferring stays false until OnPrereq, so time spent on the name lookup and on
        // connecting does not count as a stall.
        if (stallMs && m_transferring) {
            using namespace std::chrono;
            const qint64 quiet = duration_cast<milliseconds>(steady_clock::now() - m_lastActivity).count();
            if (quiet >= qint64(stallMs)) {
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            // Shortens the wait so a stall is noticed when it is due: with a limit of 5000 ms and
            // 4400 ms of quiet, it waits 600 ms instead of 1000.
            waitMs = int(std::min<qint64>(waitMs, qint64(stallMs) - quiet));
        }
        // Returns early when a socket has something to do or when the closer wakes the handle.
        curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }
    // A callback that stopped the transfer on purpose makes the library report a write error.
    if (stop && *stop && !m_closer->IsClosed())
        result = CURLE_OK;
    // The multi handle may go back to the cache for another session, so no easy handle may stay in
    // it.
    curl_multi_remove_handle(m_multi, easy);
    return result;
}

QString CHgSession::StatusText(int status)
{
    switch (status) {
    case kResolving: return QStringLiteral("Looking up server");
    case kResolved: return QStringLiteral("Server located");
    case kConnecting: return QStringLiteral("Connecting to server");
    case kConnected: return QStringLiteral("Connected to server");
    case kSending: return QStringLiteral("Sending request to server");
    case kSent: return QStringLiteral("Request sent to server");
    case kClosing: return QStringLiteral("Closing connection");
    case kClosed: return QStringLiteral("Connection closed");
    default: return QString();
    }
}

// Sends the texts of one step as a single batch, in the order given. The notify flag is read at
// each call, so reports can be switched off while a request runs.
void CHgSession::OnStatusCallback(quint32 context, std::initializer_list<int> statuses)
{
    if (!m_statusOn || !m_link || !m_notify || !m_notify->load())
        return;
    QList<std::pair<quint32, QString>> reports;
    for (int status : statuses) {
        const QString text = StatusText(status);
        if (!text.isEmpty())
            reports.append({CHttpGet::StatusReportParam(context), text});
    }
    if (!reports.isEmpty())
        m_link->Send(reports);
}

int CHgSession::OnResolverStart(void*, void*, void* self)
{
    auto* session = static_cast<CHgSession*>(self);
    if (!session->m_lookupReported) {
        session->m_lookupReported = true;
        session->OnStatusCallback(session->m_context, {kResolving});
    }
    // A non-zero return makes libcurl give the request up before it looks the name up.
    return session->m_closer->IsClosed() ? 1 : 0;
}

curl_socket_t CHgSession::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* session = static_cast<CHgSession*>(self);
    if (session->m_closer->IsClosed())
        return CURL_SOCKET_BAD;
    // A name that needs no lookup (or one the library had at hand) still reports both steps.
    if (!session->m_lookupReported) {
        session->m_lookupReported = true;
        session->OnStatusCallback(session->m_context, {kResolving});
    }
    // libcurl may open several sockets for one request, for example for IPv6 and IPv4 addresses;
    // the flags keep these steps from being reported again.
    if (!session->m_connectReported) {
        session->m_connectReported = true;
        session->OnStatusCallback(session->m_context, {kResolved, kConnecting});
    }
    // SOCK_CLOEXEC keeps programs started by this process from inheriting the connection.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Runs once a connection is ready, just before the request goes out. A kept connection gets here
// without OnOpenSocket, so its reports start at "Connected to server". The local port is
// remembered to recognise this socket when it closes.
int CHgSession::OnPrereq(void* self, char*, char*, int, int localPort)
{
    auto* session = static_cast<CHgSession*>(self);
    session->m_requestPort = localPort;
    session->m_transferring = true;
    session->m_lastActivity = std::chrono::steady_clock::now();
    session->OnStatusCallback(session->m_context, {kConnected, kSending});
    return session->m_closer->IsClosed() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

int CHgSession::OnDebug(CURL*, curl_infotype type, char*, size_t, void* self)
{
    auto* session = static_cast<CHgSession*>(self);
    // CURLINFO_TEXT is libcurl's own commentary, not traffic; counting it would put off the stall
    // time-out.
    if (type != CURLINFO_TEXT)
        session->m_lastActivity = std::chrono::steady_clock::now();
    if (type == CURLINFO_HEADER_OUT && !session->m_sentReported) {
        session->m_sentReported = true;
        session->OnStatusCallback(session->m_context, {kSent});
    }
    return 0;
}

namespace {
// Gives the port in host byte order: bytes 0x1F 0x90 become 8080. The -1 for a failure or another
// address family cannot match in OnSocketClosing, which asks for a port above 0.
int LocalPortOf(curl_socket_t socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}
}   // namespace

// Reports a closing noted by OnSocketClosing, at most once, since the flag is cleared first.
void CHgSession::ReportConnectionClosed()
{
    if (!m_closeToReport)
        return;
    m_closeToReport = false;
    OnStatusCallback(m_context, {kClosing, kClosed});
}

int CHgSession::OnSocketClosing(curl_socket_t socket)
{
    // Only the socket that carried the request reports its closing, not a connection attempt
    // that lost, nor a kept connection of an earlier lookup that the library drops.
    const bool reported = m_requestPort > 0 && LocalPortOf(socket) == m_requestPort;
    // The port had to be read before this, as a closed socket no longer has an address to ask for.
    const int rc = ::close(socket);
    if (reported) {
        // Forgotten so that a later socket given the same port number is not taken for this one.
        m_requestPort = -1;
        m_closeToReport = true;
    }
    return rc;
}
