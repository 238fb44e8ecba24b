#include "app/BackgroundTableLoad.h"

#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/ResultColumns.h"

#include <QThread>

#include <utility>

namespace {
// The worker may not show anything itself: it only notes what it would have said.
class CRecordingSink : public CMessageSink {
public:
    explicit CRecordingSink(QStringList& messages) : m_messages(messages) { }
    void ShowMessage(const QString& text) override { m_messages.append(text); }

private:
    QStringList& m_messages;
};
}

CBackgroundTableLoad::CBackgroundTableLoad(QObject* parent) : QObject(parent) { }

CBackgroundTableLoad::~CBackgroundTableLoad()
{
    Wait();
}

void CBackgroundTableLoad::Start(const QString& path)
{
    m_thread.reset(QThread::create([this, path] {
        CRecordingSink sink(m_messages);
        LoadTableFile(path, m_table, &sink);
        // A harvest finds its rows by keyword, and the first find builds the index behind it
        // (a second over a million rows): here, so the table comes with it.
        m_table.FindRow(QString::fromLatin1(ResultColumns::kKeyword), CVariant::Text(u"\n"));
        QMetaObject::invokeMethod(this, &CBackgroundTableLoad::Finished, Qt::QueuedConnection);
    }));
    m_thread->start();
}

void CBackgroundTableLoad::Wait()
{
    if (m_thread)
        m_thread->wait();
}

QStringList CBackgroundTableLoad::TakeInto(CGenericTableData& target)
{
    Wait();
    target.Swap(m_table);
    return std::exchange(m_messages, {});
}
