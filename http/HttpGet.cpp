#include "http/HttpGet.h"

#include "http/HgSession.h"
#include "http/HttpReportWindow.h"
#include "http/HttpUrl.h"
#include "data/SettingsEntries.h"
#include "text/AsciiCase.h"
#include "text/CodePageDecoder.h"
#include "text/TextServices.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl's global set-up, once, before the first worker starts; its outcome is
// kept so that every job can report a failure.
CURLcode InitCurlOnce()
{
    // A static local is initialised once even when several threads arrive together. Later calls
    // only return the stored code, which is how the request loop learns of a failure that StartJob
    // ignores.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

// Owners of libcurl's handles, so that no way out of the request loop leaks one.
struct SCurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, SCurlEasyCleanup>;
struct SCurlHeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, SCurlHeaderListFree>;

// The extra request headers, each added only when the request does not have it yet.
CurlHeaderList HeaderListOf(const QString& headers)
{
    curl_slist* list = nullptr;
    QStringList names;
    // Both line-end styles are accepted. The default headers end in CR LF, which leaves an empty
    // last line here for the check below to drop.
    const QStringList lines = QString(headers).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (line.trimmed().isEmpty() || colon <= 0)
            continue;
        // Names are compared trimmed and in lower case, so after "Accept: a" a line "ACCEPT : b"
        // is dropped: the first one wins.
        const QString name = AsciiLower(line.left(colon).trimmed());
        if (names.contains(name))
            continue;
        names.append(name);
        // libcurl copies the text, so the temporary UTF-8 array may die after this call.
        list = curl_slist_append(list, line.toUtf8().constData());
    }
    return CurlHeaderList(list);
}

// What one request of the job collects while the library runs it.
struct SRequestPass {
    CHttpGet* job = nullptr;
    CURL* easy = nullptr;
    CHttpReportLink* link = nullptr;
    quint32 maxBytes = 0;
    QString acceptType;

    QByteArray headerBlock;
    bool headersDone = false;
    long status = 0;
    bool redirect = false;
    bool readingBody = false;
    bool limitReached = false;
    bool stop = false;   // set when the job ends the transfer on purpose
    QString error;       // an error the job found itself
    int codePage = 0;
    std::unique_ptr<CCodePageDecoder> decoder;
    quint64 received = 0;

    void ReportProgress()
    {
        // Send holds the worker until the window has handled the report, which is what lets the
        // window read the half-filled response text meanwhile.
        if (link && job->m_bNotify.load())
            link->Send(CHttpGet::kReportProgress);
    }

