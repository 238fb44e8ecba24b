#include "tools/SuggestServer.h"

#include "engine/AnswerFormats.h"
#include "engine/Markets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Applied in Completions, before SourceSlice cuts further: YouTube can list at most nine phrases
// and Yandex at most eight.
constexpr int kMaxSuggestions = 10;
// Compared only while the end of the header has not been seen, so it bounds what one connection
// can make the server buffer.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// Going byte by byte is correct for UTF-8, because each byte of a multi-byte character is 0x80 or
// above and so cannot equal one of the five ASCII characters replaced here.
QByteArray XmlEscaped(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Returns -1 for anything but a hex digit, which DecodeQueryValue uses to tell a real escape from
// a stray percent sign.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 418: return "I'm a teapot";
    case 403: return "Forbidden";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 302: return "Found";
    case 405: return "Method Not Allowed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// The value of the request head's first header named name (in lower case); empty when it has none.
QByteArray RequestHeader(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& header : head.split('\n')) {
        const qsizetype colon = header.indexOf(':');
        if (colon > 0 && header.left(colon).trimmed().toLower() == name)
            return header.mid(colon + 1).trimmed();
    }
    return QByteArray();
}
}

// The clock starts here, not in Start, so log times and the start of a refusal are both counted in
// milliseconds from construction.
CSuggestServer::CSuggestServer(QStringList corpus, SOptions options, QObject* parent)
    : QObject(parent), m_corpus(std::move(corpus)), m_options(std::move(options))
{
    connect(&m_server, &QTcpServer::newConnection, this, &CSuggestServer::OnNewConnection);
    m_clock.start();
}

QStringList CSuggestServer::RefuseStyles()
{
    QStringList styles;
    for (const SSuggestSource& source : SuggestSources())
        for (const SRefusalSignal& signal : source.refusals)
            if (!styles.contains(QLatin1String(signal.style)))
                styles.append(QLatin1String(signal.style));
    styles.append(QStringLiteral("error-captcha"));
    return styles;
}

// Compares against the lower-case form of each tag, so "google" is found but "Google" is not. On
// failure tag is left as it was.
bool CSuggestServer::SourceTagOf(const QString& name, QByteArray& tag)
{
    static const char* const kTags[] = {"GOOGLE", "BING",  "DUCKDUCKGO", "YOUTUBE",   "AMAZON",
                                        "WIKIPEDIA", "BRAVE", "YANDEX", "ECOSIA", "QWANT",
                                        "STARTPAGE", "YAHOO", "EBAY", "BAIDU", "NAVER"};
    for (const char* t : kTags) {
        if (name == QString::fromLatin1(t).toLower()) {
            tag = t;
            return true;
        }
    }
    return false;
}

// Tags must be spelled as in kRoutes, since an unknown one falls through to the full list. Short
// input is harmless: mid past the end gives an empty list, and the loops do not run on an empty
// one.
QStringList CSuggestServer::SourceSlice(const QByteArray& tag, const QStringList& matches)
{
    QStringList slice;
    if (tag == "DUCKDUCKGO") {
        for (qsizetype i = matches.size() - 1; i >= 0; --i)
            slice.append(matches[i]);
    } else if (tag == "YOUTUBE") {
        slice = matches.mid(1);
    } else if (tag == "AMAZON") {
        for (qsizetype i = 0; i < matches.size(); i += 2)
            slice.append(matches[i]);
    } else if (tag == "WIKIPEDIA") {
        slice = matches.mid(0, 5);
    } else if (tag == "BRAVE") {
        slice = matches.mid(0, 8);
    } else if (tag == "YANDEX") {
        slice = matches.mid(2);
    } else if (tag == "ECOSIA") {
        for (qsizetype i = 1; i < matches.size(); i += 2)
            slice.append(matches[i]);
    } else if (tag == "QWANT") {
        slice = matches.mid(0, 6);
    } else if (tag == "STARTPAGE") {
        // Startpage counts down from the seventh match or the last one, whichever comes first: ten
        // matches give indexes 6 to 0, three give 2 to 0, and none starts at -1 and ends at once.
        for (qsizetype i = qMin<qsizetype>(matches.size(), 7) - 1; i >= 0; --i)
            slice.append(matches[i]);
    } else if (tag == "EBAY") {
        slice = matches.mid(0, 4);
    } else if (tag == "NAVER") {
        slice = matches.mid(0, 7);
    } else {
        slice = matches;
    }
    return slice;
}

