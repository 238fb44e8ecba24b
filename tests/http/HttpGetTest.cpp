/*
 * Runs download jobs against small servers on the loopback address and checks what they sent,
 * received and reported. A job works on its own thread and hands its reports to a recording window
 * on the test's thread, so a test must pump events with SpinUntil for those reports to arrive. The
 * fixture's Run covers the usual path of set up, start, wait and return, while the tests about
 * deletion, a silent job or a vanishing window start their jobs by hand. The window keeps its
 * entries from one job to the next within a test, so tests that count reports over several jobs
 * clear them first. The address, redirect and status text rules are also checked by direct calls,
 * without a server.
 */
#include "http/HttpGet.h"
#include "data/SettingsEntries.h"
#include "http/ConnectionCache.h"
#include "http/HgSession.h"
#include "http/HttpUrl.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SelfSignedCertificate.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <memory>

using CReply = CLoopbackHttpServer::CReply;
using SRequest = CLoopbackHttpServer::SRequest;

namespace {
// The order matters twice: a whole job's status texts are compared with this list as a sequence,
// and the session test pairs each text by index with its event number.
const QStringList kAllStatusTexts = {
    "Looking up server",         "Server located",         "Connecting to server", "Connected to server",
    "Sending request to server", "Request sent to server", "Closing connection",   "Connection closed",
};

// Gives each test a fresh window, which all jobs of that test share.
class HttpGetTest : public ::testing::Test {
protected:
    // Must outlive the jobs that report to it. Run resets only the finished flag, so entries pile
    // up until a test clears them.
    CRecordingWindow window;

    // Starts a job on url and runs the event loop until its completion report.
    std::unique_ptr<CHttpGet> Run(const QString& url, quint32 timeoutMs = 10000,
                                  const std::function<void(CHttpGet&)>& setup = {})
    {
        auto job = std::make_unique<CHttpGet>();
        // The message number decides whether reports are sent at all: with 1029 they arrive, with
        // the 1023 used further down none do, and Run would wait in vain.
        job->m_nMessage = 1029;
        // The id comes back in the low 16 bits of a status report's param, so job 7 reports
        // 0x20007.
        job->m_nId = 7;
        // Runs after the defaults are set and before the start, so a test can override any of them
        // while no worker is reading the fields.
        if (setup)
            setup(*job);
        // Without this a second Run in the same test would see the previous job's flag and stop
        // waiting at once.
        window.finished = false;
        job->StartJob(url, timeoutMs, &window);
        EXPECT_TRUE(SpinUntil([&] { return window.finished; })) << url.toStdString();
        // The completion report can be handled while the worker is still winding down, so the
        // callers' look at the job's fields waits until the thread is done as well.
        EXPECT_TRUE(SpinUntil([&] { return !job->IsRunning(); }));
        return job;
    }
};

QByteArray Latin1(const char* text)
{
    // Takes the bytes up to the first zero byte and converts nothing, so \xE9 stays the single
    // byte that stands for é in ISO-8859-1.
    return QByteArray(text);
}
}   // namespace

TEST_F(HttpGetTest, FetchesWithTheRequestLineHeadersAndStatusTextsOfTheJob)
{
    // The lone byte E9 is é only under the declared ISO-8859-1, since it is not valid UTF-8. The
    // spaces and the line end around it show that the body is not trimmed.
    CLoopbackHttpServer server([](const SRequest&) {
        return CReply::Http(200, {"Content-Type: text/xml; charset=ISO-8859-1"}, Latin1("  caf\xE9 \r\n"));
    });
    auto job = Run(server.Url("/complete/search?output=toolbar&q=red"));

    EXPECT_EQ(job->m_strError, QString());
    EXPECT_EQ(window.finishParam, CHttpGet::kReportDone);
    EXPECT_EQ(job->m_strResponseText, QString::fromUtf8("  café \r\n"));
    EXPECT_TRUE(job->m_strResponseHeaders.startsWith("HTTP/1.0 200 X\r\n"));
    EXPECT_TRUE(job->m_strResponseHeaders.endsWith("charset=ISO-8859-1\r\n\r\n"));

    const QList<SRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // Cuts the raw request at its first line end, leaving the request line alone.
    EXPECT_EQ(requests[0].raw.left(requests[0].raw.indexOf("\r\n")),
              "GET /complete/search?output=toolbar&q=red HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Accept"), "*/*");
    EXPECT_TRUE(requests[0].Header("Accept-Encoding").contains("gzip"));
    EXPECT_EQ(requests[0].Header("User-Agent"), QByteArray(Settings::kUserAgent.defaultValue));
    // Reading the header by name would not reveal a second copy, so the raw text is counted.
    EXPECT_EQ(requests[0].raw.count("User-Agent:"), 1);

    // Every status text once, in the order the connection goes through them, then progress, then the end.
    EXPECT_EQ(window.StatusTexts(), kAllStatusTexts);
    // The high half of param is 2 for a status report, and the low half must then be the id Run
    // gave the job. Other reports pass through this check untouched.
    for (const auto& e : window.entries)
        EXPECT_TRUE((e.param >> 16) != 2 || e.param == 0x20000u + 7) << e.param;
    EXPECT_GE(window.ProgressCount(), 2);   // one per block and one after the last
    EXPECT_EQ(window.entries.last().param, CHttpGet::kReportDone);
}

