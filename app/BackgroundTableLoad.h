#pragma once
#include "data/GenericTableData.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

// Reads a table file on a worker thread into a table of its own, so a big file does not hold
// up the window. The messages of a damaged file are kept in their order, to be shown on the
// window thread when the table is taken over there.
class CBackgroundTableLoad : public QObject {
    Q_OBJECT
public:
    explicit CBackgroundTableLoad(QObject* parent = nullptr);
    // Waits for the worker: its table must not go while it still reads into it.
    ~CBackgroundTableLoad() override;

    void Start(const QString& path);
    // Blocks until the worker is done; Finished still comes through the event loop.
    void Wait();
    // Swaps the read table into target (waiting for the worker if need be) and returns the
    // messages of the read, in their order, for the caller to show.
    QStringList TakeInto(CGenericTableData& target);

signals:
    // On the thread this object lives in, once the file is read.
    void Finished();

private:
    CGenericTableData m_table;
    QStringList m_messages;
    std::unique_ptr<QThread> m_thread;
};