// The log is opened before listening, so a bad log path is reported without the port being taken.
// Append mode keeps the lines of earlier runs.
bool CSuggestServer::Start(QString& errorText)
{
    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            errorText
                = QStringLiteral("cannot open the request log %1: %2").arg(m_options.logPath, m_log.errorString());
            return false;
        }
    }
    if (!m_server.listen(QHostAddress::LocalHost, m_options.port)) {
        errorText = m_server.errorString();
        return false;
    }
    return true;
}

// With port 0 in the options this is how a caller learns which port the system chose, once Start
// has succeeded.
quint16 CSuggestServer::Port() const
{
    return m_server.serverPort();
}

QStringList CSuggestServer::Completions(const QString& query) const
{
    QStringList out;
    // Every phrase starts with the empty text, so without this test an empty or absent query would
    // return the first ten phrases.
    if (query.isEmpty())
        return out;
    // Results keep the corpus order and any duplicates in it, and the scan stops at the tenth hit.
    for (const QString& phrase : m_corpus) {
        if (phrase.startsWith(query, Qt::CaseInsensitive)) {
            out.append(phrase);
            if (out.size() == kMaxSuggestions)
                break;
        }
    }
    return out;
}

// Each phrase sits inside a double-quoted attribute, so XmlEscaped has to replace quotes as well
// as markup characters.
QByteArray CSuggestServer::GoogleAnswer(const QStringList& suggestions)
{
    QByteArray body = "<?xml version=\"1.0\"?><toplevel>";
    for (const QString& s : suggestions)
        body += "<CompleteSuggestion><suggestion data=\"" + XmlEscaped(s) + "\"/></CompleteSuggestion>";
    body += "</toplevel>";
    return body;
}

QByteArray CSuggestServer::BingAnswer(const QString& query, const QStringList& suggestions)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SearchSuggestion><Query>" + XmlEscaped(query)
        + "</Query><Section>";
    for (const QString& s : suggestions)
        body += "<Item><Text>" + XmlEscaped(s) + "</Text></Item>";
    body += "</Section></SearchSuggestion>";
    return body;
}

