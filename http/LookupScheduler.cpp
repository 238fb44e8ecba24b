/*
 * Runs lookups as HTTP jobs and hands their outcome to the owner's hooks. ScheduleNextLookup takes
 * the front entry of a pending list, checks the connection limit and the host's pause, and passes
 * it to StartLookup, which puts the started job in m_running. The job's reports come back through
 * OnHttpReport; a final one calls the reply hook, stamps the host and deletes the job. That stamp
 * is what the next pause for the host is measured from. Drain ends it all, and after it no lookup
 * can start.
 */
#include "http/LookupScheduler.h"

#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "http/Clock.h"
#include "http/HttpGet.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {
const QLatin1String kKeySeparator("::::");
const QLatin1String kEntrySeparator("::");

std::function<int()> DefaultRandomSource()
{
    // std::function needs a callable that can be copied; sharing the engine also makes the copies
    // draw from one sequence instead of each repeating the same numbers.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(0, 32767)(*engine); };
}

// Counts a call in while it runs.
struct SDepthGuard {
    int& depth;
    explicit SDepthGuard(int& d) : depth(d) { ++depth; }
    // The destructor counts down on whichever return path the guarded method takes.
    ~SDepthGuard() { --depth; }
};
}   // namespace

CLookupScheduler::CLookupScheduler(ILookupHooks* hooks, QObject* parent)
    : CHttpReportWindow(parent), m_hooks(hooks), m_random(DefaultRandomSource())
{
}

CLookupScheduler::~CLookupScheduler()
{
    // The jobs were given this object as their window, so they are dealt with while it still
    // exists.
    Drain();
}

QString CLookupScheduler::MakeJobKey(const QString& part1, const QString& part2, const QString& address)
{
    // A key gives its parts back through SplitJobKey when both are present: "a::::b" yields a and
    // b.
    if (!part1.isEmpty() && !part2.isEmpty())
        return part1 + kKeySeparator + part2;
    if (!part1.isEmpty())
        return part1;
    if (!part2.isEmpty())
        return part2;
    return address;
}

void CLookupScheduler::SplitJobKey(const QString& key, QString& part1, QString& part2)
{
    const qsizetype at = key.indexOf(kKeySeparator);
    if (at < 0) {
        part1.clear();
        part2.clear();
        return;
    }
    part1 = key.left(at);
    part2 = key.mid(at + kKeySeparator.size());
}

QString CLookupScheduler::MakePendingEntry(const QString& address, const QString& part1, const QString& part2)
{
    return address + kEntrySeparator + part1 + kEntrySeparator + part2;
}

void CLookupScheduler::SplitPendingEntry(const QString& entry, QString& address, QString& part1, QString& part2)
{
    part1.clear();
    part2.clear();
    const qsizetype first = entry.indexOf(kEntrySeparator);
    if (first < 0) {
        address = entry;
        return;
    }
    address = entry.left(first);
    const QString rest = entry.mid(first + kEntrySeparator.size());
    const qsizetype second = rest.indexOf(kEntrySeparator);
    if (second < 0) {
        part1 = rest;
        return;
    }
    part1 = rest.left(second);
    part2 = rest.mid(second + kEntrySeparator.size());
}

bool CLookupScheduler::StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                                   const QString& acceptType)
{
    if (m_drained)
        return false;
    // 0 or less would mean no limit at all, and a server that drips one byte a second would hold the lookup for good.
    const int setting = ReadSetting(Settings::kHttpTimeout);
    // The cap keeps the milliseconds within 32 bits: 4000000 s is 4000000000 ms, below the quint32
    // limit of 4294967295. The product is formed in 64 bits.
    const qint64 seconds = setting < 1 ? Settings::kHttpTimeout.defaultValue : qMin(setting, 4000000);
    const quint32 timeoutMs = quint32(seconds * 1000);
    auto job = std::make_unique<CHttpGet>();
    job->m_strKey = MakeJobKey(part1, part2, address);
    job->m_nMaxBytes = quint32(maxBytes);
    job->m_strAcceptType = acceptType;
    if (m_requestHeaders)
        job->m_strRequestHeaders = m_requestHeaders(part2);
    job->m_nMessage = kReportMessage;
    // Status reports carry this number instead of a job pointer. It has 16 bits and goes back to 0
    // after 65535.
    job->m_nId = m_nextJobId++;
    job->StartJob(address, timeoutMs, this);
    m_running.push_back(std::move(job));
    return true;
}