TEST_F(HttpGetTest, DecodesWithTheDeclaredCharacterSetOrUtf8)
{
    struct SCase {
        QList<QByteArray> headers;
        QByteArray body;
        QString text;
    };
    // The third row sends no Content-Type and a body whose last byte, E9, is not valid UTF-8. The
    // expected é can therefore only come from reading it as ISO-8859-1, as the body's own meta tag
    // says.
    const SCase cases[] = {
        {{"Content-Type: text/xml"}, "gr\xC3\xBC\xC3\x9F", QString::fromUtf8("grüß")},
        {{"Content-Type: text/xml; charset=UTF-8"}, "\xE2\x82\xAC", QString::fromUtf8("€")},
        {{}, "<meta charset=ISO-8859-1>\xE9", QString::fromUtf8("<meta charset=ISO-8859-1>é")},
        {{"Content-Type: text/plain"}, "", QString()},
    };
    for (const SCase& c : cases) {
        CLoopbackHttpServer server([&](const SRequest&) { return CReply::Http(200, c.headers, c.body); });
        // The empty body's row expects exactly one progress report, so those of the earlier rows
        // must not be counted.
        window.entries.clear();
        auto job = Run(server.Url("/"));
        EXPECT_EQ(job->m_strError, QString());
        EXPECT_EQ(job->m_strResponseText, c.text) << c.body.toStdString();
        if (c.body.isEmpty()) {
            EXPECT_EQ(window.ProgressCount(), 1);   // only the one after the loop
        }
    }
}

TEST_F(HttpGetTest, ErrorStatusesAndContentTypeEndTheJobWithTheirTexts)
{
    struct SCase {
        int status;
        QString acceptType;
        QString error;
    };
    // Both "*" and an empty accept type take any content, and the comparison ignores letter case,
    // as the TEXT/XML row shows.
    const SCase cases[] = {
        {401, "*", "Access Denied"},
        {407, "*", "Access Denied"},
        {404, "*", "Error: 404"},
        {500, "*", "Error: 500"},
        {304, "*", "Error: 304"},
        {300, "*", "Error: 300"},
        {200, "application/json", "ContentType Error: Not application/json"},
        {200, "TEXT/XML", ""},
        {200, "", ""},
    };
    for (const SCase& c : cases) {
        // Each answer carries a Location, so the single request counted below proves that none of
        // these statuses makes the job go there.
        CLoopbackHttpServer server([&](const SRequest&) {
            return CReply::Http(c.status, {"Content-Type: text/xml", "Location: /elsewhere"}, "body");
        });
        auto job = Run(server.Url("/x"), 10000, [&](CHttpGet& j) { j.m_strAcceptType = c.acceptType; });
        EXPECT_EQ(job->m_strError, c.error) << c.status;
        EXPECT_EQ(window.finishParam, c.error.isEmpty() ? CHttpGet::kReportDone : CHttpGet::kReportFailed);
        // The headers stay readable after a failure too, so a caller can still look at the status
        // line.
        EXPECT_TRUE(job->m_strResponseHeaders.startsWith(QStringLiteral("HTTP/1.0 %1").arg(c.status)));
        EXPECT_EQ(server.Requests().size(), 1);   // a 300 names no one address, so it is not followed
    }
}