// With googleExtras, query "a" and one phrase "ab" give ["a",["ab"],[],{"google:suggesttype":[]}];
// without them the array ends after the phrases.
QByteArray CSuggestServer::OpenSearchAnswer(const QString& query, const QStringList& suggestions, bool googleExtras)
{
    QJsonArray answer{query, QJsonArray::fromStringList(suggestions)};
    if (googleExtras) {
        answer.append(QJsonArray());
        answer.append(QJsonObject{{QStringLiteral("google:suggesttype"), QJsonArray()}});
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray CSuggestServer::BingAsAnswer(const QString& query, const QStringList& suggestions)
{
    QJsonArray items;
    for (const QString& s : suggestions) {
        // The cut is made by the query's length, which relies on each suggestion starting with the
        // query, as those from Completions do. The phrase keeps its own letter case: "car" and
        // "Cars" give the marks around "Car", then "s".
        const QString marked = QChar(0xE000) + s.left(query.size()) + QChar(0xE001) + s.mid(query.size());
        items.append(QJsonObject{{QStringLiteral("q"), marked}, {QStringLiteral("sk"), QStringLiteral("AS")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("s"), items}, {QStringLiteral("cvid"), QStringLiteral("0")}})
        .toJson(QJsonDocument::Compact);
}

QByteArray CSuggestServer::AmazonAnswer(const QString& query, const QStringList& suggestions)
{
    // This leading entry has no "value" member, so a reader must pick entries by their type rather
    // than take them all.
    QJsonArray items{QJsonObject{{QStringLiteral("type"), QStringLiteral("WIDGET")},
                                 {QStringLiteral("widgetType"), QStringLiteral("Departments")}}};
    for (const QString& s : suggestions)
        items.append(QJsonObject{{QStringLiteral("suggType"), QStringLiteral("KeywordSuggestion")},
                                 {QStringLiteral("type"), QStringLiteral("KEYWORD")},
                                 {QStringLiteral("value"), s}});
    return QJsonDocument(QJsonObject{{QStringLiteral("alias"), QStringLiteral("aps")},
                                     {QStringLiteral("prefix"), query},
                                     {QStringLiteral("suggestions"), items}})
        .toJson(QJsonDocument::Compact);
}

// The three lists run in parallel: index i of titles, descriptions and addresses stands for the
// same phrase, so each loop pass must append to both arrays.
QByteArray CSuggestServer::WikipediaAnswer(const QString& query, const QStringList& suggestions)
{
    QJsonArray descriptions, addresses;
    for (const QString& s : suggestions) {
        descriptions.append(QString());
        // replace changes its text in place, hence the copy of s. Only spaces are converted; other
        // characters go into the address as they are.
        addresses.append(QStringLiteral("https://en.wikipedia.org/wiki/")
                         + QString(s).replace(QLatin1Char(' '), QLatin1Char('_')));
    }
    return QJsonDocument(QJsonArray{query, QJsonArray::fromStringList(suggestions), descriptions, addresses})
        .toJson(QJsonDocument::Compact);
}

QByteArray CSuggestServer::QwantAnswer(const QStringList& suggestions)
{
    QJsonArray items;
    for (const QString& s : suggestions)
        items.append(QJsonObject{{QStringLiteral("value"), s}, {QStringLiteral("suggestType"), 12}});
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("items"), items}}}})
        .toJson(QJsonDocument::Compact);
}

// The outer "q" echoes the query while the "q" inside each entry of "g" is a suggestion.
QByteArray CSuggestServer::BaiduAnswer(const QString& query, const QStringList& suggestions)
{
    QJsonObject answer{{QStringLiteral("q"), query}, {QStringLiteral("p"), false}};
    // Baidu leaves "g" out when it has nothing to suggest.
    if (!suggestions.isEmpty()) {
        QJsonArray g;
        for (const QString& s : suggestions)
            g.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("sug")}, {QStringLiteral("q"), s}});
        answer.insert(QStringLiteral("g"), g);
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Each suggestion is wrapped in an array of its own, and the query is too, so a reader has to
// unwrap both.
QByteArray CSuggestServer::NaverAnswer(const QString& query, const QStringList& suggestions)
{
    QJsonArray list;
    for (const QString& s : suggestions)
        list.append(QJsonArray{s});
    return QJsonDocument(QJsonObject{{QStringLiteral("query"), QJsonArray{query}},
                                     {QStringLiteral("items"), QJsonArray{list}}})
        .toJson(QJsonDocument::Compact);
}

// Unicode case folding turns the long s into a plain s, so a title check that ignores case that
// way would take this page for GoogleBlockPage.
QByteArray CSuggestServer::GarbagePage()
{
    // Not Google's "Sorry..." page: a long-s title that only looks like it.
    return "<html><head><title>\xC5\xBF" "orry...</title></head><body><p>Something went wrong.</p></body></html>";
}

// Its title is an address, not "Sorry...", so a caller has to know it by its status or its
// content. Several refusal styles share it, as does the /sorry/index page in Answer.
QByteArray CSuggestServer::CaptchaPage()
{
    return "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><title>"
           "https://suggestqueries.google.com/</title></head><body><div>Our systems have detected unusual traffic "
           "from your computer network.</div><form id=\"captcha-form\" action=\"/sorry/index\" method=\"post\">"
           "<div class=\"g-recaptcha\"></div></form></body></html>";
}

