#pragma once
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CHgSession;

// One libcurl multi handle and the connections its cache keeps open. A slot serves one
// session at a time; a connection it keeps may be closed long after the session that
// opened it has gone, so its close callback reaches the slot, which tells the session
// holding it now, if any.
class CConnectionSlot {
public:
    CConnectionSlot();
    // Closes every connection the slot still keeps.
    ~CConnectionSlot();
    CConnectionSlot(const CConnectionSlot&) = delete;
    CConnectionSlot& operator=(const CConnectionSlot&) = delete;

    CURLM* Multi() const { return m_multi; }
    void SetSession(CHgSession* session) { m_session.store(session); }
    // The close callback of every connection made through this slot.
    static int OnCloseSocket(void* slot, curl_socket_t socket);

private:
    CURLM* m_multi = nullptr;
    std::atomic<CHgSession*> m_session{nullptr};
};

// Connections kept open between lookups, per host ("http://host:port"): a lookup takes a
// slot that has talked to its host before, so the next lookup of a chain goes out on the
// connection the last one used, without a new handshake. Slots of one host are handed
// to one lookup at a time; two lookups of one host at once take two slots.
class CConnectionCache {
public:
    // Enough for every source pointed at one local service.
    static constexpr int kIdleSlotsPerHost = 16;

    static CConnectionCache& Instance();

    // An idle slot of the host, or a new one.
    std::unique_ptr<CConnectionSlot> Take(const QString& host);
    // The slot goes back to the host's idle ones (beyond kIdleSlotsPerHost it is closed).
    void Give(const QString& host, std::unique_ptr<CConnectionSlot> slot);
    // Closes every kept connection.
    void Clear();
    int IdleSlots(const QString& host) const;

private:
    struct SHostSlots {
        QString host;
        std::vector<std::unique_ptr<CConnectionSlot>> idle;
    };
    mutable std::mutex m_mutex;
    std::vector<SHostSlots> m_hosts;
};
