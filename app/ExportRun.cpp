#include "app/ExportRun.h"

#include "data/NextPart.h"
#include "data/SafeWrite.h"
#include "data/UnicodeTextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
constexpr qsizetype kStepRows = 1000;
constexpr qint64 kSliceMs = 20;
}

CExportRun::CExportRun(QWidget* window) : m_window(window)
{
    m_writers.setMaxThreadCount(1);
}

CExportRun::~CExportRun()
{
    Finish();
}

void CExportRun::Start(const RowsNow& rows, const RowsGeneration& generation, const SliceText& slice,
                       const std::function<void(const QString&)>& done)
{
    Cancel();
    m_rowsNow = rows;
    m_generation = generation;
    m_slice = slice;
    m_done = done;
    m_rows = m_rowsNow();
    m_rowsGeneration = m_generation();
    m_next = 0;
    m_parts.clear();
    m_building = true;
    ++m_run;
    if (m_rows.size() >= kProgressRows) {
        m_progress = new QProgressDialog(QStringLiteral("Exporting %1 rows...").arg(m_rows.size()),
                                         QStringLiteral("Cancel"), 0, int(m_rows.size()), m_window);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(300);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        connect(m_progress, &QProgressDialog::canceled, this, &CExportRun::Cancel);
    }
    // A short export is done at once, as it always was.
    while (m_building && m_rows.size() < kSliceRows)
        NextSlice();
    if (m_building)
        NextSlice();
}

void CExportRun::NextSlice()
{
    if (!m_building)
        return;
    // Rows that moved or went meanwhile (a sort, a delete, another filter): start again
    // from the rows as they are now, so the text never mixes two orders.
    if (m_generation() != m_rowsGeneration) {
        m_rows = m_rowsNow();
        m_rowsGeneration = m_generation();
        m_next = 0;
        m_parts.clear();
        if (m_progress)
            m_progress->setMaximum(int(m_rows.size()));
    }
    // Rows go in small steps until the slice's time is up, so a slice stays short whatever
    // the rows cost.
    QElapsedTimer spent;
    spent.start();
    do {
        const qsizetype count = std::min<qsizetype>(kStepRows, m_rows.size() - m_next);
        m_parts.append(m_slice(m_rows.mid(m_next, count), m_next == 0));
        m_next += count;
    } while (m_next < m_rows.size() && (m_rows.size() < kSliceRows || spent.elapsed() < kSliceMs));
    if (m_progress) {
        // The progress dialog lets the window's events run here: a Cancel or a new export may
        // have ended this run meanwhile.
        const quint64 run = m_run;
        m_progress->setValue(int(m_next));
        if (!m_building || run != m_run)
            return;
    }
    if (m_next < m_rows.size()) {
        RunNextPart(this, &CExportRun::NextSlice);
        return;
    }
    QStringList parts = std::exchange(m_parts, QStringList());
    if (m_rows.size() < kSliceRows) {
        Deliver(parts.join(QString()));
        return;
    }
    // The text of a million rows is put together on a worker: grown here, it moved tens of
    // megabytes at a time on the window thread. The run counts as building until it is in.
    QPointer<CExportRun> self(this);
    m_writers.start([self, run = m_run, parts = std::move(parts)]() mutable {
        QString text = parts.join(QString());
        parts.clear();
        QMetaObject::invokeMethod(
            qApp,
            [self, run, text = std::move(text)] {
                // Cancelled or replaced meanwhile: the text goes unused.
                if (self && self->m_building && self->m_run == run)
                    self->Deliver(text);
            },
            Qt::QueuedConnection);
    });
}

void CExportRun::Deliver(const QString& text)
{
    const auto done = m_done;
    EndBuilding();
    done(text);
    emit Ended();
}

void CExportRun::EndBuilding()
{
    m_building = false;
    m_rows.clear();
    m_slice = nullptr;
    m_done = nullptr;
    if (m_progress) {
        m_progress->disconnect(this);
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

void CExportRun::Cancel()
{
    if (!m_building)
        return;
    m_parts.clear();
    EndBuilding();
    emit Ended();
}

void CExportRun::WriteFile(const QString& path, const QString& text, ETextEncoding encoding,
                           const std::function<void(bool ok, bool created)>& written)
{
    if (text.size() < kInlineWriteUnits) {
        SWriteFailure failure;
        const bool ok = WriteTextFile(path, text, encoding, &failure);
        written(ok, failure.created);
        emit Ended();
        return;
    }
    QPointer<CExportRun> self(this);
    m_writers.start([self, path, text, encoding, written] {
        SWriteFailure failure;
        const bool ok = WriteTextFile(path, text, encoding, &failure);
        const bool created = failure.created;
        QMetaObject::invokeMethod(
            qApp,
            [self, ok, created, written] {
                if (!self)
                    return;
                written(ok, created);
                emit self->Ended();
            },
            Qt::QueuedConnection);
    });
}

void CExportRun::Finish()
{
    Cancel();
    m_writers.waitForDone();
}