QByteArray CSuggestServer::GoogleBlockPage()
{
    return "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
           "<title>Sorry...</title></head><body><h1>We're sorry...</h1>"
           "<p>... but your computer or network may be sending automated queries.</p></body></html>";
}

// Bytes are collected first and decoded as a whole, because one character may span several
// escapes: "%C3%A9" becomes two bytes and then a single é. Decoding each escape alone would break
// it.
QString CSuggestServer::DecodeQueryValue(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            // A literal plus sign has to arrive as "%2B"; the escape branch below yields it
            // without passing through this one.
            bytes += ' ';
        } else if (c == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 && HexValue(value[i + 2]) >= 0) {
            // The length test comes first in the condition, so both digits are known to exist. An
            // incomplete or invalid escape is kept as written: "100%" stays "100%".
            bytes += char(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

// The first pair with the key wins, so "/ac?q=red+shoes&q=x" gives "red shoes" for q. Names are
// compared as raw bytes, without decoding. A key with no "=" gives an empty text that is not null,
// which keeps it apart from an absent key.
QString CSuggestServer::QueryValue(QByteArrayView target, QByteArrayView key)
{
    const qsizetype question = target.indexOf('?');
    if (question < 0)
        return QString();
    QByteArrayView query = target.sliced(question + 1);
    const qsizetype hash = query.indexOf('#');
    if (hash >= 0)
        query = query.first(hash);
    while (!query.isEmpty()) {
        const qsizetype amp = query.indexOf('&');
        const QByteArrayView pair = amp < 0 ? query : query.first(amp);
        query = amp < 0 ? QByteArrayView() : query.sliced(amp + 1);
        const qsizetype eq = pair.indexOf('=');
        const QByteArrayView name = eq < 0 ? pair : pair.first(eq);
        if (name == key)
            return eq < 0 ? QString(QLatin1String("")) : DecodeQueryValue(pair.sliced(eq + 1));
    }
    return QString();
}

void CSuggestServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        // Numbered in the order they came, so the log tells which lookups shared one.
        m_connectionNumbers.insert(socket, ++m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_keptOpen.remove(socket);
            m_connectionNumbers.remove(socket);
            socket->deleteLater();
        });
    }
}

bool CSuggestServer::KeepsOpen(const QByteArray& head)
{
    // HTTP/1.1 keeps the connection unless the client says "Connection: close"; 1.0 closes it.
    const QByteArray line = head.left(head.indexOf('\n')).trimmed();
    return line.endsWith("HTTP/1.1") && !RequestHeader(head, "connection").toLower().contains("close");
}

void CSuggestServer::OnReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;   // already answered; the rest of the request is of no interest
    it->append(socket->readAll());
    const QByteArray& buffer = *it;
    qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        headerEnd = buffer.indexOf("\n\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxRequestBytes) {
            m_buffers.erase(it);
            Send(socket, SResponse{400, "text/plain", {}, "request too large\n"});
        }
        return;
    }
    // Method, target and version; a target with raw spaces is taken whole, as lenient servers do.
    const QByteArray line = buffer.left(buffer.indexOf('\n')).trimmed();
    const QByteArray userAgent = RequestHeader(buffer.left(headerEnd), "user-agent");
    if (KeepsOpen(buffer.left(headerEnd)))
        m_keptOpen.insert(socket);
    else
        m_keptOpen.remove(socket);
    m_buffers.erase(it);
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1 || !line.mid(lastSpace + 1).startsWith("HTTP/")) {
        Send(socket, SResponse{400, "text/plain", {}, "bad request line\n"});
        return;
    }
    if (line.left(firstSpace) != "GET") {
        Send(socket, SResponse{405, "text/plain", {}, "only GET\n"});
        return;
    }
    Answer(socket, line.mid(firstSpace + 1, lastSpace - firstSpace - 1).trimmed(), userAgent);
}

