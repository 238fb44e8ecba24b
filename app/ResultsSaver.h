#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CGenericTableData;
class CTableFileMaker;

// Writes the results file beside the window: the file's bytes are made in memory (a big
// table's a few rows at a time between the window's events) and a thread of its own writes
// them through the safe write path, so neither the million rows nor the disk's pace (the
// sync included) hold the window up. One write at a time, in the order given.
class CResultsSaver : public QObject {
    Q_OBJECT
public:
    // ok, and why not ("Could not write PATH: REASON"); on the window thread.
    using Written = std::function<void(bool ok, const QString& message)>;

    // A table's bytes are made at most rowsPerPart rows and about 20 ms at a time.
    static constexpr int kRowsPerPart = 200000;

    explicit CResultsSaver(QObject* parent = nullptr, int rowsPerPart = kRowsPerPart);
    // Waits for a write under way: a file half written would only be a temporary file.
    ~CResultsSaver() override;

    // Writes bytes to path; a write still under way ends first, so the newest bytes land last.
    void Save(const QString& path, QByteArray bytes);
    // Writes table to path: its bytes are made at once when that is quick, else some rows at a
    // time between the window's events, and then written as Save writes them. A save still being
    // made is replaced, and whoever waited for it to the same path hears how the newer one went.
    // With written, it is told how the write went instead of Failed.
    void SaveTable(const QString& path, CGenericTableData& table, Written written = nullptr);
    // Drops a table's bytes still being made (the caller saves newer ones) and waits until the
    // write under way, if any, is done.
    void Finish();
    bool IsWriting() const { return m_writing; }
    // A table's bytes are being made, or a write is under way.
    bool IsBusy() const { return m_maker != nullptr || m_writing; }

signals:
    // A write failed ("Could not write PATH: REASON"); on the saver's thread.
    void Failed(const QString& message);

private:
    void Write(const QString& path, QByteArray bytes, Written written);
    void MakeMore();

    std::thread m_thread;
    std::atomic<bool> m_writing{false};
    const int m_rowsPerPart;
    std::unique_ptr<CTableFileMaker> m_maker;
    QString m_makerPath;
    Written m_makerWritten;
    quint64 m_makings = 0;   // counts the tables begun, so a queued part knows when it was replaced
};
