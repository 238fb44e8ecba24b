#pragma once
#include "engine/HarvestOptions.h"
#include "http/LookupScheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Asks each suggestion service of a set of sources once in each of its answer formats and
// makes one line per service and format (address, status, whether the answer has the
// format's shape, how many suggestions, whether it is a refusal). The lookups run on their
// own threads; Finished comes on the caller's thread once every one has answered, so a
// window stays responsive and the command-line tool waits in an event loop.
class CServiceCheck : public QObject, private ILookupHooks {
    Q_OBJECT
public:
    explicit CServiceCheck(QObject* parent = nullptr);
    ~CServiceCheck() override;

    // Starts the lookups; Finished follows (at once when sources names no service). hosts,
    // when given, holds a host per service (by EHarvestService) to ask instead of its setting's,
    // so hosts can be tried before they are stored.
    void Start(const QString& seed, const SHarvestOptions& sources, const QStringList& hosts = {});
    bool IsRunning() const { return m_running; }
    // One line per service and format, in the order of the sources; complete after Finished.
    const QStringList& Lines() const { return m_lines; }
    // Whether each asked service has at least one format that answers.
    bool AllWorking() const { return m_allWorking; }

signals:
    void Finished(bool allWorking);

private:
    struct SCheck {
        EHarvestService service = EHarvestService::kGoogle;
        int format = 0;
        QString address;
        bool success = false;
        QString content;
        SLookupReply reply;
    };

    bool OnLookupResult(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                        bool success) override;
    bool OnLookupReply(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                       bool success, const SLookupReply& reply) override;
    void OnLookupStatus(const QString&, const QString&, const QString&) override { }
    void Finish();

    CLookupScheduler m_scheduler;
    QList<SCheck> m_checks;
    int m_answered = 0;
    unsigned m_sources = 0;
    bool m_running = false;
    bool m_allWorking = false;
    QStringList m_lines;
};