CSuggestServer::SResponse CSuggestServer::RefusalAnswer(const QByteArray& style, const QByteArray& target) const
{
    SResponse r;
    r.contentType = "text/html; charset=UTF-8";
    if (m_options.retryAfterSeconds >= 0)
        r.headers.append("Retry-After: " + QByteArray::number(m_options.retryAfterSeconds));
    bool digits = !style.isEmpty();
    for (const char c : style)
        digits = digits && c >= '0' && c <= '9';
    if (style == "title") {
        // Served with 200: the program recognises the page by its title, not by the status.
        r.body = GoogleBlockPage();
    } else if (style == "202") {
        r.status = 202;
        r.contentType = "application/json";
        r.body = "[]";
    } else if (style == "datadome") {
        // Qwant's bot manager: 403 with the address of its CAPTCHA.
        r.status = 403;
        r.contentType = "application/json; charset=utf-8";
        r.headers.append("X-DataDome: protected");
        r.body = "{\"url\":\"https://geo.captcha-delivery.com/captcha/?initialCid=x&cid=y\"}";
    } else if (digits) {
        r.status = style.toInt();
        r.body = CaptchaPage();
    } else if (style == "sorry-redirect") {
        // A redirect carries no Retry-After: the page it leads to does.
        r.status = 302;
        r.headers = {"Location: /sorry/index?continue=" + target.toPercentEncoding()};
    } else if (style == "sorry-host") {
        // Google's refusal host; a .localhost name is this machine.
        r.status = 302;
        r.headers = {"Location: http://sorry.localhost:" + QByteArray::number(Port()) + "/index"};
    } else if (style == "captcha") {
        r.body = CaptchaPage();
    } else if (style == "sorry-link") {
        r.body = "<html><body><a href=\"/sorry/index?continue=x\">Continue</a></body></html>";
    } else if (style == "not-a-robot") {
        r.body = "<!DOCTYPE html><html><body><div class=\"anomaly-modal__title\">Unfortunately, bots use "
                 "DuckDuckGo too.</div><p>Please complete the following challenge to confirm this search was made "
                 "by a human, not a robot.</p></body></html>";
    } else if (style == "error-object" || style == "error-captcha") {
        // Qwant's API: an error object, its code for too many lookups or the address of a CAPTCHA.
        r.contentType = "application/json; charset=utf-8";
        r.body = style == "error-object"
            ? "{\"status\":\"error\",\"data\":{\"error_code\":24}}"
            : "{\"status\":\"error\",\"data\":{\"error_code\":27,\"url\":"
              "\"https://www.qwant.com/captcha?redirect=suggest\"}}";
    } else if (style == "sp-captcha" || style == "wappass") {
        r.status = 302;
        r.headers = {style == "sp-captcha" ? QByteArray("Location: /sp/captcha?q=x")
                                           : QByteArray("Location: /static/captcha/tuxing.html?ak=x")};
    } else if (style == "forbid-spider") {
        r.contentType = "application/json; charset=utf-8";
        r.body = "{\"errno\":-1,\"errmsg\":\"Forbid spider access\"}";
    } else if (style == "yandex-captcha") {
        // Any status: the header says it.
        r.headers.append("X-Yandex-Captcha: captcha");
        r.body = "<html><body><form action=\"/checkcaptcha\">I am not a robot</form></body></html>";
    }
    return r;
}

std::optional<CSuggestServer::SResponse> CSuggestServer::Refusal(const QByteArray& tag, const QByteArray& target)
{
    const auto style = m_options.refusing.constFind(tag);
    if (m_options.refuseAfter < 0 || style == m_options.refusing.constEnd())
        return std::nullopt;
    const QList<QByteArray> styles = style->split(',');
    SRefusing& state = m_refusals[tag];
    if (state.lifted)
        return std::nullopt;
    if (state.since >= 0 && m_options.retryAfterSeconds >= 0
        && m_clock.elapsed() >= state.since + qint64(m_options.retryAfterSeconds) * 1000) {
        // The refusal has lifted: the source answers again, and refuses in its next style, if any,
        // once it has answered as often as before the first.
        if (state.style + 1 < styles.size()) {
            state = SRefusing{0, -1, false, state.style + 1};
        } else {
            state.lifted = true;
            return std::nullopt;
        }
    }
    if (state.since < 0) {
        if (state.answers < m_options.refuseAfter)
            return std::nullopt;
        state.since = m_clock.elapsed();
    }
    return RefusalAnswer(styles.value(state.style), target);
}

