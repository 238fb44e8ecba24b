/*
 * Drives CLookupScheduler through its public calls against a loopback HTTP server, with a clock
 * that moves only when a test moves it. A test starts a lookup directly or lets the queue step
 * take the front of a pending list, and what comes out lands in CRecordingHooks, which the test
 * then compares. Pauses between lookups of one host come from settings, a random source and the
 * host's last time, so the fixture controls all three. The manual clock must be installed before
 * the scheduler is built and outlive it. Lookups that reach the server finish on their own time,
 * so tests spin until the hooks have the expected number of results.
 */
#include "http/LookupScheduler.h"
#include "data/SettingsStore.h"
#include "http/HttpGet.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <deque>

using CReply = CLoopbackHttpServer::CReply;
using SRequest = CLoopbackHttpServer::SRequest;

namespace {
// One finished lookup as the hooks saw it. The inProgress count is taken inside the hook, since by
// the time a test looks the scheduler may already have dropped the job. The reply stays at its
// defaults unless the result came through OnLookupReply.
struct SResult {
    QString part1, part2, content, detail;
    bool success;
    int inProgress;
    SLookupReply reply;
};
struct SStatus {
    QString part1, part2, text;
};

class CRecordingHooks : public ILookupHooks {
public:
    // While this is null, results record -1 as their count of running lookups.
    const CLookupScheduler* scheduler = nullptr;
    QList<SResult> results;
    QList<SStatus> statuses;

    bool OnLookupResult(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                        bool success) override
    {
        results.append({part1, part2, content, detail, success, scheduler ? scheduler->LookupsInProgress() : -1, {}});
        return true;
    }
    // Passes through OnLookupResult so that one finished lookup adds exactly one entry, then
    // completes that same entry with the reply. Appending here as well would break the tests that
    // wait for a certain number of results.
    bool OnLookupReply(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                       bool success, const SLookupReply& reply) override
    {
        OnLookupResult(part1, part2, content, detail, success);
        results.last().reply = reply;
        return true;
    }
    void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) override
    {
        statuses.append({part1, part2, text});
    }
};

class LookupSchedulerTest : public ::testing::Test {
protected:
    CManualClock clock;
    CClock* previousClock = nullptr;
    CRecordingHooks hooks;
    std::unique_ptr<CLookupScheduler> scheduler;
    // Holds "section|entry" for each setting a test wrote, so that TearDown can find them. Neither
    // name may contain '|', because the split there takes the first two pieces.
    QStringList touchedSections;

    void SetUp() override
    {
        // SetInstance hands back the clock it replaces, which is kept for TearDown. The manual
        // clock goes in first so that the scheduler never works with the real one.
        previousClock = CClock::SetInstance(&clock);
        scheduler = std::make_unique<CLookupScheduler>(&hooks);
        hooks.scheduler = scheduler.get();
    }
    void TearDown() override
    {
        // The scheduler goes before the clock is put back, as it may still have running jobs and
        // uses both the clock and the hooks. The manual clock dies with the fixture, so it must
        // not stay installed.
        scheduler.reset();
        CClock::SetInstance(previousClock);
        for (const QString& key : touchedSections) {
            const QStringList parts = key.split(u'|');
            WriteProfileString(parts[0], parts[1], QString());
        }
    }
    void SetSetting(const QString& section, const QString& entry, int value)
    {
        WriteProfileInt(section, entry, value);
        touchedSections.append(section + u'|' + entry);
    }
    // A random source that plays the given values in turn.
    void PlayRandom(std::deque<int> values)
    {
        // The values sit behind a shared pointer so that copies of the callback draw from one
        // sequence instead of each starting over.
        auto shared = std::make_shared<std::deque<int>>(std::move(values));
        scheduler->SetRandomSource([shared] {
            const int v = shared->front();
            // The last value is never removed, so it repeats for good: {9, 0} plays 9, 0, 0, and
            // so on. The list must hold at least one value, or front() has nothing to read.
            if (shared->size() > 1)
                shared->pop_front();
            return v;
        });
    }
};

