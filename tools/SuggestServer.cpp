#include "tools/SuggestServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kMaxSuggestions = 10;
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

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

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
    }
}
}

CSuggestServer::CSuggestServer(QStringList corpus, Options options, QObject* parent)
    : QObject(parent), m_corpus(std::move(corpus)), m_options(std::move(options))
{
    connect(&m_server, &QTcpServer::newConnection, this, &CSuggestServer::OnNewConnection);
}

bool CSuggestServer::Start(QString& errorText)
{
    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            errorText = QStringLiteral("cannot open the request log %1: %2").arg(m_options.logPath, m_log.errorString());
            return false;
        }
    }
    if (!m_server.listen(QHostAddress::LocalHost, m_options.port)) {
        errorText = m_server.errorString();
        return false;
    }
    return true;
}

quint16 CSuggestServer::Port() const { return m_server.serverPort(); }

QStringList CSuggestServer::Completions(const QString& query) const
{
    QStringList out;
    if (query.isEmpty())
        return out;
    for (const QString& phrase : m_corpus) {
        if (phrase.startsWith(query, Qt::CaseInsensitive)) {
            out.append(phrase);
            if (out.size() == kMaxSuggestions)
                break;
        }
    }
    return out;
}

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

QByteArray CSuggestServer::GoogleBlockPage()
{
    return "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
           "<title>Sorry...</title></head><body><h1>We're sorry...</h1>"
           "<p>... but your computer or network may be sending automated queries.</p></body></html>";
}

QString CSuggestServer::DecodeQueryValue(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 && HexValue(value[i + 2]) >= 0) {
            bytes += char(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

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
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CSuggestServer::OnReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;  // already answered; the rest of the request is of no interest
    it->append(socket->readAll());
    const QByteArray& buffer = *it;
    qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        headerEnd = buffer.indexOf("\n\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxRequestBytes) {
            m_buffers.erase(it);
            Send(socket, 400, "text/plain", "request too large\n");
        }
        return;
    }
    // Method, target and version; a target with raw spaces is taken whole, as lenient servers do.
    const QByteArray line = buffer.left(buffer.indexOf('\n')).trimmed();
    m_buffers.erase(it);
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1 || !line.mid(lastSpace + 1).startsWith("HTTP/")) {
        Send(socket, 400, "text/plain", "bad request line\n");
        return;
    }
    if (line.left(firstSpace) != "GET") {
        Send(socket, 405, "text/plain", "only GET\n");
        return;
    }
    Answer(socket, line.mid(firstSpace + 1, lastSpace - firstSpace - 1).trimmed());
}

void CSuggestServer::Answer(QTcpSocket* socket, const QByteArray& target)
{
    const QByteArrayView path = QByteArrayView(target).first(target.contains('?') ? target.indexOf('?') : target.size());
    int status = 200;
    QByteArray contentType = "text/xml; charset=UTF-8";
    QByteArray body;
    if (path == "/complete/search") {
        const QString query = QueryValue(target, "q");
        Log("GOOGLE", query, target);
        if (m_options.blockAfter >= 0 && m_googleAnswers >= m_options.blockAfter) {
            // Served with 200: the program recognises the page by its title, not by the status.
            contentType = "text/html; charset=UTF-8";
            body = GoogleBlockPage();
        } else {
            ++m_googleAnswers;
            body = GoogleAnswer(Completions(query));
        }
    } else if (path == "/qsml.aspx") {
        const QString query = QueryValue(target, "query");
        Log("BING", query, target);
        body = BingAnswer(query, Completions(query));
    } else {
        Log("OTHER", QString(), target);
        status = 404;
        contentType = "text/plain";
        body = "not found\n";
    }
    if (m_options.delayMs <= 0) {
        Send(socket, status, contentType, body);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(m_options.delayMs, this, [this, guarded, status, contentType, body] {
        if (guarded)
            Send(guarded, status, contentType, body);
    });
}

void CSuggestServer::Send(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray response = "HTTP/1.0 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    socket->disconnectFromHost();
}

void CSuggestServer::Log(const QByteArray& engine, const QString& query, const QByteArray& target)
{
    if (!m_log.isOpen())
        return;
    QString clean = query;
    clean.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_log.write(engine + '\t' + clean.toUtf8() + '\t' + target + '\n');
    m_log.flush();
}