void CSuggestServer::Encode(SResponse& r, bool latin1) const
{
    const qsizetype charset = r.contentType.indexOf("; charset=");
    if (charset < 0)
        return;
    if (latin1 || m_options.charset == ECharset::kLatin1) {
        r.contentType = r.contentType.left(charset) + "; charset=ISO-8859-1";
        r.body = QString::fromUtf8(r.body).toLatin1();
    } else if (m_options.charset == ECharset::kNone) {
        r.contentType = r.contentType.left(charset);
    }
}

namespace {
// Which source and answer format a request path stands for, and where its query text is; the
// first route whose path (and parameter, when one is named) matches wins. Each asks for the
// parameters its real service cannot answer without, and answers missingStatus without them.
struct SRoute {
    const char* path;
    const char* tag;
    const char* queryKey;
    const char* format;
    const char* when = nullptr;   // a parameter that tells this route from another on its path
    const char* whenValue = nullptr;
    const char* required = "";    // "name&name=value": a bare name must be there, a pair must hold that value
    int missingStatus = 400;
    bool browserOnly = false;     // answers 204 to a User-Agent that is not a browser's
};
const SRoute kRoutes[] = {
    {"/complete/search", "YOUTUBE", "q", "youtube", "client", "youtube", "q&ds=yt"},
    {"/complete/search", "YOUTUBE", "q", "firefox", "ds", "yt", "q&client=firefox"},
    {"/complete/search", "GOOGLE", "q", "firefox", "client", "firefox", "q"},
    {"/complete/search", "GOOGLE", "q", "toolbar", nullptr, nullptr, "q&output=toolbar"},
    {"/ac/", "DUCKDUCKGO", "q", "ac", nullptr, nullptr, "q&type=list"},
    {"/ac", "DUCKDUCKGO", "q", "ac", nullptr, nullptr, "q&type=list"},
    {"/api/2017/suggestions", "AMAZON", "prefix", "api2017", nullptr, nullptr, "prefix&mid&alias=aps"},
    {"/w/api.php", "WIKIPEDIA", "search", "opensearch", nullptr, nullptr, "search&action=opensearch"},
    {"/qsml.aspx", "BING", "query", "qsml", nullptr, nullptr, "query"},
    {"/osjson.aspx", "BING", "query", "osjson", nullptr, nullptr, "query"},
    {"/AS/Suggestions", "BING", "qry", "as", nullptr, nullptr, "qry&cvid"},
    {"/api/suggest", "BRAVE", "q", "opensearch-plain", nullptr, nullptr, "q"},
    {"/suggest-ff.cgi", "YANDEX", "part", "opensearch-plain", nullptr, nullptr, "part"},
    {"/autocomplete", "ECOSIA", "q", "opensearch-plain", nullptr, nullptr, "q"},
    {"/v3/suggest", "QWANT", "q", "qwant", nullptr, nullptr, "q&locale"},
    {"/suggestions", "STARTPAGE", "q", "opensearch-plain", nullptr, nullptr,
     "q&segment=startpage.defaultffx&format=opensearch", 204, true},
    {"/osuggestions", "STARTPAGE", "q", "opensearch-plain", nullptr, nullptr, "q", 204, true},
    {"/sugg/chrome", "YAHOO", "command", "opensearch-plain", nullptr, nullptr, "command&output=fxjson&appid"},
    {"/autosug", "EBAY", "kwd", "opensearch-plain", nullptr, nullptr, "kwd&sId"},
    {"/sugrec", "BAIDU", "wd", "baidu", nullptr, nullptr, "wd&prod=pc"},
    {"/nx/ac", "NAVER", "q", "naver", nullptr, nullptr, "q&r_format=json"},
};

// The first parameter that the route needs and the request lacks; empty when none is missing.
QByteArray MissingParameter(const SRoute& route, const QByteArray& target)
{
    for (const QByteArray& need : QByteArray(route.required).split('&')) {
        if (need.isEmpty())
            continue;
        const qsizetype eq = need.indexOf('=');
        const QString value = CSuggestServer::QueryValue(target, eq < 0 ? need : need.left(eq));
        if (value.isNull() || (eq >= 0 && value != QString::fromUtf8(need.mid(eq + 1))))
            return need;
    }
    // Qwant answers only the locales it lists; Yahoo only its browsers' appids.
    if (QByteArrayView(route.tag) == "QWANT" && !IsQwantLocale(CSuggestServer::QueryValue(target, "locale")))
        return "locale";
    if (QByteArrayView(route.tag) == "YAHOO") {
        const QString appid = CSuggestServer::QueryValue(target, "appid");
        if (appid != QLatin1String("crmas") && appid != QLatin1String("crmas_sfp"))
            return "appid";
    }
    return QByteArray();
}

QByteArray YouTubeClientAnswer(const QString& query, const QStringList& suggestions)
{
    QJsonArray list;
    for (const QString& s : suggestions)
        list.append(QJsonArray{s, 0, QJsonArray{512, 433}});
    const QJsonArray answer{query, list, QJsonObject{{QStringLiteral("k"), 1}, {QStringLiteral("q"), QStringLiteral("x")}}};
    return "window.google.ac.h(" + QJsonDocument(answer).toJson(QJsonDocument::Compact) + ")";
}
}

