// One lookup as the program makes it (job, worker thread, session, status and
// progress reports through the window thread, completion report) against a
// bare libcurl GET of the same loopback address, side by side.
#include "bench/BenchMain.h"
#include "http/ConnectionCache.h"
#include "http/HttpGet.h"
#include "http/HttpReportWindow.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
using CReply = CLoopbackHttpServer::CReply;

// A suggestion answer of ordinary size.
QByteArray Answer()
{
    QByteArray body = "<?xml version=\"1.0\"?><toplevel>";
    for (int i = 0; i < 10; ++i)
        body += "<CompleteSuggestion><suggestion data=\"red shoes " + QByteArray::number(i)
            + "\"/></CompleteSuggestion>";
    return body + "</toplevel>";
}

CLoopbackHttpServer& Server()
{
    static CLoopbackHttpServer server([](const CLoopbackHttpServer::SRequest&) {
        return CReply::Http(200, {"Content-Type: text/xml; charset=UTF-8"}, Answer());
    });
    return server;
}

class CQuitOnCompletion : public CHttpReportWindow {
public:
    QEventLoop loop;
    int reports = 0;
    void OnHttpReport(quint32, quint32 param, CHttpGet*, const QString&) override
    {
        ++reports;
        if (param == CHttpGet::kReportDone || param == CHttpGet::kReportFailed)
            loop.quit();
    }
};

QString JobUrl()
{
    return Server().Url(QStringLiteral("/complete/search?output=toolbar&q=red shoes"));
}
std::string BareUrl()
{
    return Server().Url(QStringLiteral("/complete/search?output=toolbar&q=red%20shoes")).toStdString();
}

// From the start of the job to its completion report, and its deletion.
bool RunJob(const QString& url, CQuitOnCompletion& window)
{
    auto job = std::make_unique<CHttpGet>();
    job->m_nMessage = 1029;
    job->m_nMaxBytes = 524288;
    job->StartJob(url, 180000, &window);
    window.loop.exec();
    return job->m_strError.isEmpty() && !job->m_strResponseText.isEmpty();
}

size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

bool RunBareGet(const std::string& url)
{
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const bool ok = curl_easy_perform(easy) == CURLE_OK && !body.empty();
    curl_easy_cleanup(easy);
    return ok;
}

void BM_HttpJob(benchmark::State& state)
{
    const QString url = JobUrl();
    CQuitOnCompletion window;
    for (auto _ : state)
        if (!RunJob(url, window))
            state.SkipWithError("job failed");
    state.counters["reports/job"] = double(window.reports) / double(state.iterations());
}
BENCHMARK(BM_HttpJob)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

void BM_BareCurlGet(benchmark::State& state)
{
    const std::string url = BareUrl();
    for (auto _ : state)
        if (!RunBareGet(url))
            state.SkipWithError("GET failed");
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Both in turn within each iteration, so a change of machine load hits both
// alike; the counter job/bare is the ratio of their summed times.
void BM_JobAgainstBareGet(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString jobUrl = JobUrl();
    const std::string bareUrl = BareUrl();
    CQuitOnCompletion window;
    Clock::duration jobTime{}, bareTime{};
    bool jobFirst = true;
    for (auto _ : state) {
        // Turn about, so that neither pays for what the other leaves behind.
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            const auto start = Clock::now();
            if ((i == 0) == jobFirst) {
                ok = RunJob(jobUrl, window) && ok;
                jobTime += Clock::now() - start;
            } else {
                ok = RunBareGet(bareUrl) && ok;
                bareTime += Clock::now() - start;
            }
        }
        if (!ok)
            state.SkipWithError("lookup failed");
        jobFirst = !jobFirst;
    }
    const double n = double(state.iterations());
    state.counters["job_us"] = std::chrono::duration<double, std::micro>(jobTime).count() / n;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["job/bare"] = double(jobTime.count()) / double(bareTime.count());
}
BENCHMARK(BM_JobAgainstBareGet)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// A server that keeps its connections open and answers in HTTP/1.1, as the services do.
CLoopbackHttpServer& KeepingServer()
{
    static CLoopbackHttpServer server([](const CLoopbackHttpServer::SRequest&) {
        const QByteArray body = Answer();
        return CReply().Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    });
    return server;
}

// Lookups one after another as a chain makes them, with nothing pacing them (the hosts' pace
// lives in the harvest, not in the job): on the connection kept for the host (argument 1)
// against a new connection for each (0).
void BM_LookupsOnKeptOrNewConnections(benchmark::State& state)
{
    const bool keep = state.range(0) != 0;
    KeepingServer().KeepConnections(true);
    const QString url = KeepingServer().Url(QStringLiteral("/complete/search?output=toolbar&q=red shoes"));
    CQuitOnCompletion window;
    const int connectionsBefore = KeepingServer().ConnectionCount();
    for (auto _ : state) {
        auto job = std::make_unique<CHttpGet>();
        job->m_nMessage = 1029;
        job->m_nMaxBytes = 524288;
        if (!keep)
            job->m_dwRequestFlags &= ~CHttpGet::kFlagKeepConnection;
        job->StartJob(url, 180000, &window);
        window.loop.exec();
        if (!job->m_strError.isEmpty())
            state.SkipWithError("lookup failed");
    }
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["connections"] = double(KeepingServer().ConnectionCount() - connectionsBefore);
    CConnectionCache::Instance().Clear();
}
BENCHMARK(BM_LookupsOnKeptOrNewConnections)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
}   // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
