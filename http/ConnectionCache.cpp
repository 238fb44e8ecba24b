/*
 * Keeps idle libcurl multi handles, with the open connections inside them, filed by host for later
 * lookups. Take moves a slot out to the caller, which then owns it alone, and Give moves it back
 * with its session cleared. Sockets that libcurl closes go to the session set on the slot, or are
 * closed directly when none is set. One mutex guards the host list.
 */
#include "http/ConnectionCache.h"

#include "http/HgSession.h"

#include <unistd.h>

#include <algorithm>

CConnectionSlot::CConnectionSlot() : m_multi(curl_multi_init()) { }

CConnectionSlot::~CConnectionSlot()
{
    // Cleanup closes the kept sockets through OnCloseSocket, which must not reach a session any
    // more.
    m_session.store(nullptr);
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

int CConnectionSlot::OnCloseSocket(void* self, curl_socket_t socket)
{
    auto* slot = static_cast<CConnectionSlot*>(self);
    if (CHgSession* session = slot->m_session.load())
        return session->OnSocketClosing(socket);
    return ::close(socket);
}

CConnectionCache& CConnectionCache::Instance()
{
    static CConnectionCache cache;
    return cache;
}

std::unique_ptr<CConnectionSlot> CConnectionCache::Take(const QString& host)
{
    {
        std::lock_guard lock(m_mutex);
        for (SHostSlots& entry : m_hosts) {
            if (entry.host != host || entry.idle.empty())
                continue;
            // The slot returned last goes out first, as its connections were used most recently.
            std::unique_ptr<CConnectionSlot> slot = std::move(entry.idle.back());
            entry.idle.pop_back();
            return slot;
        }
    }
    return std::make_unique<CConnectionSlot>();
}

void CConnectionCache::Give(const QString& host, std::unique_ptr<CConnectionSlot> slot)
{
    if (!slot || !slot->Multi())
        return;
    slot->SetSession(nullptr);
    std::unique_ptr<CConnectionSlot> surplus;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_hosts.begin(), m_hosts.end(), [&](const SHostSlots& s) { return s.host == host; });
        if (it == m_hosts.end()) {
            m_hosts.push_back(SHostSlots{host, {}});
            it = std::prev(m_hosts.end());
        }
        // With 16 idle, a seventeenth goes to surplus, which is destroyed after the lock's block.
        if (int(it->idle.size()) < kIdleSlotsPerHost)
            it->idle.push_back(std::move(slot));
        else
            surplus = std::move(slot);
    }
    // Closed outside the lock: closing a connection may take a moment.
}

void CConnectionCache::Clear()
{
    std::vector<SHostSlots> hosts;
    {
        // The swap empties the list under the lock; the slots close when hosts goes out of scope.
        std::lock_guard lock(m_mutex);
        hosts.swap(m_hosts);
    }
}

int CConnectionCache::IdleSlots(const QString& host) const
{
    std::lock_guard lock(m_mutex);
    for (const SHostSlots& entry : m_hosts)
        if (entry.host == host)
            return int(entry.idle.size());
    return 0;
}
