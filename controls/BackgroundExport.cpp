/*
 * Runs an export's writing on a worker thread and reports its end on the thread of this object.
 * Start calls off the export before it and gives the new worker its own shared progress, problem
 * text and result, so two overlapping exports never mix their state. The worker's finished signal,
 * queued back here, closes the progress and emits Ended. Cancel only raises a flag that the work
 * checks, while Finish also waits for the threads.
 */
#include "controls/BackgroundExport.h"

#include "data/SafeWrite.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QProgressDialog>
#include <QThread>

CBackgroundExport::CBackgroundExport(QWidget* window, const QString& title)
    : QObject(window), m_window(window), m_title(title)
{
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // Stopping one short of the maximum keeps the bar from looking complete while the file is
        // still being finished: 100000 of 100000 lines show as 99999. setValue on a modal dialog
        // can run events, so nothing after it may rely on m_dialog.
        if (m_dialog && m_progress && m_dialog->maximum() > 0)
            m_dialog->setValue(int(std::min<qsizetype>(m_progress->done, m_dialog->maximum() - 1)));
    });
}

CBackgroundExport::~CBackgroundExport()
{
    Finish();
}

void CBackgroundExport::Start(const QString& path, qsizetype lines, Produce produce, QObject* travelling)
{
    Cancel();
    auto progress = std::make_shared<SProgress>();
    m_progress = progress;
    auto problem = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    QThread* mainThread = thread();
    QThread* worker = QThread::create([path, produce, progress, problem, ok, travelling, mainThread] {
        SWriteFailure failure;
        *ok = WriteFileSafely(
            path, [&](QIODevice& out) { return !progress->cancel && produce(out, *progress, *problem) && !progress->cancel; },
            &failure);
        if (!*ok && problem->isEmpty() && !progress->cancel)
            *problem = failure.Message();
        if (travelling) {
            // Back to the thread that made it: that is where it goes.
            travelling->moveToThread(mainThread);
            travelling->deleteLater();
        }
    });
    // An object can be moved only from the thread it lives in, so the way there happens here and
    // the way back inside the worker.
    if (travelling)
        travelling->moveToThread(worker);
    m_threads.push_back(worker);
    connect(worker, &QThread::finished, this, [this, worker, path, progress, problem, ok] {
        worker->deleteLater();
        std::erase(m_threads, worker);
        // An older export that ends late must not close the dialog of the one that replaced it.
        const bool newest = progress == m_progress;
        if (newest) {
            CloseProgress();
            m_progress.reset();
        }
        // A cancel that comes too late to stop the file from being written does not count as one.
        const bool cancelled = progress->cancel && !*ok;
        emit Ended(path, cancelled ? QString() : *problem, cancelled);
    });
    if (lines >= kProgressLines || lines == kUnknownLength) {
        // Shown only when the work lasts; a picture's length is not known, so it only spins.
        const int maximum = lines == kUnknownLength ? 0 : int(std::min<qsizetype>(lines, INT_MAX));
        m_dialog = new QProgressDialog(lines == kUnknownLength ? QStringLiteral("Exporting...")
                                                               : QStringLiteral("Exporting %1 lines...").arg(lines),
                                       QStringLiteral("Cancel"), 0, maximum, m_window);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(300);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        connect(m_dialog, &QProgressDialog::canceled, this, &CBackgroundExport::Cancel);
        m_tick.start();
    }
    worker->start();
}

void CBackgroundExport::CloseProgress()
{
    m_tick.stop();
    if (m_dialog) {
        // Cut first, as a late canceled would reach Cancel and stop a newer export.
        m_dialog->disconnect(this);
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

void CBackgroundExport::Cancel()
{
    if (m_progress)
        m_progress->cancel = true;
    CloseProgress();
}

void CBackgroundExport::Finish()
{
    Cancel();
    // A cancelled export ends within one piece of its work.
    for (QThread* worker : m_threads)
        worker->wait();
    // Their ends, queued to this thread, are told now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