CLookupScheduler::EScheduleResult CLookupScheduler::ScheduleNextLookup(QStringList& pending, const QString& acceptType)
{
    // A call made while another is still at work gets no entry; otherwise it could start the same
    // front entry again before removeFirst has taken it out.
    if (m_scheduleDepth > 0 || m_drained)
        return kNothingToDo;
    SDepthGuard guard(m_scheduleDepth);

    const int limit = ReadSetting(Settings::kMaxSimulHttpConnections);
    // With exactly the limit running one more still starts.
    if (qsizetype(m_running.size()) > limit)
        return kMustWait;
    if (pending.isEmpty() || pending.first().isEmpty())
        return kNothingToDo;

    QString address, part1, part2;
    SplitPendingEntry(pending.first(), address, part1, part2);
    const QString host = HostOfUrl(address);
    // A host without a record starts without a pause. "_NOHCW" in part2 lifts the pause too, but
    // not the connection limit tested above.
    const std::optional<qint64> last = GetHostLastTime(HostRecordKey(address, part2));
    if (last && !part2.contains(QLatin1String("_NOHCW"))) {
        const qint64 minWait = ReadSetting(Settings::kConnectionMinWait, host);
        const qint64 maxWait = std::llabs(ReadSetting(Settings::kConnectionMaxWait, host));
        // A new pause at every look, so a waiting entry gets a fresh draw each time.
        const qint64 random = m_random();
        // maxWait is the width of the random share, not the upper end: with 5, 10 and a draw of 27
        // the pause is 5 + 27 % 10 = 12 seconds, and it can run from 5 to 14. A width of 0 is
        // tested because the remainder would divide by zero.
        const qint64 pauseSeconds = minWait + (maxWait ? random % maxWait : 0);
        if (CClock::Instance().NowMs() < *last + pauseSeconds * 1000)
            return kMustWait;
    }

    // StartLookup refuses only once drained, which was ruled out at the top, so the entry can go
    // without a look at the result.
    StartLookup(address, part1, part2, kDefaultMaxBytes, acceptType);
    pending.removeFirst();
    return kStarted;
}

QString CLookupScheduler::HostRecordKey(const QString& address, const QString& part2) const
{
    return m_hostRecordKey ? m_hostRecordKey(address, part2) : HostOfUrl(address);
}

QString CLookupScheduler::HostOfUrl(const QString& address)
{
    QString rest = address;
    if (StartsWithNoCase(rest, QStringLiteral("http://")))
        rest = rest.mid(7);
    else if (StartsWithNoCase(rest, QStringLiteral("https://")))
        rest = rest.mid(8);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0)
        rest = rest.left(slash);
    return rest;
}

std::optional<qint64> CLookupScheduler::GetHostLastTime(const QString& host) const
{
    for (const SHostRecord& record : m_hosts)
        if (EqualsNoCase(record.host, host))
            return record.lastCompletion;
    return std::nullopt;
}

void CLookupScheduler::TouchHost(const QString& host)
{
    const qint64 now = CClock::Instance().NowMs();
    // Updating in place keeps one record per host, so the first match GetHostLastTime finds is the
    // only one.
    for (SHostRecord& record : m_hosts) {
        if (EqualsNoCase(record.host, host)) {
            record.lastCompletion = now;
            return;
        }
    }
    m_hosts.append(SHostRecord{host, now});
}

void CLookupScheduler::OnHttpReport(quint32 message, quint32 param, CHttpGet* job, const QString& text)
{
    if (message == kReportMessage)
        OnHttpJobMessage(param, job, text);
}

