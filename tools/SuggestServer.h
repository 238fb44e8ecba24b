#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// The offline suggestion service: answers the suggestion paths of every source
// (Google, Bing, DuckDuckGo, YouTube, Amazon, Wikipedia, Brave, Yandex, Ecosia,
// Qwant, Startpage, Yahoo, eBay, Baidu, Naver) on 127.0.0.1 from a
// phrase list, so the program can be tried and tested without the real services.
// Each further source answers a slice of its own of the matches, so that their
// positions and the rows they list differ.
class CSuggestServer : public QObject {
    Q_OBJECT
public:
    // How a source answers: in UTF-8 as declared, in ISO-8859-1 (declared so), or in UTF-8 with no charset.
    enum class ECharset { kUtf8, kLatin1, kNone };

    struct SOptions {
        quint16 port = 0;                     // 0: let the system choose
        int delayMs = 0;                      // wait before each answer
        int refuseAfter = -1;                 // answers of each refusing source before it refuses; -1: never
        // The refusing sources, by engine tag, each with its style of refusal (RefuseStyles), or
        // several ("202,418"): one refusal in each, in turn, each after the last one has lifted.
        QHash<QByteArray, QByteArray> refusing{{"GOOGLE", "title"}};
        int retryAfterSeconds
            = -1;   // sent with each refusal; the refusal lifts for good after that long; -1: never lifts
        ECharset charset = ECharset::kUtf8;
        QStringList googleFormats{QStringLiteral("toolbar"), QStringLiteral("firefox")};
        QStringList bingFormats{QStringLiteral("osjson"), QStringLiteral("as"), QStringLiteral("qsml")};
        // The answer of each source, counted from 0, that is an HTML page no format reads; -1: none.
        int garbageAnswer = -1;
        int garbageStatus = 200;   // the status that answer comes with
        // One line per request: the source's tag (with "-REFUSED" and such), the query, the target,
        // the service's milliseconds since its start, and the number of the connection it came on
        // (1 for the first). Empty: no log.
        QString logPath;
    };

    // Every style of refusal the service can answer in: one for each signal of the sources'
    // tables of refusals ("429", "title", "sorry-redirect", "418", "not-a-robot", "error-object",
    // "sp-captcha", "wappass", "forbid-spider", "yandex-captcha", ...), and "error-captcha",
    // Qwant's error object with a captcha's address.
    static QStringList RefuseStyles();
    // The log tag of a source named "google", "bing", "duckduckgo", ... ("GOOGLE", ...); false for
    // any other name.
    static bool SourceTagOf(const QString& name, QByteArray& tag);
    // The matches a further source answers with: DuckDuckGo in reverse order, YouTube all but
    // the first, Amazon every other one, Wikipedia the first five, Brave the first eight, Yandex all
    // but the first two, Ecosia every other one from the second, Qwant the first six, Startpage the
    // first seven in reverse order, eBay the first four, Naver the first seven. Google, Bing, Yahoo
    // and Baidu answer them all.
    static QStringList SourceSlice(const QByteArray& tag, const QStringList& matches);

    explicit CSuggestServer(QStringList corpus, SOptions options, QObject* parent = nullptr);

    // Starts listening; false with errorText set when the port cannot be had.
    bool Start(QString& errorText);
    quint16 Port() const;

    // The completions of query in the corpus (letter case ignored), at most ten.
    QStringList Completions(const QString& query) const;

    // The answer bodies of both services.
    static QByteArray GoogleAnswer(const QStringList& suggestions);
    static QByteArray BingAnswer(const QString& query, const QStringList& suggestions);
    // The JSON forms: ["q",[...]] (with Google's extra members), and Bing's {"s":[{"q":..}]}
    // with the typed part between the highlight marks U+E000 and U+E001.
    static QByteArray OpenSearchAnswer(const QString& query, const QStringList& suggestions, bool googleExtras);
    static QByteArray BingAsAnswer(const QString& query, const QStringList& suggestions);
    // Amazon's {"suggestions":[{"type":"KEYWORD","value":..},...]} after one entry of another type,
    // and Wikipedia's ["q",[titles],[descriptions],[addresses]].
    static QByteArray AmazonAnswer(const QString& query, const QStringList& suggestions);
    static QByteArray WikipediaAnswer(const QString& query, const QStringList& suggestions);
    // Qwant's {"status":"success","data":{"items":[{"value":..}]}}, Baidu's {"q":..,"g":[{"q":..}]}
    // and Naver's {"query":[..],"items":[[[..],..]]}.
    static QByteArray QwantAnswer(const QStringList& suggestions);
    static QByteArray BaiduAnswer(const QString& query, const QStringList& suggestions);
    static QByteArray NaverAnswer(const QString& query, const QStringList& suggestions);
    // A 200 HTML page that is no refusal and that no answer format reads.
    static QByteArray GarbagePage();
    static QByteArray GoogleBlockPage();
    static QByteArray CaptchaPage();
    // Decodes one value of a query string: "+" as a space, percent escapes as UTF-8 bytes.
    static QString DecodeQueryValue(QByteArrayView value);
    // The value of key in the query string of a request target; a null text when absent.
    static QString QueryValue(QByteArrayView target, QByteArrayView key);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& target, const QByteArray& userAgent);
    struct SResponse {
        int status = 200;
        QByteArray contentType = "text/xml; charset=UTF-8";
        QList<QByteArray> headers;
        QByteArray body;
    };
    // What a source refusing in that style answers to target.
    SResponse RefusalAnswer(const QByteArray& style, const QByteArray& target) const;
    // The answer to a lookup of a refusing source that is refused now; none when it answers.
    std::optional<SResponse> Refusal(const QByteArray& tag, const QByteArray& target);
    // The answer in the charset chosen (or, for Google's host, asked for).
    void Encode(SResponse& r, bool latin1) const;
    void Send(QTcpSocket* socket, const SResponse& response);
    // Whether the request head asks for the connection to stay open after the answer.
    static bool KeepsOpen(const QByteArray& head);
    void Log(const QByteArray& engine, const QString& query, const QByteArray& target);

    QStringList m_corpus;
    SOptions m_options;
    QTcpServer m_server;
    QFile m_log;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    struct SRefusing {
        int answers = 0;
        qint64 since = -1;   // m_clock's ms; -1 while the source answers
        bool lifted = false;
        int style = 0;   // which of its styles it refuses in
    };
    QHash<QByteArray, SRefusing> m_refusals;   // per refusing source
    QSet<QTcpSocket*> m_keptOpen;               // answered in HTTP/1.1, left open for the next request
    QHash<QTcpSocket*, int> m_connectionNumbers;
    int m_connections = 0;                      // connections accepted so far
    int m_loggingConnection = 0;                // the connection of the request being answered
    QElapsedTimer m_clock;
    QHash<QByteArray, int> m_answers;   // answers so far per source tag
};