TEST_F(HttpGetTest, FollowsRedirectsByItsOwnRules)
{
    struct SCase {
        QByteArray location;
        QByteArray finalTarget;   // empty: the job fails with error
        QString error;
    };
    const SCase cases[] = {
        {"/x", "/x", ""},
        {"../x", "/x", ""},
        {"x", "/a?bx", ""},
        {"ABSOLUTE", "/abs", ""},
        {"SAME", "", "Site redirects to same location"},
        {"", "", "Site redirects with no new location"},
    };
    for (const SCase& c : cases) {
        // Captured by reference because the address holds the server's port, which is known only
        // once the server exists. It is filled in before the job starts, so the handler sees the
        // final value.
        QString start;
        CLoopbackHttpServer server([&](const SRequest& r) {
            // Only the start address redirects. Any other target is answered with its own name, so
            // the response text tells where the job ended up.
            if (r.target != "/a?b")
                return CReply::Http(200, {}, "landed " + r.target);
            QByteArray location = c.location;
            // Keeps scheme, host and port of the start address and puts /abs after them.
            if (location == "ABSOLUTE")
                location = start.left(start.indexOf("/a?b")).toUtf8() + "/abs";
            if (location == "SAME")
                location = start.toUpper().toUtf8();   // letter case does not make it another address
            QList<QByteArray> headers;
            // The empty row sends no Location header at all, rather than one with an empty value.
            if (!location.isEmpty())
                headers.append("Location: " + location);
            return CReply::Http(302, headers);
        });
        start = server.Url("/a?b");
        auto job = Run(start);
        EXPECT_EQ(job->m_strError, c.error) << c.location.toStdString();
        if (!c.finalTarget.isEmpty()) {
            // A relative location stays on the port the address came from.
            EXPECT_EQ(job->m_strResponseText, "landed " + c.finalTarget);
            ASSERT_EQ(server.Requests().size(), 2);
        } else {
            // A refused redirect ends the job after the first answer, before anything is sent to a
            // new address.
            EXPECT_EQ(server.Requests().size(), 1);
        }
    }
}

TEST_F(HttpGetTest, SecureFlagFollowsTheScheme)
{
    // The loopback server speaks no TLS: a secure request fails in the handshake.
    CLoopbackHttpServer server([&](const SRequest& r) {
        if (r.target == "/to-https")
            return CReply::Http(301, {"Location: https://127.0.0.1:" + QByteArray::number(server.Port()) + "/s"});
        return CReply::Http(200, {}, "plain");
    });
    // The short time limit bounds the wait if the handshake stalls instead of failing, as a plain
    // server may simply stay silent.
    auto viaRedirect = Run(server.Url("/to-https"), 1500);
    EXPECT_FALSE(viaRedirect->m_strError.isEmpty());
    // An error beginning with "Error" would be one of the job's own, such as "Error: 301" or
    // "Error Parsing URL", and would mean the redirect was never followed into the handshake.
    EXPECT_FALSE(viaRedirect->m_strError.startsWith("Error"));

    QString https = server.Url("/");
    https.replace("http://", "https://");
    EXPECT_FALSE(Run(https, 1500)->m_strError.isEmpty());

    // Scheme names know no letter case: a host typed "HTTPS://" is asked over TLS, "HTTP://" plainly.
    https.replace("https://", "HTTPS://");
    const QString upperError = Run(https, 1500)->m_strError;
    EXPECT_FALSE(upperError.isEmpty());
    // This is the text an ftp address gets, so seeing it here would mean the scheme was refused
    // before any connection was tried.
    EXPECT_NE(upperError, "Not an http request");
    QString upperPlain = server.Url("/");
    upperPlain.replace("http://", "HTTP://");
    EXPECT_EQ(Run(upperPlain)->m_strResponseText, "plain");

    // "https://" later in the address leaves it plain.
    EXPECT_EQ(Run(server.Url("/?u=https://x"))->m_strResponseText, "plain");
}

TEST_F(HttpGetTest, ServerWhoseCertificateNobodySignedFailsTheJobWithTheLibraryText)
{
    // Without TLS support in the library the job would fail as well, but for a reason that says
    // nothing about certificates.
    ASSERT_TRUE(QSslSocket::supportsSsl());
    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(kSelfSignedCertificatePem));
    config.setPrivateKey(QSslKey(kSelfSignedKeyPem, QSsl::Rsa));
    // A key that could not be read would break the handshake on the server's side and hide the
    // certificate error the test is after.
    ASSERT_FALSE(config.privateKey().isNull());
    server.setSslConfiguration(config);
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    auto job = Run(QStringLiteral("https://127.0.0.1:%1/complete/search?q=x").arg(server.serverPort()));
    // Exactly one handshake shows that the job did reach the TLS stage and did not try again after
    // the certificate was turned down.
    EXPECT_EQ(handshakes, 1);
    EXPECT_TRUE(job->m_strResponseText.isEmpty());
    EXPECT_TRUE(job->m_strError.contains("certificate")) << job->m_strError.toStdString();
    EXPECT_EQ(window.finishParam, CHttpGet::kReportFailed);
}

