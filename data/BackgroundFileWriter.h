#pragma once
#include <QIODevice>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A write-only device in front of a file: a thread of its own hands what it is
// given to writeBlock, so handing big files to the system overlaps with making
// their bytes, and every few megabytes it asks the system to start putting them
// on the disk (through handle, when not -1), so a final flush to the disk waits
// for the last stretch only. Nothing else touches the file until Finish has returned.
class CBackgroundFileWriter : public QIODevice {
public:
    // Writes a whole block or says why it could not.
    using WriteBlock = std::function<bool(const char* data, qint64 size, QString& reason)>;

    CBackgroundFileWriter(int handle, WriteBlock writeBlock);
    ~CBackgroundFileWriter() override;

    // Waits until everything given was written; false, and why, if any of it failed.
    bool Finish(QString* reason = nullptr);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Run();

    const int m_handle;
    const WriteBlock m_writeBlock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<char>> m_pending;
    std::vector<std::vector<char>> m_spare;   // written blocks, kept for their room
    bool m_closing = false;
    bool m_failed = false;
    QString m_reason;
    std::thread m_thread;
};