    void OnHeadersComplete()
    {
        headersDone = true;
        job->m_strResponseHeaders = QString::fromLatin1(headerBlock);
        if (status == 401 || status == 407) {
            error = QStringLiteral("Access Denied");
        } else if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            redirect = true;
        } else if (status != 200) {
            error = QStringLiteral("Error: %1").arg(status);
        } else if (!acceptType.isEmpty() && acceptType != QLatin1String("*")
                   && !ContainsNoCase(job->m_strResponseHeaders, acceptType)) {
            error = QStringLiteral("ContentType Error: Not %1").arg(acceptType);
        } else {
            readingBody = true;
            codePage = CodePageFromText(job->m_strResponseHeaders);
            return;
        }
        stop = true;
    }

    void ReadBlock(QByteArrayView block)
    {
        // The block counts as a zero-terminated string: a zero byte ends its text.
        QByteArrayView text = block;
        const qsizetype zero = text.indexOf('\0');
        if (zero >= 0)
            text = text.first(zero);
        if (!decoder) {
            // The choice is made once, from the headers, then the first block, then 65001, which
            // is UTF-8. A character set named only in a later block has no effect.
            if (codePage == 0) {
                codePage = CodePageFromText(QString::fromLatin1(text));
                if (codePage == 0)
                    codePage = 65001;
            }
            // One converter for the whole body, so a character split between blocks arrives whole.
            decoder = std::make_unique<CCodePageDecoder>(codePage);
        }
        job->m_strResponseText += decoder->Decode(text);
        // Raw bytes are counted, including those behind a zero byte, so the limit measures what
        // came over the wire and not the decoded text.
        received += quint64(block.size());
        ReportProgress();
        // The block that reaches the limit is kept whole: with a limit of 3000 and full blocks of
        // 2048, reading stops at 4096.
        if (maxBytes && received >= maxBytes)
            limitReached = true;
    }

    void FinishBody()
    {
        // An empty body never created a decoder, so there is nothing to complete.
        if (decoder)
            job->m_strResponseText += decoder->Decode(QByteArrayView(), true);
        ReportProgress();
    }

    static size_t OnHeader(char* buffer, size_t size, size_t count, void* self)
    {
        auto* pass = static_cast<SRequestPass*>(self);
        const size_t length = size * count;
        // Trailer lines after a chunked body also come through this callback; they are accepted
        // but must not alter the stored headers.
        if (pass->headersDone)
            return length;
        // libcurl passes one line at a time, without a terminating zero. Its line end is cut and
        // CR LF put back, since FollowRedirect searches for exactly that.
        QByteArray line(buffer, qsizetype(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty()) {
            pass->headerBlock += line;
            pass->headerBlock += "\r\n";
            return length;
        }
        long status = 0;
        curl_easy_getinfo(pass->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200) {   // an interim answer; the real one follows
            pass->headerBlock.clear();
            return length;
        }
        pass->headerBlock += "\r\n";
        pass->status = status;
        pass->OnHeadersComplete();
        // Any return value other than the length makes libcurl abort the transfer.
        return pass->stop ? 0 : length;
    }

    static size_t OnBody(char* buffer, size_t size, size_t count, void* self)
    {
        auto* pass = static_cast<SRequestPass*>(self);
        const size_t length = size * count;
        if (!pass->readingBody || pass->limitReached) {
            pass->stop = true;
            return 0;
        }
        // libcurl may deliver more than one block at a time, so the data is cut here to check the
        // limit and report progress at each step: 5000 bytes become 2048, 2048 and 904.
        for (size_t offset = 0; offset < length;) {
            const size_t block = std::min<size_t>(CHttpGet::kBlockSize, length - offset);
            pass->ReadBlock(QByteArrayView(buffer + offset, qsizetype(block)));
            offset += block;
            if (pass->limitReached) {
                pass->stop = true;
                // When the limit falls exactly at the end of the data, all of it is accepted and a
                // further call, if one comes, is refused above. Otherwise the rest is refused at
                // once.
                return offset == length ? length : 0;
            }
        }
        return length;
    }
};

QString CurlErrorText(CURLcode code, const char* buffer)
{
    // The buffer was zeroed before the request, so an empty one means libcurl left no detailed
    // message and the general text for the code is used.
    QString text = buffer[0] ? QString::fromLocal8Bit(buffer) : QString::fromLatin1(curl_easy_strerror(code));
    return text.left(1023);
}
}   // namespace

QString CHttpGet::DefaultRequestHeaders()
{
    return QStringLiteral("Accept: */*\r\nUser-Agent: %1").arg(QLatin1String(Settings::kUserAgent.defaultValue));
}

CHttpGet::CHttpGet() = default;

CHttpGet::~CHttpGet()
{
    // No report leaves the job from here on; a worker waiting for one is released.
    if (m_link)
        m_link->Cut();
    m_bNotify = false;
    // A worker that has finished is still joinable, and destroying a joinable std::thread ends the
    // program. The join also keeps the members alive until the worker has stopped using them.
    if (m_thread.joinable()) {
        if (m_running.load() && m_closer)
            m_closer->Close();
        m_thread.join();
    }
}

bool CHttpGet::StartJob(const QString& url, quint32 timeoutMs, CHttpReportWindow* notifyWnd)
{
    if (m_running.load() || m_thread.joinable())
        return false;
    InitCurlOnce();
    m_strUrl = url;
    if (notifyWnd)
        m_pNotifyWnd = notifyWnd;
    m_nTimeout = timeoutMs;
    // Without a window, or with a lower message number, the link stays null and the job runs
    // silently.
    if (m_pNotifyWnd && m_nMessage >= 1024)
        m_link = std::make_shared<CHttpReportLink>(m_pNotifyWnd->ReportChannel(), this, m_nMessage);
    m_closer = std::make_shared<CHgSessionCloser>();
    // Running before the worker exists, so that a worker that ends at once is never taken for running.
    m_running = true;
    try {
        m_thread = std::thread(&CHttpGet::RunHttpJob, this);
    } catch (const std::system_error& e) {
        // With no thread, the failure takes the usual path: FinishJob clears the running flag and
        // queues the failed report, and the caller still gets true.
        m_strError = QString::fromLocal8Bit(e.what());
        FinishJob();
    }
    return true;
}