// A server whose lookups never answer, so started jobs stay in progress.
CLoopbackHttpServer::Handler Silent()
{
    return [](const SRequest&) { return CReply().Hang(); };
}
}   // namespace

TEST(LookupKeys, JobKeysAndPendingEntriesSplitBack)
{
    struct SCase {
        QString part1, part2, address, key, split1, split2;
    };
    // A key joins both parts with "::::", is the one part that is set when the other is empty, and
    // falls back to the address when both are. Only the joined form can be split again: "ctx"
    // alone does not tell which part it was, so both come back empty. A plain "::" inside a part
    // does no harm, as "a::b::::c::d" shows.
    const SCase cases[] = {
        {"red shoes", "GOOGLE", "http://a/", "red shoes::::GOOGLE", "red shoes", "GOOGLE"},
        {"ctx", "", "http://a/", "ctx", "", ""},
        {"", "BING", "http://a/", "BING", "", ""},
        {"", "", "http://a/", "http://a/", "", ""},
        {"a::b", "c::d", "http://a/", "a::b::::c::d", "a::b", "c::d"},
    };
    for (const SCase& c : cases) {
        const QString key = CLookupScheduler::MakeJobKey(c.part1, c.part2, c.address);
        EXPECT_EQ(key, c.key);
        // Filled beforehand, so that a split that leaves its outputs untouched fails instead of
        // passing as empty.
        QString p1 = "x", p2 = "y";
        CLookupScheduler::SplitJobKey(key, p1, p2);
        EXPECT_EQ(p1, c.split1) << key.toStdString();
        EXPECT_EQ(p2, c.split2) << key.toStdString();
    }

    struct SEntry {
        QString entry, address, part1, part2;
    };
    const SEntry entries[] = {
        {CLookupScheduler::MakePendingEntry("http://h/q?x=1", "ctx", "GOOGLE"), "http://h/q?x=1", "ctx", "GOOGLE"},
        {"http://h/::ctx::G::X", "http://h/", "ctx", "G::X"},
        {"http://h/::ctx", "http://h/", "ctx", ""},
        {"http://h/", "http://h/", "", ""},
    };
    for (const SEntry& e : entries) {
        QString address, p1, p2;
        CLookupScheduler::SplitPendingEntry(e.entry, address, p1, p2);
        EXPECT_EQ(address, e.address);
        EXPECT_EQ(p1, e.part1);
        EXPECT_EQ(p2, e.part2);
    }
}