TEST_F(HttpGetTest, TwentyRedirectsAreFollowedAndTheNextFails)
{
    // Every redirect status, 307 and 308 (how an upgrade to https is sent) among them, counts alike.
    CLoopbackHttpServer server([](const SRequest& r) {
        // Skips the three characters of "/r/" to get the step number. Step 7, for example, answers
        // with kStatuses[2], which is 303, and points to /r/8.
        const int n = r.target.mid(3).toInt();
        static const int kStatuses[] = {301, 302, 303, 307, 308};
        return CReply::Http(kStatuses[n % 5], {"Location: /r/" + QByteArray::number(n + 1)});
    });
    auto job = Run(server.Url("/r/0"));
    EXPECT_EQ(job->m_strError, "Too many redirects");
    // The first request plus twenty followed redirects, /r/0 to /r/20. The answer to /r/20 is the
    // redirect that gets refused.
    EXPECT_EQ(server.Requests().size(), 21);
}

TEST_F(HttpGetTest, AddressesTheServerCannotTakeFailBeforeAnyRequest)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200, {}, "ok"); });
    const QString base = server.Url("/?q=");
    // Pads the address to exactly 2095 characters, the longest one accepted. With a five-digit
    // port the base has 26 characters, so 2069 letters are added.
    const QString exact = base + QString(2095 - base.size(), u'a');
    EXPECT_EQ(Run(exact)->m_strResponseText, "ok");
    EXPECT_EQ(Run(exact + u'a')->m_strError, "URL is too long");
    EXPECT_EQ(Run("http://")->m_strError, "Error Parsing URL");
    EXPECT_EQ(Run("no address")->m_strError, "Error Parsing URL");
    // The port is above 65535, the highest there is.
    EXPECT_EQ(Run("http://127.0.0.1:99999/")->m_strError, "Error Parsing URL");
    EXPECT_EQ(Run("ftp://127.0.0.1/")->m_strError, "Not an http request");
    // Only the address of exactly 2095 characters got through; the others failed without the
    // server hearing of them.
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(HttpGetTest, ServerReceivesTheSameQueryText)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200); });
    // Mixes characters that must be escaped (space, ü, ß, tab) with ones that must go out as typed
    // (quotes, angle brackets, braces, the bar, plus and the fragment). The %20 already there must
    // not be escaped again to %2520.
    Run(server.Url(QString::fromUtf8("/s?q=red shoes+a%20b&x=\"<{|}>\"&u=grüß\t#frag")));
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0].target, "/s?q=red%20shoes+a%20b&x=\"<{|}>\"&u=gr%C3%BC%C3%9F%09#frag");
    // Undoing the escapes gives back the text as typed, apart from the typed %20, which becomes a
    // space too. The plus stays a plus, since percent decoding does not touch it.
    EXPECT_EQ(QUrl::fromPercentEncoding(server.Requests()[0].target),
              QString::fromUtf8("/s?q=red shoes+a b&x=\"<{|}>\"&u=grüß\t#frag"));
}

TEST_F(HttpGetTest, BodyOfManyBlocksArrivesWholeAndAMultiByteCharacterSplitBetweenBlocksStaysWhole)
{
    QByteArray big;
    for (int i = 0; i < 60000; ++i)
        big += "\xC3\xA9";   // é, 120000 bytes
    CLoopbackHttpServer server([&](const SRequest& r) {
        if (r.target == "/split") {
            // The first block ends after the first of the euro sign's three bytes.
            CReply reply = CReply::Http(200, {"Content-Type: text/plain; charset=UTF-8"});
            // The pauses keep the parts from arriving together: first the headers, then 2047
            // letters and the byte E2, 2048 bytes in all, then the rest. The final b has a literal
            // of its own because \xACb would be read as one longer hex escape.
            reply.Pause(100)
                .Send(QByteArray(2047, 'a') + "\xE2")
                .Pause(100)
                .Send("\x82\xAC"
                      "b");
            return reply;
        }
        return CReply::Http(200, {"Content-Type: text/plain"}, big);
    });
    auto job = Run(server.Url("/big"));
    EXPECT_EQ(job->m_strResponseText, QString(60000, QChar(0xE9)));
    // 120000 / 2048 rounds down to 58, so at least 59 reports are expected. This is a lower bound
    // because a read may return less than a full block.
    EXPECT_GE(window.ProgressCount(), 120000 / 2048 + 1);

    job = Run(server.Url("/split"));
    EXPECT_EQ(job->m_strResponseText, QString(2047, u'a') + QString::fromUtf8("€b"));
}

