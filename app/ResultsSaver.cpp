/*
 * Turns a table into file bytes in slices on the window thread, then hands the finished bytes to a
 * worker thread that writes them. SaveTable sets up a maker, MakeMore feeds it and requeues itself
 * until it is complete, and Write starts the thread. The maker and its callback are touched on the
 * window thread alone; the worker shares just the atomic writing flag and reports back through
 * queued calls.
 */
#include "app/ResultsSaver.h"

#include "data/NextPart.h"
#include "data/SafeWrite.h"
#include "data/TableFileMaker.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {
// Rows written between two looks at the time, and the time a part may take.
constexpr int kStepRows = 2000;
constexpr qint64 kPartMs = 20;
}

CResultsSaver::CResultsSaver(QObject* parent, int rowsPerPart) : QObject(parent), m_rowsPerPart(rowsPerPart) { }

CResultsSaver::~CResultsSaver()
{
    Finish();
}

void CResultsSaver::Save(const QString& path, QByteArray bytes)
{
    Write(path, std::move(bytes), nullptr);
}

void CResultsSaver::Write(const QString& path, QByteArray bytes, Written written)
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first, even if its write is long done. The caller blocks here while a write is under
    // way.
    if (m_thread.joinable())
        m_thread.join();
    m_writing = true;
    m_thread = std::thread([this, path, bytes = std::move(bytes), written = std::move(written)] {
        SWriteFailure failure;
        const bool ok = WriteFileSafely(path, bytes, &failure);
        // Told on the window thread; dropped when the saver is gone by then.
        if (written) {
            QMetaObject::invokeMethod(
                this, [written, ok, message = ok ? QString() : failure.Message()] { written(ok, message); },
                Qt::QueuedConnection);
        } else if (!ok) {
            QMetaObject::invokeMethod(
                this, [this, message = failure.Message()] { emit Failed(message); }, Qt::QueuedConnection);
        }
        m_writing = false;
    });
}

void CResultsSaver::SaveTable(const QString& path, CGenericTableData& table, Written written)
{
    // Whoever waited for the save replaced here hears of the newer one, which holds its rows too.
    Written waiting = m_maker && m_makerPath == path ? std::exchange(m_makerWritten, nullptr) : nullptr;
    // A waiter for the same path was taken out above, so this tells just the waiter of a different
    // path.
    if (m_maker && m_makerWritten)
        m_makerWritten(false, QStringLiteral("Could not write %1: replaced").arg(m_makerPath));
    if (waiting && written) {
        written = [waiting, written](bool ok, const QString& message) {
            waiting(ok, message);
            written(ok, message);
        };
    } else if (waiting) {
        written = waiting;
    }
    m_maker = std::make_unique<CTableFileMaker>(table);
    m_makerPath = path;
    m_makerWritten = std::move(written);
    ++m_makings;
    MakeMore();
}

void CResultsSaver::MakeMore()
{
    if (!m_maker)
        return;
    QElapsedTimer spent;
    spent.start();
    const int end = m_maker->RowsMade() + m_rowsPerPart;
    // A part ends at whichever comes first: the table complete, the row limit reached or the time
    // used up. The last step is cut to fit: with 500 rows left before end, it asks for 500, not
    // 2000.
    while (!m_maker->MakeMore(std::min(kStepRows, end - m_maker->RowsMade())) && m_maker->RowsMade() < end
           && spent.elapsed() < kPartMs) { }
    if (!m_maker->IsComplete()) {
        RunNextPart(this, [this, making = m_makings] {
            if (making == m_makings)
                MakeMore();
        });
        return;
    }
    QByteArray bytes = m_maker->TakeBytes();
    m_maker.reset();
    Write(m_makerPath, std::move(bytes), std::exchange(m_makerWritten, nullptr));
}

void CResultsSaver::Finish()
{
    m_maker.reset();
    m_makerWritten = nullptr;
    // Makes a part still queued from the dropped table see a different number and do nothing.
    ++m_makings;
    if (m_thread.joinable())
        m_thread.join();
}
