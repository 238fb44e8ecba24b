#pragma once
#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class QFileDevice;

// A write-only device in front of a file: a thread of its own writes what it
// is given, so handing big files to the system overlaps with making their
// bytes, and every few megabytes it asks the system to start putting them on
// the disk, so a final flush to the disk waits for the last stretch only.
// Nothing else touches the file until Finish has returned.
class CBackgroundFileWriter : public QIODevice {
public:
    explicit CBackgroundFileWriter(QFileDevice& file);
    ~CBackgroundFileWriter() override;

    // Waits until everything given was written; false if any of it failed.
    bool Finish();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Run();

    QFileDevice& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<char>> m_pending;
    std::vector<std::vector<char>> m_spare; // written blocks, kept for their room
    bool m_closing = false;
    bool m_failed = false;
    std::thread m_thread;
};