TEST_F(LookupSchedulerTest, HostsAreNamedWithTheirPortAndMatchedIgnoringLetterCase)
{
    // The host runs from the end of the scheme, if there is one, to the first slash. Its letter
    // case and port are kept as written; ignoring case is the business of the time records below.
    const std::pair<QString, QString> cases[] = {
        {"HTTP://Suggest.Example.com:8080/complete?q=a", "Suggest.Example.com:8080"},
        {"https://api.example.com/qsml.aspx", "api.example.com"},
        {"http://host", "host"},
        {"http://", ""},
        {"host/path", "host"},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(CLookupScheduler::HostOfUrl(address), host) << address.toStdString();

    // An unknown host has no time at all, which is different from a time of 0. The two touches
    // differ in letter case and are 500 ms apart: reading the later time under a third spelling
    // proves there is one record that was overwritten. The same name without its port is another
    // host.
    EXPECT_FALSE(scheduler->GetHostLastTime("suggest.example.com:8080"));
    scheduler->TouchHost("Suggest.Example.com:8080");
    clock.Advance(500);
    scheduler->TouchHost("suggest.example.COM:8080");
    ASSERT_TRUE(scheduler->GetHostLastTime("SUGGEST.example.com:8080"));
    EXPECT_EQ(*scheduler->GetHostLastTime("SUGGEST.example.com:8080"), clock.NowMs());
    EXPECT_FALSE(scheduler->GetHostLastTime("suggest.example.com"));
}

// 0 or less meant no limit at all: a server dripping a byte a second held a lookup for good.
TEST_F(LookupSchedulerTest, AnHttpTimeoutBelowOneSecondIsReadAsTheDefault)
{
    CLoopbackHttpServer server(Silent());
    for (const int seconds : {0, -5}) {
        SetSetting("Settings", "HTTP Timeout", seconds);
        // The server never answers, so the job from the first round is still running in the second
        // and last() has to pick the newest. The setting is in seconds and the job's timeout in
        // milliseconds, so the default of 180 seconds reads 180000.
        ASSERT_TRUE(scheduler->StartLookup(server.Url("/t"), "ctx", "BING", 524288, "*"));
        EXPECT_EQ(scheduler->RunningJobs().last()->m_nTimeout, 180000u) << seconds;
    }
}

// Four direct starts fill the limit of 4, as StartLookup is not held back by it. The queue step
// still starts one with 4 in progress and waits with 5, so its comparison is "more than the
// limit". The server stays silent to keep the count from falling meanwhile.
TEST_F(LookupSchedulerTest, QueueStepKeepsToTheLimitOfSimultaneousLookups)
{
    CLoopbackHttpServer server(Silent());
    SetSetting("Settings", "Max Simul Http Connections", 4);
    SetSetting("Settings", "HTTP Timeout", 7);
    QStringList pending;
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kNothingToDo);
    // An empty front entry counts as nothing to do even with another entry behind it, and the list
    // is left as it was.
    pending << QString() << "x";
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kNothingToDo);
    EXPECT_EQ(pending.size(), 2);

    pending = QStringList{CLookupScheduler::MakePendingEntry(server.Url("/5"), "ctx", "GOOGLE"),
                          CLookupScheduler::MakePendingEntry(server.Url("/6"), "ctx", "GOOGLE")};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(scheduler->StartLookup(server.Url("/direct"), "ctx", "BING", 524288, "*"));
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted);
    EXPECT_EQ(scheduler->LookupsInProgress(), 5);
    // An entry leaves the list only when its lookup starts. After kMustWait it must still be
    // there, or the lookup would be lost.
    EXPECT_EQ(pending.size(), 1);
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kMustWait);
    EXPECT_EQ(pending.size(), 1);

    const QList<CHttpGet*>& jobs = scheduler->RunningJobs();
    for (int i = 0; i < jobs.size(); ++i) {
        // Ids follow the order of starting from 0, so with no job removed yet they equal the
        // index.
        EXPECT_EQ(jobs[i]->m_nId, i);
        EXPECT_EQ(jobs[i]->m_nTimeout, 7000u);
        EXPECT_EQ(jobs[i]->m_nMessage, 1029u);
    }
    // This is the job the queue step started. It received no size limit from the test, so 524288
    // is what the scheduler itself passes on; key and address come from splitting the pending
    // entry.
    EXPECT_EQ(jobs[4]->m_nMaxBytes, 524288u);
    EXPECT_EQ(jobs[4]->m_strKey, "ctx::::GOOGLE");
    EXPECT_EQ(jobs[4]->m_strUrl, server.Url("/5"));
}

