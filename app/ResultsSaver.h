#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// Writes the results file beside the window: the caller hands over the file's bytes, made in
// memory, and a thread of its own writes them through the safe write path, so the disk's pace
// (the sync included) never holds the window up. One write at a time, in the order given.
class CResultsSaver : public QObject {
    Q_OBJECT
public:
    explicit CResultsSaver(QObject* parent = nullptr);
    // Waits for a write under way: a file half written would only be a temporary file.
    ~CResultsSaver() override;

    // Writes bytes to path; a write still under way ends first, so the newest bytes land last.
    void Save(const QString& path, QByteArray bytes);
    // Waits until the write under way, if any, is done.
    void Finish();
    bool IsWriting() const { return m_writing; }

signals:
    // A write failed ("Could not write PATH: REASON"); on the saver's thread.
    void Failed(const QString& message);

private:
    std::thread m_thread;
    std::atomic<bool> m_writing{false};
};