TEST_F(HttpGetTest, ByteLimitCutsTheBodyAfterTheBlockThatReachesIt)
{
    // The body never ends, so only the byte limit can finish this job without an error.
    CLoopbackHttpServer server([](const SRequest&) {
        CReply reply = CReply::Http(200, {"Content-Type: text/plain"});
        reply.SendForever(QByteArray(4096, 'z'));
        return reply;
    });
    auto job = Run(server.Url("/"), 20000, [](CHttpGet& j) { j.m_nMaxBytes = 524288; });
    EXPECT_EQ(job->m_strError, QString());
    // Each z is one byte and one character, so the text length equals the bytes read. The limit is
    // tested after a whole block has been added, so the text may pass it, but by less than one
    // block.
    EXPECT_GE(job->m_strResponseText.size(), 524288);
    EXPECT_LT(job->m_strResponseText.size(), 524288 + CHttpGet::kBlockSize);
}

TEST_F(HttpGetTest, HostileServersEndTheJobWithAnErrorWithinItsTimeOut)
{
    struct SCase {
        const char* name;
        std::function<CReply()> reply;
        // True where part of the body arrives before the failure and must stay in the response
        // text. For false rows the text is not checked.
        bool keepsText;
    };
    // Leaves out the blank line that ends the headers, so each row decides whether the header
    // block is closed, goes on or never ends.
    const QByteArray okHead = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n";
    const SCase cases[] = {
        {"silent after accepting", [] { return CReply().Hang(); }, false},
        {"stalls in the body", [&] { return CReply().Send(okHead + "Content-Length: 100\r\n\r\npartial").Hang(); },
         true},
        {"closes in the body", [&] { return CReply().Send(okHead + "Content-Length: 100\r\n\r\npartial"); }, true},
        {"endless body without a limit", [&] { return CReply().Send(okHead + "\r\n").SendForever("x"); }, true},
        {"garbage instead of HTTP", [] { return CReply().Send("\x01\x02garbage\r\n\r\nmore"); }, false},
        {"header block of megabytes",
         [&] {
             // 200 lines of 20000 filler bytes make about 4 MB of headers, which are properly
             // closed. The failure must therefore come from their size and not from a missing end.
             CReply r = CReply().Send(okHead);
             for (int i = 0; i < 200; ++i)
                 r.Send("X-Filler-" + QByteArray::number(i) + ": " + QByteArray(20000, 'f') + "\r\n");
             return r.Send("\r\nbody");
         },
         false},
        {"one endless header line", [&] { return CReply().Send(okHead + "X-Endless: ").SendForever("h"); }, false},
        {"closes at once", [] { return CReply(); }, false},
    };
    for (const SCase& c : cases) {
        CLoopbackHttpServer server([&](const SRequest&) { return c.reply(); });
        QElapsedTimer timer;
        timer.start();
        auto job = Run(server.Url("/"), 3000);
        // Twice the job's time limit, which leaves room for a slow machine but still catches a
        // limit that starts anew with each byte received.
        EXPECT_LT(timer.elapsed(), 6000) << c.name;
        if (qEnvironmentVariableIsSet("QB_SHOW_ERRORS"))
            printf("%s: %lld ms: %s\n", c.name, timer.elapsed(), qPrintable(job->m_strError));
        EXPECT_FALSE(job->m_strError.isEmpty()) << c.name;
        EXPECT_EQ(window.finishParam, CHttpGet::kReportFailed) << c.name;
        if (c.keepsText) {
            EXPECT_FALSE(job->m_strResponseText.isEmpty()) << c.name;
        }
    }
}

