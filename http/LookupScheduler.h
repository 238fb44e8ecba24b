#pragma once
#include "http/HttpReportWindow.h"
#include "http/LookupInterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CHttpGet;

// The lookup machinery of the window: starts lookups as HTTP jobs, at once or
// from a pending list within a limit of simultaneous lookups and a pause per
// host, keeps the running jobs and the hosts' last completions, and turns the
// jobs' reports into calls of the two hooks. Lives on the window thread.
class CLookupScheduler : public CHttpReportWindow, public ILookupStarter {
public:
    static constexpr quint32 kReportMessage = 1029;
    static constexpr int kDefaultMaxBytes = 524288;
    static constexpr int kDrainPasses = 6;
    static constexpr int kDrainWaitMs = 1000;

    // Answers of ScheduleNextLookup.
    enum EScheduleResult { kNothingToDo = 0, kMustWait = 1, kStarted = 2 };

    explicit CLookupScheduler(ILookupHooks* hooks = nullptr, QObject* parent = nullptr);
    // Drains the running list when the owner has not done so.
    ~CLookupScheduler() override;

    void SetHooks(ILookupHooks* hooks) { m_hooks = hooks; }

    // ILookupStarter
    bool StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                     const QString& acceptType) override;
    int LookupsInProgress() const override { return int(m_running.size()); }

    // The queue step: starts the front entry of pending (and removes it) unless
    // the limit of simultaneous lookups is exceeded or its host still pauses.
    EScheduleResult ScheduleNextLookup(QStringList& pending, const QString& acceptType);

    // The handler of every job report; always true.
    bool OnHttpJobMessage(quint32 param, CHttpGet* job, const QString& text);

    // Host part of an address, with its port when it has one.
    static QString HostOfUrl(const QString& address);
    // The clock's milliseconds of the host's last completion; none when it never completed.
    std::optional<qint64> GetHostLastTime(const QString& host) const;
    // Records that the host completed a lookup now.
    void TouchHost(const QString& host);

    // "part1::::part2"; one part alone when the other is empty; the address when both are.
    static QString MakeJobKey(const QString& part1, const QString& part2, const QString& address);
    // Splits at the first "::::"; a key without it gives two empty parts.
    static void SplitJobKey(const QString& key, QString& part1, QString& part2);
    // "address::part1::part2" of a pending list.
    static QString MakePendingEntry(const QString& address, const QString& part1, const QString& part2);
    // Splits at the first "::", the rest again at its first "::". A missing
    // separator leaves the parts behind it empty.
    static void SplitPendingEntry(const QString& entry, QString& address, QString& part1, QString& part2);

    // The request headers of a lookup, from its job key's second part (the engine tag); without
    // one every job sends the job's default headers.
    using RequestHeadersFn = std::function<QString(const QString& part2)>;
    void SetRequestHeaders(RequestHeadersFn headers) { m_requestHeaders = std::move(headers); }

    // What a host's record of its last completion is kept under: the host itself unless the owner
    // says otherwise (sources pointed at one local service are paced apart). The pause's
    // settings stay those of the host.
    using HostRecordKeyFn = std::function<QString(const QString& address, const QString& part2)>;
    void SetHostRecordKey(HostRecordKeyFn key) { m_hostRecordKey = std::move(key); }

    // The random source of the host pause: a uniform integer from 0 to 32767.
    void SetRandomSource(std::function<int()> random) { m_random = std::move(random); }

    // The jobs in progress, in start order.
    QList<CHttpGet*> RunningJobs() const;

    // Program exit: stops taking reports, then makes at most 6 passes that each
    // delete the jobs whose worker has finished, waiting 1000 ms of the clock
    // between passes. Jobs still running after that are aborted. No lookup starts afterwards.
    void Drain();

protected:
    void OnHttpReport(quint32 message, quint32 param, CHttpGet* job, const QString& text) override;

private:
    RequestHeadersFn m_requestHeaders;
    HostRecordKeyFn m_hostRecordKey;
    QString HostRecordKey(const QString& address, const QString& part2) const;
    struct SHostRecord {
        QString host;
        qint64 lastCompletion;
    };

    ILookupHooks* m_hooks;
    // Takes a job of the running list out of it; empty when the job is not there.
    std::unique_ptr<CHttpGet> TakeRunning(const CHttpGet* job);

    std::vector<std::unique_ptr<CHttpGet>> m_running;
    QList<SHostRecord> m_hosts;
    quint16 m_nextJobId = 0;
    int m_scheduleDepth = 0;
    bool m_drained = false;
    std::function<int()> m_random;
};