void CHttpGet::RunHttpJob(CHttpGet* job)
{
    QString url = job->m_strUrl;
    const QString requestHeaders = job->m_strRequestHeaders;
    quint32 flags = job->m_dwRequestFlags;
    const quint32 id = quint32(job->m_nId);
    const quint32 timeout = job->m_nTimeout;
    // Scheme names know no letter case: "HTTPS://" is as secure as "https://".
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        flags |= kFlagSecure;

    QString error;
    {
        // Connections stay open for the next lookup of the same host unless the job says otherwise.
        QString keepHost;
        SHttpUrlParts start;
        if ((flags & kFlagKeepConnection) && SplitHttpUrl(url, start))
            keepHost = ((flags & kFlagSecure) ? QStringLiteral("https://") : QStringLiteral("http://"))
                + AsciiLower(start.server) + u':' + QString::number(start.port);
        CHgSession session(id, job->m_link, &job->m_bNotify, job->m_closer, keepHost);
        session.SetTimeouts(timeout / 3, timeout / 3, timeout / 3);
        session.SetOverallTimeout(timeout);
        session.EnableStatusCallback(true);
        const CurlHeaderList headers = HeaderListOf(requestHeaders);
        int redirects = 0;
        for (;;) {
            if (url.size() >= kMaxUrlLength) {
                error = QStringLiteral("URL is too long");
                break;
            }
            SHttpUrlParts parts;
            if (!SplitHttpUrl(url, parts)) {
                error = QStringLiteral("Error Parsing URL");
                break;
            }
            const bool secure = flags & kFlagSecure;
            if (parts.scheme != QLatin1String("http") && !secure) {
                error = QStringLiteral("Not an http request");
                break;
            }

            if (const CURLcode init = InitCurlOnce(); init != CURLE_OK) {
                error = QString::fromLatin1(curl_easy_strerror(init));
                break;
            }
            CurlEasy easy(curl_easy_init());
            if (!easy) {
                error = QString::fromLatin1(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
                break;
            }
            SRequestPass pass;
            pass.job = job;
            pass.easy = easy.get();
            pass.link = job->m_link.get();
            pass.maxBytes = job->m_nMaxBytes;
            pass.acceptType = job->m_strAcceptType;
            char errorBuffer[CURL_ERROR_SIZE] = {};

            session.PrepareRequest(easy.get());
            const QByteArray address = QString((secure ? QLatin1String("https://") : QLatin1String("http://"))
                                               + parts.server + u':' + QString::number(parts.port) + u'/')
                                           .toUtf8();
            const QByteArray target = RequestTargetOf(parts.object);
            curl_easy_setopt(easy.get(), CURLOPT_URL, address.constData());
            curl_easy_setopt(easy.get(), CURLOPT_REQUEST_TARGET, target.constData());
            curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
            // A secure address gets its request only from a server whose certificate the
            // system's store trusts and which names the server; anything else fails the job.
            curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
            // Every encoding the library can undo (gzip, deflate); the body arrives decoded.
            curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
            curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, long(kBlockSize));
            curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &SRequestPass::OnHeader);
            curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &pass);
            curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &SRequestPass::OnBody);
            curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &pass);
            curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorBuffer);

            const CURLcode rc = session.Perform(easy.get(), &pass.stop);
            const bool bodyRead = pass.error.isEmpty() && rc == CURLE_OK && pass.headersDone && !pass.redirect;
            // The final count goes out before the connection's closing texts.
            if (bodyRead)
                pass.FinishBody();
            easy.reset();   // a connection not kept for the next lookup is closed by now
            session.ReportConnectionClosed();

            if (pass.headersDone)
                job->m_nStatus = int(pass.status);
            if (!pass.error.isEmpty()) {
                error = pass.error;
                break;
            }
            if (rc != CURLE_OK) {
                error = CurlErrorText(rc, errorBuffer);
                break;
            }
            if (!pass.headersDone) {
                error = QString::fromLatin1(curl_easy_strerror(CURLE_GOT_NOTHING));
                break;
            }
            if (pass.redirect) {
                if (!FollowRedirect(job->m_strResponseHeaders, parts, url, flags, redirects, error))
                    break;
                job->m_redirectLocations.append(url);
                continue;
            }
            break;
        }
    }
    job->m_strError = error;
    job->FinishJob();
}

void CHttpGet::FinishJob()
{
    // Link and outcome are taken before the flag falls; after that the job's members are no longer
    // touched. Post does not wait, so a window thread joining the worker cannot block it.
    const std::shared_ptr<CHttpReportLink> link = m_link;
    const quint32 param = m_strError.isEmpty() ? kReportDone : kReportFailed;
    m_running = false;
    // The completion is queued, whatever the notify flag says, and is the worker's last word.
    if (link)
        link->Post(param);
}