TEST_F(HttpGetTest, NetworkErrorsCarryTheLibraryText)
{
    // The server lives just long enough to be given a free port. Once it is gone nothing listens
    // there, and the connection is refused.
    int port;
    {
        CLoopbackHttpServer gone([](const SRequest&) { return CReply(); });
        port = gone.Port();
    }
    auto job = Run(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    // Leaves out the first letter so that both "Connection" and "connect" match.
    EXPECT_TRUE(job->m_strError.contains("onnect")) << job->m_strError.toStdString();
    // Nothing was connected, so nothing is closed.
    EXPECT_FALSE(window.StatusTexts().contains("Connection closed"));
}

TEST_F(HttpGetTest, NotifyFlagAndMessageIdGateTheReports)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200, {}, "text"); });
    // Turning the flag off drops the status and progress reports but keeps the completion report,
    // which Run relies on to stop waiting.
    auto quiet = Run(server.Url("/"), 10000, [](CHttpGet& j) { j.m_bNotify = false; });
    EXPECT_EQ(quiet->m_strResponseText, "text");
    ASSERT_EQ(window.entries.size(), 1);
    EXPECT_EQ(window.entries[0].param, CHttpGet::kReportDone);

    window.entries.clear();
    CHttpGet silent;
    silent.m_nMessage = 1023;
    silent.StartJob(server.Url("/"), 10000, &window);
    // No report will set the window's finished flag here, so the end is seen from the job itself.
    EXPECT_TRUE(SpinUntil([&] { return !silent.IsRunning(); }));
    // The condition is never true, so this just pumps events for 100 ms and gives a stray report
    // the chance to show up.
    SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(window.entries.isEmpty());
    EXPECT_EQ(silent.m_strResponseText, "text");
}

TEST_F(HttpGetTest, DeletingARunningJobAbortsItAtOnce)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply().Hang(); });
    auto job = std::make_unique<CHttpGet>();
    job->m_nMessage = 1029;
    job->StartJob(server.Url("/"), 60000, &window);
    // Makes sure the worker is past connecting and waiting for an answer that never comes, so the
    // deletion has to break off a blocked read.
    ASSERT_TRUE(SpinUntil([&] { return window.StatusTexts().contains("Request sent to server"); }));
    QElapsedTimer timer;
    timer.start();
    job.reset();
    // Far below the job's limit of 60 seconds, so the deletion cannot have waited for the time
    // limit to pass.
    EXPECT_LT(timer.elapsed(), 2000);
    SpinUntil([] { return false; }, 100);
    EXPECT_FALSE(window.finished);

    // Without the window thread pumping, the worker waits in its first status report.
    job = std::make_unique<CHttpGet>();
    job->m_nMessage = 1029;
    job->StartJob(server.Url("/"), 60000, &window);
    // Sleeps instead of spinning because pumped events would deliver the report and let the worker
    // go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timer.restart();
    job.reset();
    EXPECT_LT(timer.elapsed(), 2000);
    SpinUntil([] { return false; }, 100);
    EXPECT_FALSE(window.finished);
}

TEST_F(HttpGetTest, DeletingTheJobWhileItsWorkerWaitsForAReportReleasesTheWorker)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200, {}, QByteArray(100000, 'q')); });
    // Covers both kinds of report a worker waits on midway: a status report and a progress report.
    for (quint32 at : {0x20000u + 1, CHttpGet::kReportProgress}) {
        // A plain pointer, because the callback below deletes the job and nothing else may own it.
        CHttpGet* job = new CHttpGet;
        job->m_nMessage = 1029;
        job->m_nId = 1;
        window.entries.clear();
        window.finished = false;
        bool deleted = false;
        // The window deletes the job from inside the report its worker waits on.
        window.onReport = [&](quint32 param, CHttpGet*) {
            // The status round matches any status report, whatever its low half, so the very first
            // one triggers the deletion. The progress round needs the exact param.
            const bool match = (at >> 16) == 2 ? (param >> 16) == 2 : param == at;
            // Guards against a second delete if another matching report came in after the first.
            if (!deleted && match) {
                deleted = true;
                delete job;
            }
        };
        job->StartJob(server.Url("/"), 10000, &window);
        EXPECT_TRUE(SpinUntil([&] { return deleted; }));
        // The window records a report before it calls onReport, so the one that deleted the job is
        // already counted. Any growth after this point would be a report from a deleted job.
        const int seen = int(window.entries.size());
        SpinUntil([] { return false; }, 200);
        EXPECT_EQ(window.entries.size(), seen);
        EXPECT_FALSE(window.finished);
        // The callback refers to variables of this round and must be gone before they are.
        window.onReport = nullptr;
    }
}