TEST_F(LookupSchedulerTest, FrontEntryWaitsForItsHostsPause)
{
    CLoopbackHttpServer server(Silent());
    const QString host = CLookupScheduler::HostOfUrl(server.Url());
    struct SCase {
        int minWait, maxWait;   // 0 for maxWait of -99: the entry is not set
        int random;
        qint64 pauseMs;
    };
    // The pause in seconds is the minimum plus the random number modulo the size of the maximum,
    // so the maximum bounds the random part and not the whole pause. With 5 and 20, a draw of 19
    // gives 5 + 19 = 24 and a draw of 20 gives 5 + 0 = 5. With 3 and -4, a draw of 6 gives 3 + 6 %
    // 4 = 5. A maximum of 0 skips the modulo.
    const SCase cases[] = {
        {1, 1, 12345, 1000},   // what the window writes for the Google host: exactly one second
        {5, 20, 19, 24000},    // the defaults, longest pause
        {5, 20, 20, 5000},     // the defaults, shortest pause
        {3, 0, 777, 3000},     // no random part
        {3, -4, 6, 5000},      // a negative bound counts as its size
    };
    for (const SCase& c : cases) {
        // Each case gets a new scheduler, so neither the host's last time nor the still running
        // lookup of the case before plays a part. The random source belongs to the scheduler and
        // has to be set again as well.
        scheduler = std::make_unique<CLookupScheduler>(&hooks);
        SetSetting(host, "Connection Min Wait", c.minWait);
        SetSetting(host, "Connection Max Wait", c.maxWait);
        PlayRandom({c.random});
        QStringList pending{CLookupScheduler::MakePendingEntry(server.Url("/q"), "ctx", "GOOGLE")};
        scheduler->TouchHost(host);
        // One millisecond short of the pause must wait and the exact pause must start, which pins
        // the comparison to "at least". The single random value repeats, so both looks work with
        // the same pause.
        clock.Advance(c.pauseMs - 1);
        EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kMustWait) << c.pauseMs;
        clock.Advance(1);
        EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted) << c.pauseMs;
        EXPECT_TRUE(pending.isEmpty());
    }
}

TEST_F(LookupSchedulerTest, AnOwnersRecordKeyKeepsTheSourcesAtOneHostApartWithTheHostsSettings)
{
    CLoopbackHttpServer server(Silent());
    const QString host = CLookupScheduler::HostOfUrl(server.Url());
    SetSetting(host, "Connection Min Wait", 1);
    SetSetting(host, "Connection Max Wait", 1);
    // Time records now go by "GOOGLE@host" and "BING@host", while the waits are still looked up
    // under the plain host name, where they were written above. Both being 1 makes the pause
    // exactly one second.
    scheduler->SetHostRecordKey([](const QString& address, const QString& part2) {
        return part2 + QLatin1Char('@') + CLookupScheduler::HostOfUrl(address);
    });
    // Another source's answer a moment ago does not hold Google back; Google's own does.
    scheduler->TouchHost("GOOGLE@" + host);
    clock.Advance(1000);
    scheduler->TouchHost("BING@" + host);
    QStringList pending{CLookupScheduler::MakePendingEntry(server.Url("/q"), "ctx", "GOOGLE")};
    // Google's record is 1000 ms old and its pause is over. Bing's was made just now, so the same
    // address must wait under the other tag.
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted);
    pending = QStringList{CLookupScheduler::MakePendingEntry(server.Url("/q"), "ctx", "BING")};
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kMustWait);
}

TEST_F(LookupSchedulerTest, PauseIsDrawnAnewAtEveryLookAndNohcwSkipsIt)
{
    CLoopbackHttpServer server(Silent());
    const QString host = CLookupScheduler::HostOfUrl(server.Url());
    SetSetting(host, "Connection Min Wait", 0);
    SetSetting(host, "Connection Max Wait", 10);
    scheduler->TouchHost(host);
    clock.Advance(1000);

    // One second has passed since the touch. The first draw asks for 0 + 9 seconds and waits, the
    // second for 0 and starts, although the clock has not moved between the two looks. A pause
    // drawn once and kept would wait both times.
    PlayRandom({9, 0});
    QStringList pending{CLookupScheduler::MakePendingEntry(server.Url("/a"), "ctx", "GOOGLE"),
                        CLookupScheduler::MakePendingEntry(server.Url("/b"), "ctx", "GOOGLE")};
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kMustWait);
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted);

    // Every draw is now 9, so only skipping the pause can start a lookup. The mark at the end of
    // the tag is compared with its letter case: "_nohcw" still waits.
    PlayRandom({9});
    pending = QStringList{CLookupScheduler::MakePendingEntry(server.Url("/c"), "ctx", "GOOGLE_nohcw")};
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kMustWait);
    pending = QStringList{CLookupScheduler::MakePendingEntry(server.Url("/c"), "ctx", "GOOGLE_NOHCW")};
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted);
}