bool CLookupScheduler::OnHttpJobMessage(quint32 param, CHttpGet* job, const QString& text)
{
    QString part1, part2;
    if (param == CHttpGet::kReportProgress) {
        if (!job)
            return true;
        SplitJobKey(job->m_strKey, part1, part2);
        if (!job->m_strResponseText.isEmpty() && m_hooks)
            m_hooks->OnLookupStatus(part1, part2,
                                    QStringLiteral("%1 bytes received").arg(job->m_strResponseText.size()));
        return true;
    }
    if (CHttpGet::IsStatusReport(param)) {
        // Without running jobs there is no owner to name, and back() below needs a filled list.
        if (m_running.empty())
            return true;
        const qint32 id = qint32(CHttpGet::StatusReportJobId(param));
        // When no running job has the reported id, the text goes to the job started last.
        CHttpGet* owner = m_running.back().get();
        for (const auto& running : m_running) {
            if (running->m_nId == id) {
                owner = running.get();
                break;
            }
        }
        SplitJobKey(owner->m_strKey, part1, part2);
        if (m_hooks)
            m_hooks->OnLookupStatus(part1, part2, text);
        return true;
    }
    if ((param == CHttpGet::kReportDone || param == CHttpGet::kReportFailed) && job) {
        SplitJobKey(job->m_strKey, part1, part2);
        if (m_hooks) {
            const SLookupReply reply{job->m_nStatus, job->m_redirectLocations, job->m_strResponseHeaders};
            if (param == CHttpGet::kReportDone) {
                m_hooks->OnLookupReply(part1, part2, job->m_strResponseText.trimmed(), job->m_strResponseHeaders, true,
                                       reply);
            } else {
                // The content of a failure is the first line of the error text. The detail is the
                // header block or, when no headers came, the whole error text.
                const qsizetype lineEnd = job->m_strError.indexOf(QLatin1String("\r\n"));
                const QString content = lineEnd >= 0 ? job->m_strError.left(lineEnd) : job->m_strError;
                const QString detail
                    = job->m_strResponseHeaders.isEmpty() ? job->m_strError : job->m_strResponseHeaders;
                m_hooks->OnLookupReply(part1, part2, content, detail, false, reply);
            }
        }
        // Failures stamp the host as well, so they also cause a pause. This must come before the
        // job is deleted, since it reads the job's address.
        TouchHost(HostRecordKey(job->m_strUrl, part2));
        // Only a job of this scheduler's running list is its to delete.
        TakeRunning(job).reset();
    }
    return true;
}

void CLookupScheduler::Drain()
{
    if (m_drained)
        return;
    // Set before anything else, so nothing can start a lookup while the list empties and the
    // destructor's own call returns at once.
    m_drained = true;
    // From here the window is gone for the jobs: nothing they report is waited for.
    CloseReports();
    CClock& clock = CClock::Instance();
    // Six passes with up to 1000 ms after each make at most 6 seconds of waiting.
    for (int pass = 0; pass < kDrainPasses && !m_running.empty(); ++pass) {
        // Going from the back keeps the indices still to be visited valid when TakeRunning erases
        // an entry.
        for (auto i = qsizetype(m_running.size()) - 1; i >= 0; --i) {
            if (!m_running[size_t(i)]->IsRunning())
                TakeRunning(m_running[size_t(i)].get()).reset();
        }
        if (!m_running.empty())
            clock.SleepMs(kDrainWaitMs);
    }
    // What still runs is aborted rather than left running into the program's end.
    while (!m_running.empty())
        TakeRunning(m_running.back().get()).reset();
}

QList<CHttpGet*> CLookupScheduler::RunningJobs() const
{
    // The pointers are borrowed: the scheduler still owns the jobs and deletes each after its
    // final report.
    QList<CHttpGet*> jobs;
    for (const auto& job : m_running)
        jobs.append(job.get());
    return jobs;
}

// The job leaves the list before it is deleted, so the list is whole while its
// destructor waits for the worker.
std::unique_ptr<CHttpGet> CLookupScheduler::TakeRunning(const CHttpGet* job)
{
    const auto at = std::find_if(m_running.begin(), m_running.end(), [job](const auto& j) { return j.get() == job; });
    if (at == m_running.end())
        return nullptr;
    // Moving the pointer out first means erase destroys an empty slot and not the job.
    std::unique_ptr<CHttpGet> taken = std::move(*at);
    m_running.erase(at);
    return taken;
}