void CSuggestServer::Answer(QTcpSocket* socket, const QByteArray& target, const QByteArray& userAgent)
{
    m_loggingConnection = m_connectionNumbers.value(socket);
    const QByteArrayView path
        = QByteArrayView(target).first(target.contains('?') ? target.indexOf('?') : target.size());
    SResponse r;
    QByteArray tag;
    QString query;
    QByteArray format;
    const SRoute* matched = nullptr;
    for (const SRoute& route : kRoutes) {
        if (path != route.path || (route.when && QueryValue(target, route.when) != QLatin1String(route.whenValue)))
            continue;
        matched = &route;
        tag = route.tag;
        query = QueryValue(target, route.queryKey);
        format = route.format;
        break;
    }
    // The formats of Google and Bing can be switched off; the further sources have theirs always.
    const bool served = tag == "GOOGLE" ? m_options.googleFormats.contains(QString::fromLatin1(format))
        : tag == "BING"                 ? m_options.bingFormats.contains(QString::fromLatin1(format))
                                        : !tag.isEmpty();
    const QByteArray missing = matched ? MissingParameter(*matched, target) : QByteArray();
    // Google's host answers in ISO-8859-1 unless asked for UTF-8.
    const bool latin1 = (tag == "GOOGLE" || tag == "YOUTUBE")
        && QueryValue(target, "oe").compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0;
    if (path == "/sorry/index" || path == "/index") {
        // Where a refusing Google sends its callers: a CAPTCHA that cannot be solved here.
        Log("SORRY", QString(), target);
        r.status = 429;
        r.contentType = "text/html; charset=UTF-8";
        if (m_options.retryAfterSeconds >= 0)
            r.headers.append("Retry-After: " + QByteArray::number(m_options.retryAfterSeconds));
        r.body = CaptchaPage();
    } else if (path == "/sp/captcha" || path.startsWith("/static/captcha/")) {
        // Where Startpage and Baidu send a caller they take for a robot.
        Log("CAPTCHA", QString(), target);
        r.contentType = "text/html; charset=UTF-8";
        if (m_options.retryAfterSeconds >= 0)
            r.headers.append("Retry-After: " + QByteArray::number(m_options.retryAfterSeconds));
        r.body = "<html><body><form action=\"/verify\">Are you a robot?</form></body></html>";
    } else if (!served) {
        Log(tag.isEmpty() ? QByteArray("OTHER") : tag + "-404", query, target);
        r.status = 404;
        r.contentType = "text/plain";
        r.body = "not found\n";
    } else if (matched->browserOnly && !userAgent.startsWith("Mozilla/")) {
        Log(tag + "-204", query, target);
        r.status = 204;
        r.contentType = "text/plain";
    } else if (!missing.isEmpty()) {
        Log(tag + '-' + QByteArray::number(matched->missingStatus), query, target);
        r.status = matched->missingStatus;
        r.contentType = "text/plain";
        if (r.status != 204)
            r.body = "missing or unknown parameter " + missing + "\n";
    } else if (std::optional<SResponse> refusal = Refusal(tag, target)) {
        Log(tag + "-REFUSED", query, target);
        r = *refusal;
    } else {
        Log(tag, query, target);
        const QStringList suggestions = SourceSlice(tag, Completions(query));
        if (m_options.refusing.contains(tag))
            ++m_refusals[tag].answers;
        const int answerNumber = m_answers[tag]++;
        if (answerNumber == m_options.garbageAnswer) {
            r.status = m_options.garbageStatus;
            r.contentType = "text/html; charset=UTF-8";
            r.body = GarbagePage();
        } else if (format == "toolbar") {
            r.body = GoogleAnswer(suggestions);
        } else if (format == "qsml") {
            r.body = BingAnswer(query, suggestions);
        } else if (format == "youtube") {
            r.contentType = "text/javascript; charset=UTF-8";
            r.body = YouTubeClientAnswer(query, suggestions);
        } else {
            r.contentType = "application/json; charset=utf-8";
            if (format == "as")
                r.body = BingAsAnswer(query, suggestions);
            else if (format == "api2017")
                r.body = AmazonAnswer(query, suggestions);
            else if (format == "opensearch")
                r.body = WikipediaAnswer(query, suggestions);
            else if (format == "qwant")
                r.body = QwantAnswer(suggestions);
            else if (format == "baidu")
                r.body = BaiduAnswer(query, suggestions);
            else if (format == "naver")
                r.body = NaverAnswer(query, suggestions);
            else
                r.body = OpenSearchAnswer(query, suggestions, format == "firefox");   // and the plain form
        }
        Encode(r, latin1);
    }
    if (m_options.delayMs <= 0) {
        Send(socket, r);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(m_options.delayMs, this, [this, guarded, r] {
        if (guarded)
            Send(guarded, r);
    });
}

void CSuggestServer::Send(QTcpSocket* socket, const SResponse& r)
{
    QByteArray response = "HTTP/1.0 " + QByteArray::number(r.status) + ' ' + ReasonPhrase(r.status) + "\r\n";
    response += "Content-Type: " + r.contentType + "\r\n";
    for (const QByteArray& header : r.headers)
        response += header + "\r\n";
    response += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    const bool keep = m_keptOpen.contains(socket);
    if (keep)
        response.replace(0, 8, "HTTP/1.1");
    response += keep ? "\r\n" : "Connection: close\r\n\r\n";
    response += r.body;
    socket->write(response);
    if (!keep) {
        socket->disconnectFromHost();
        return;
    }
    // The connection waits for the client's next request.
    m_buffers.insert(socket, QByteArray());
    if (socket->bytesAvailable() > 0)
        OnReadyRead(socket);
}

void CSuggestServer::Log(const QByteArray& engine, const QString& query, const QByteArray& target)
{
    if (!m_log.isOpen())
        return;
    QString clean = query;
    clean.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_log.write(engine + '\t' + clean.toUtf8() + '\t' + target + '\t' + QByteArray::number(m_clock.elapsed()) + '\t'
                + QByteArray::number(m_loggingConnection) + '\n');
    m_log.flush();
}