TEST_F(LookupSchedulerTest, FinishedLookupsReachTheHooksAndPaceTheirHost)
{
    // The body carries white space on both ends on purpose: the hook gets it trimmed, while the
    // byte count in the status is of the raw 15 bytes (3 before, 9 of text, 3 after).
    CLoopbackHttpServer server([](const SRequest& r) {
        if (r.target == "/missing")
            return CReply::Http(404, {"Content-Type: text/html"}, "no");
        return CReply::Http(200, {"Content-Type: text/xml"}, " \r\n<answer/>\t\r\n");
    });
    scheduler->StartLookup(server.Url("/ok"), "red shoes", "GOOGLE", 524288, "*");
    ASSERT_TRUE(SpinUntil([&] { return hooks.results.size() == 1; }));
    // This reference is good only until the next result is appended, so all checks through it come
    // before the second lookup is started.
    const SResult& ok = hooks.results[0];
    EXPECT_EQ(ok.part1, "red shoes");
    EXPECT_EQ(ok.part2, "GOOGLE");
    EXPECT_EQ(ok.content, "<answer/>");
    EXPECT_TRUE(ok.detail.startsWith("HTTP/1.0 200"));
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.inProgress, 1);   // the hook still sees its lookup counted
    EXPECT_EQ(scheduler->LookupsInProgress(), 0);
    EXPECT_EQ(scheduler->GetHostLastTime(CLookupScheduler::HostOfUrl(server.Url())), clock.NowMs());

    QStringList texts;
    for (const SStatus& s : hooks.statuses) {
        EXPECT_EQ(s.part1, "red shoes");
        EXPECT_EQ(s.part2, "GOOGLE");
        texts.append(s.text);
    }
    EXPECT_TRUE(texts.contains("Looking up server"));
    // The job's last words: the final count, then the connection going.
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{"15 bytes received", "Closing connection", "Connection closed"}));

    // Moving the clock sets the second finish apart from the first, so the last check can only
    // pass if the failed lookup has renewed the host's time too. The direct start itself does not
    // wait for any pause.
    clock.Advance(5000);
    scheduler->StartLookup(server.Url("/missing"), "ctx", "BING", 524288, "*");
    ASSERT_TRUE(SpinUntil([&] { return hooks.results.size() == 2; }));
    EXPECT_EQ(hooks.results[1].content, "Error: 404");
    EXPECT_TRUE(hooks.results[1].detail.startsWith("HTTP/1.0 404"));
    EXPECT_FALSE(hooks.results[1].success);
    EXPECT_EQ(scheduler->GetHostLastTime(CLookupScheduler::HostOfUrl(server.Url())), clock.NowMs());
}

