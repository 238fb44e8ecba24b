/*
 * Queues blocks from a producer and writes them in order on a second thread. writeData copies
 * bytes into a bounded queue, Run takes blocks off its front and calls the callback without
 * holding the mutex, and Finish closes the queue, joins the thread and reports a failure. The
 * mutex guards the queue, the spare blocks and the flags.
 */
#include "data/BackgroundFileWriter.h"

#ifdef __linux__
#include <fcntl.h>
#endif

namespace {
// Blocks waiting to be written before the maker of the bytes waits in turn.
constexpr std::size_t kMaxPending = 4;
constexpr qint64 kStretch = 8 * 1024 * 1024;
}

CBackgroundFileWriter::CBackgroundFileWriter(int handle, WriteBlock writeBlock)
    : m_handle(handle), m_writeBlock(std::move(writeBlock))
{
    open(QIODevice::WriteOnly);
    // Started last, when the members Run uses already exist.
    m_thread = std::thread([this] { Run(); });
}

CBackgroundFileWriter::~CBackgroundFileWriter()
{
    Finish();
}

qint64 CBackgroundFileWriter::writeData(const char* data, qint64 size)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.size() < kMaxPending || m_failed; });
    // Success means only queued: a failed write shows up in a later call or in Finish.
    if (m_failed || m_closing)
        return -1;
    std::vector<char> block;
    if (!m_spare.empty()) {
        block = std::move(m_spare.back());
        m_spare.pop_back();
    }
    block.assign(data, data + size);
    m_pending.push_back(std::move(block));
    m_changed.notify_all();
    return size;
}

bool CBackgroundFileWriter::Finish(QString* reason)
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    // The destructor calls Finish again after an explicit call, when the thread is already joined.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    if (m_failed && reason)
        *reason = m_reason;
    return !m_failed;
}

void CBackgroundFileWriter::Run()
{
    qint64 written = 0;
    qint64 started = 0;
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_pending.empty() || m_closing; });
            // Closing ends the loop only once the queue is empty, so blocks queued before Finish
            // are still handled.
            if (m_pending.empty())
                return;
            block = std::move(m_pending.front());
            m_pending.pop_front();
            if (m_failed)
                continue;   // dropped: the file is given up anyway
        }
        m_changed.notify_all();
        const qint64 size = qint64(block.size());
        QString reason;
        const bool ok = m_writeBlock(block.data(), size, reason);
        {
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(block));
            if (!ok) {
                m_failed = true;
                m_reason = reason;
                m_changed.notify_all();
                continue;
            }
        }
        written += size;
#ifdef __linux__
        // With 3 MB blocks this first fires at 9 MB, covers bytes 0 to 9 MB, and counts the next
        // stretch from there.
        if (written - started >= kStretch && m_handle >= 0) {
            sync_file_range(m_handle, started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
#endif
    }
}