TEST_F(HttpGetTest, WindowThatStopsTakingReportsReleasesTheWorkers)
{
    CLoopbackHttpServer server([](const SRequest&) { return CReply::Http(200, {}, QByteArray(50000, 'w')); });
    // A window of its own on the heap, so that it can be destroyed while the job is still running.
    auto closing = std::make_unique<CRecordingWindow>();
    CHttpGet job;
    job.m_nMessage = 1029;
    // The window thread does not pump events: the worker waits in its first status report.
    job.StartJob(server.Url("/"), 10000, closing.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(job.IsRunning());
    closing.reset();
    // The job ends on its own without anyone handling its reports.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls with sleeps instead of SpinUntil, so no events are pumped and the worker has to finish
    // without this thread's help.
    while (job.IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(job.IsRunning());
    // Losing the window stops the reports but not the download: the whole body is still there.
    EXPECT_EQ(job.m_strResponseText.size(), 50000);
}

TEST(HttpUrl, SplitsAsABrowserReadsIt)
{
    struct SCase {
        const char* address;
        bool ok;
        const char* scheme;
        const char* server;
        int port;
        bool hasPort;
        const char* object;
    };
    // Without a port the scheme supplies it, 80 or 443, and hasPort stays false. User name and
    // password are dropped, a missing path becomes "/", and one is put before a bare query.
    // Brackets stay part of an IPv6 host, and port 0 is refused.
    const SCase cases[] = {
        {"http://host/a?b", true, "http", "host", 80, false, "/a?b"},
        {"HTTP://Host:8080", true, "http", "Host", 8080, true, "/"},
        {"https://h?q=/x", true, "https", "h", 443, false, "/?q=/x"},
        {"http://user:pw@h:81/p", true, "http", "h", 81, true, "/p"},
        {"http://[::1]:8080/v6", true, "http", "[::1]", 8080, true, "/v6"},
        {"http://h:0/", false, "", "", 0, false, ""},
        {"http://h:x/", false, "", "", 0, false, ""},
        {"http:///path", false, "", "", 0, false, ""},
        {"host/path", false, "", "", 0, false, ""},
        {"http://a b/", false, "", "", 0, false, ""},
    };
    for (const SCase& c : cases) {
        SHttpUrlParts parts;
        ASSERT_EQ(SplitHttpUrl(QString::fromLatin1(c.address), parts), c.ok) << c.address;
        // After a refusal the parts mean nothing, so the remaining columns of such a row are only
        // fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.server, c.server);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.hasPort, c.hasPort);
        EXPECT_EQ(parts.object, c.object);
    }
}

TEST(HttpUrl, RedirectRulesAndTheSecureFlag)
{
    struct SCase {
        const char* from;
        const char* headers;
        bool secureBefore;
        const char* next;   // empty: refused with error
        bool secureAfter;
        const char* error;
    };
    const SCase cases[] = {
        {"http://s:81/a?b", "HTTP/1.0 302 X\r\nLocation: /x\r\n\r\n", false, "http://s:81/x", false, ""},
        {"http://s/a?b", "HTTP/1.0 302 X\r\nlocation: ../x\r\n\r\n", false, "http://s/x", false, ""},
        {"http://s/a?b", "HTTP/1.0 303 X\r\nLocation: x\r\n\r\n", false, "http://s/a?bx", false, ""},
        {"https://s/a", "HTTP/1.0 302 X\r\nLocation: /x\r\n\r\n", true, "https://s/x", true, ""},
        {"https://s/a", "HTTP/1.0 302 X\r\nLocation: http://t/y\r\n\r\n", true, "http://t/y", false, ""},
        {"http://s/a", "HTTP/1.0 301 X\r\nLocation: https://t/y\r\n\r\n", false, "https://t/y", true, ""},
        {"http://s/a", "HTTP/1.0 301 X\r\nContent-Location: /c\r\n\r\n", false, "http://s/c", false, ""},
        {"http://s/a", "HTTP/1.0 301 X\r\nLocation: HTTP://S/A\r\n\r\n", false, "", false,
         "Site redirects to same location"},
        {"http://s/a", "HTTP/1.0 301 X\r\nLocation:/x\r\n\r\n", false, "", false,
         "Site redirects with no new location"},
    };
    for (const SCase& c : cases) {
        SHttpUrlParts parts;
        ASSERT_TRUE(SplitHttpUrl(c.from, parts));
        QString url = c.from;
        quint32 flags = c.secureBefore ? kHttpFlagSecure : 0;
        // An arbitrary start below the limit; a followed redirect must raise it by exactly one, to
        // 4.
        int redirects = 3;
        QString error;
        const bool ok = FollowRedirect(QString::fromLatin1(c.headers), parts, url, flags, redirects, error);
        // A row without an error text is one that must succeed.
        EXPECT_EQ(ok, *c.error == 0) << c.headers;
        EXPECT_EQ(error, c.error) << c.headers;
        if (ok) {
            EXPECT_EQ(url, c.next) << c.headers;
            EXPECT_EQ((flags & kHttpFlagSecure) != 0, c.secureAfter) << c.headers;
            EXPECT_EQ(redirects, 4);
        }
    }
    SHttpUrlParts parts;
    SplitHttpUrl("http://s/a", parts);
    QString url = "http://s/a", error;
    quint32 flags = 0;
    // The count already stands at the limit, so even a valid new location is refused.
    int redirects = kMaxRedirects;
    EXPECT_FALSE(FollowRedirect("Location: /b\r\n", parts, url, flags, redirects, error));
    EXPECT_EQ(error, "Too many redirects");
}

TEST(HgSession, HasTextsForTheEightEventsOnly)
{
    // Same order as kAllStatusTexts: 10 belongs to "Looking up server" and 51 to "Connection
    // closed".
    const int events[] = {10, 11, 20, 21, 30, 31, 50, 51};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CHgSession::StatusText(events[i]), kAllStatusTexts[i]);
    for (int other : {0, 12, 40, 41, 60, 70, 100})
        EXPECT_EQ(CHgSession::StatusText(other), QString());
}

TEST_F(HttpGetTest, LookupsOfOneHostGoOutOnOneKeptConnectionAndGzipArrivesDecoded)
{
    // "red shoes, red boots", gzipped.
    static const char kGzipped[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x2b\x4a\x4d\x51\x28\xce\xc8\x4f\x2d\xd6\x51"
                                   "\x28\x02\x32\x93\xf2\xf3\x4b\x8a\x01\x97\xe6\xf4\xc0\x14\x00\x00\x00";
    // The data holds zero bytes, so its length must be given. The 1 taken off is the terminating
    // zero the compiler adds to the literal.
    const QByteArray body(kGzipped, sizeof kGzipped - 1);
    struct SCase {
        bool keep;
        int connections;
    };
    // Without the keep flag (the benchmark's other side) each lookup has a connection of its own.
    for (const SCase c : {SCase{true, 1}, SCase{false, 3}}) {
        CLoopbackHttpServer server([&](const SRequest&) {
            // Content-Length tells the client where the answer ends without the connection
            // closing, which is what makes it possible to use the connection again.
            return CReply().Send("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Encoding: gzip\r\n"
                                 "Content-Length: "
                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        server.KeepConnections(true);
        for (int i = 0; i < 3; ++i) {
            window.entries.clear();
            auto job = Run(server.Url(QStringLiteral("/q%1").arg(i)), 10000, [&](CHttpGet& j) {
                if (!c.keep)
                    j.m_dwRequestFlags &= ~CHttpGet::kFlagKeepConnection;
            });
            EXPECT_EQ(job->m_strError, QString()) << i;
            EXPECT_EQ(job->m_strResponseText, QStringLiteral("red shoes, red boots")) << i;
            // A kept connection is neither looked up nor opened again, nor closed after its answer.
            const bool reused = c.keep && i > 0;
            EXPECT_EQ(window.StatusTexts().contains("Looking up server"), !reused) << c.keep << i;
            EXPECT_EQ(window.StatusTexts().contains("Connection closed"), !c.keep) << c.keep << i;
            EXPECT_TRUE(window.StatusTexts().contains("Request sent to server")) << c.keep << i;
        }
        // Three lookups share one connection when it is kept and open three when it is not.
        EXPECT_EQ(server.ConnectionCount(), c.connections) << c.keep;
        // The kept connection goes before its server does.
        CConnectionCache::Instance().Clear();
    }
}