TEST_F(LookupSchedulerTest, HooksSeeTheFinalStatusTheRedirectsAndTheHeaderBlock)
{
    // A refusal as services give it today: a redirect to a "sorry" page that answers 429.
    CLoopbackHttpServer server([](const SRequest& r) {
        if (r.target.startsWith("/complete"))
            return CReply::Http(302, {"Location: /sorry/index?continue=x"});
        if (r.target.startsWith("/sorry/"))
            return CReply::Http(429, {"Retry-After: 120", "Content-Type: text/html"}, "<html>captcha</html>");
        return CReply::Http(200, {"Content-Type: text/xml"}, "<a/>");
    });
    // Both lookups run at once and may finish in either order, so the loop tells the results apart
    // by their tag and not by their position.
    scheduler->StartLookup(server.Url("/complete/search?q=a"), "ctx", "GOOGLE", 524288, "*");
    scheduler->StartLookup(server.Url("/plain"), "ctx", "BING", 524288, "*");
    ASSERT_TRUE(SpinUntil([&] { return hooks.results.size() == 2; }));
    for (const SResult& r : hooks.results) {
        if (r.part2 == "GOOGLE") {
            EXPECT_FALSE(r.success);
            EXPECT_EQ(r.content, "Error: 429");
            EXPECT_EQ(r.reply.status, 429);
            // The Location header was relative; the hooks get the full address. The status and the
            // headers are those of the last answer, since only the 429 carried Retry-After.
            EXPECT_EQ(r.reply.redirects, QStringList{server.Url("/sorry/index?continue=x")});
            EXPECT_TRUE(r.reply.headers.contains("Retry-After: 120\r\n"));
        } else {
            EXPECT_TRUE(r.success);
            EXPECT_EQ(r.reply.status, 200);
            EXPECT_TRUE(r.reply.redirects.isEmpty());
            EXPECT_TRUE(r.reply.headers.startsWith("HTTP/1.0 200"));
        }
    }
}

TEST_F(LookupSchedulerTest, ReportHandlerGivesTheHooksTheirTexts)
{
    // This job is never started. Its fields are filled by hand and the reports are passed in
    // directly, so each text can be checked without a server or any waiting.
    CHttpGet job;
    job.m_strKey = "ctx::::BING";
    job.m_strUrl = "http://h:81/x";
    job.m_strResponseText = "abc";
    EXPECT_TRUE(scheduler->OnHttpJobMessage(CHttpGet::kReportProgress, &job, QString()));
    // Progress with no text yet gives no status, so the count below stays at one.
    job.m_strResponseText.clear();
    scheduler->OnHttpJobMessage(CHttpGet::kReportProgress, &job, QString());
    ASSERT_EQ(hooks.statuses.size(), 1);
    EXPECT_EQ(hooks.statuses[0].text, "3 bytes received");

    // Only the first line of an error becomes the content; the detail keeps all of it. A failure
    // also sets the host's time, found here as "H:81" from the job's address.
    job.m_strError = "first line\r\nsecond line";
    scheduler->OnHttpJobMessage(CHttpGet::kReportFailed, &job, QString());
    ASSERT_EQ(hooks.results.size(), 1);
    EXPECT_EQ(hooks.results[0].content, "first line");
    EXPECT_EQ(hooks.results[0].detail, "first line\r\nsecond line");
    EXPECT_EQ(hooks.results[0].part1, "ctx");
    EXPECT_TRUE(scheduler->GetHostLastTime("H:81"));

    // A key without the separator still delivers its result, with both parts empty. The error text
    // of the step before is still in the job and does not turn this finished one into a failure.
    job.m_strKey = "only one part";
    job.m_strResponseHeaders = "HTTP/1.0 200 OK\r\n\r\n";
    job.m_strResponseText = "  text  \r\n";
    scheduler->OnHttpJobMessage(CHttpGet::kReportDone, &job, QString());
    EXPECT_EQ(hooks.results[1].content, "text");
    EXPECT_EQ(hooks.results[1].part1, QString());
    EXPECT_EQ(hooks.results[1].part2, QString());
    EXPECT_TRUE(hooks.results[1].success);

    // Status texts: dropped with nothing running; a job id nobody has goes to the last running job.
    scheduler->OnHttpJobMessage(0x20000 + 5, nullptr, "Connecting to server");
    EXPECT_EQ(hooks.statuses.size(), 1);
    CLoopbackHttpServer server(Silent());
    scheduler->StartLookup(server.Url("/1"), "a", "1", 0, "*");
    scheduler->StartLookup(server.Url("/2"), "b", "2", 0, "*");
    // The job's id is added to 0x20000, so + 0 reaches the first lookup, "a", and + 999 falls back
    // to the last one, "b". The plain 7 with no job adds nothing: one earlier status plus these
    // two makes three.
    scheduler->OnHttpJobMessage(0x20000 + 0, nullptr, "for the first");
    scheduler->OnHttpJobMessage(0x20000 + 999, nullptr, "for nobody");
    scheduler->OnHttpJobMessage(7, nullptr, QString());
    ASSERT_EQ(hooks.statuses.size(), 3);
    EXPECT_EQ(hooks.statuses[1].part1, "a");
    EXPECT_EQ(hooks.statuses[2].part1, "b");
    EXPECT_EQ(hooks.statuses[2].text, "for nobody");
}

