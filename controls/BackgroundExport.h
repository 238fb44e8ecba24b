#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QProgressDialog;
class QThread;
class QWidget;

// An export of a tab (its groups, its map) that never holds the window: the file is
// made on a thread of its own from what the tab handed over, data that no one changes
// meanwhile, and written through the safe write path. From kProgressLines lines on (or
// for work of unknown length that lasts) the progress shows with a Cancel button. A
// cancel, a newer export or a close leaves no half-written file: the file keeps what it held.
class CBackgroundExport : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kProgressLines = 100000;
    // Lines for work whose length is not known in lines (a picture).
    static constexpr qsizetype kUnknownLength = -1;

    struct SProgress {
        std::atomic<qsizetype> done{0};
        std::atomic<bool> cancel{false};
    };
    // Writes the file's content to out on the export's thread; false when it could not
    // make all of it or progress.cancel was set. A problem it names goes to problem.
    using Produce = std::function<bool(QIODevice& out, SProgress& progress, QString& problem)>;

    // title: the caption of the progress and of the message; what it is waits for "Exporting".
    CBackgroundExport(QWidget* window, const QString& title);
    ~CBackgroundExport() override;

    // Makes path with produce on a thread of its own; an export still going is cancelled.
    // lines: how many the progress counts, or kUnknownLength. travelling (may be null)
    // is handed to the thread for produce to use there and deleted on this thread
    // afterwards; it must have no parent.
    void Start(const QString& path, qsizetype lines, Produce produce, QObject* travelling = nullptr);
    bool IsRunning() const { return !m_threads.empty(); }
    // Calls off the export under way; its file is not written.
    void Cancel();
    // For a close: cancels the export under way and waits until its thread has let go.
    void Finish();

signals:
    // An export has ended: problem is empty when the file was written or the user cancelled it.
    void Ended(const QString& path, const QString& problem, bool cancelled);

private:
    void CloseProgress();

    QWidget* m_window;
    QString m_title;
    std::shared_ptr<SProgress> m_progress;   // of the newest export
    std::vector<QThread*> m_threads;          // the exports' threads not yet ended
    QPointer<QProgressDialog> m_dialog;
    QTimer m_tick;   // shows the progress while the newest export runs
};
