#include "app/ResultsSaver.h"

#include "data/SafeWrite.h"

CResultsSaver::CResultsSaver(QObject* parent) : QObject(parent) { }

CResultsSaver::~CResultsSaver()
{
    Finish();
}

void CResultsSaver::Save(const QString& path, QByteArray bytes)
{
    Finish();
    m_writing = true;
    m_thread = std::thread([this, path, bytes = std::move(bytes)] {
        SWriteFailure failure;
        if (!WriteFileSafely(path, bytes, &failure)) {
            // Told on the window thread; dropped when the saver is gone by then.
            QMetaObject::invokeMethod(
                this, [this, message = failure.Message()] { emit Failed(message); }, Qt::QueuedConnection);
        }
        m_writing = false;
    });
}

void CResultsSaver::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