TEST_F(LookupSchedulerTest, DrainDeletesFinishedJobsAndEndsWithinSixPasses)
{
    CLoopbackHttpServer server(
        [](const SRequest& r) { return r.target == "/quick" ? CReply::Http(200, {}, "done") : CReply().Hang(); });
    // As at program exit the window is gone: nothing the jobs report is handled.
    scheduler->CloseReports();
    scheduler->StartLookup(server.Url("/quick"), "b", "2", 0, "*");
    // With reports closed nobody handles the end of the job, so it stays in the list and this
    // pointer remains valid until Drain deletes it.
    CHttpGet* quick = scheduler->RunningJobs()[0];
    // Waits in real time, up to 1000 steps of 10 ms or about ten seconds, because the manual clock
    // does not let the network go on.
    for (int i = 0; i < 1000 && quick->IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(quick->IsRunning());
    scheduler->Drain();
    EXPECT_EQ(scheduler->LookupsInProgress(), 0);
    // A job that has already finished is removed without a single wait.
    EXPECT_EQ(clock.Slept(), 0);

    scheduler = std::make_unique<CLookupScheduler>(&hooks);
    scheduler->StartLookup(server.Url("/slow"), "a", "1", 0, "*");
    scheduler->Drain();
    EXPECT_EQ(scheduler->LookupsInProgress(), 0);   // the one still running is aborted after the sixth pass
    // Six passes of one second each, slept on the manual clock, so the test itself does not take
    // six seconds. The first part slept 0, so the whole sum belongs to this scheduler.
    EXPECT_EQ(clock.Slept(), 6 * 1000);
    EXPECT_TRUE(hooks.results.isEmpty());
    // Once drained, a scheduler takes no new lookups.
    EXPECT_FALSE(scheduler->StartLookup(server.Url("/late"), "c", "3", 0, "*"));
}

TEST_F(LookupSchedulerTest, EachLookupSendsTheHeadersItsOwnerGivesForItsTag)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200, {}, "ok"); });
    // The callback gets the second part of the lookup and returns the header lines as one block,
    // with no line break after the last. Accept-Language stands last here, so its check also
    // covers the end of the block.
    scheduler->SetRequestHeaders([](const QString& part2) {
        return QStringLiteral("Accept: */*\r\nUser-Agent: agent-of-%1\r\nAccept-Language: de-DE").arg(part2);
    });
    scheduler->StartLookup(server.Url("/w"), "ctx", "WIKIPEDIA", 524288, "*");
    QStringList pending{CLookupScheduler::MakePendingEntry(server.Url("/g"), "ctx", "GOOGLE")};
    EXPECT_EQ(scheduler->ScheduleNextLookup(pending, "*"), CLookupScheduler::kStarted);
    ASSERT_TRUE(SpinUntil([&] { return hooks.results.size() == 2; }));
    // Kept by request target, because the two lookups may reach the server in either order. One
    // was started directly and one from the queue, so both ways must ask for the headers.
    QMap<QByteArray, QByteArray> agents;
    for (const SRequest& r : server.Requests()) {
        agents.insert(r.target, r.Header("User-Agent"));
        EXPECT_EQ(r.Header("Accept-Language"), "de-DE");
    }
    EXPECT_EQ(agents.value("/w"), "agent-of-WIKIPEDIA");
    EXPECT_EQ(agents.value("/g"), "agent-of-GOOGLE");
}
