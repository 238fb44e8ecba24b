#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// The offline suggestion service: answers the Google and Bing suggestion paths
// on 127.0.0.1 from a phrase list, so the program can be tried and tested
// without the real services.
class CSuggestServer : public QObject {
    Q_OBJECT
public:
    // How Google refuses once it has answered enough.
    enum class ERefuseStyle { kTitle, kStatus429, kStatus503, kSorryRedirect, kCaptcha };

    struct SOptions {
        quint16 port = 0;       // 0: let the system choose
        int delayMs = 0;        // wait before each answer
        int refuseAfter = -1;   // Google answers before it refuses; -1: never
        ERefuseStyle refuseStyle = ERefuseStyle::kTitle;
        int retryAfterSeconds
            = -1;   // sent with each refusal; the refusal lifts for good after that long; -1: never lifts
        QStringList googleFormats{QStringLiteral("toolbar"), QStringLiteral("firefox")};
        QStringList bingFormats{QStringLiteral("qsml"), QStringLiteral("as"), QStringLiteral("osjson")};
        QString logPath;   // one line per request; empty: no log
    };

    // "title", "429", "503", "sorry-redirect" or "captcha"; false for any other name.
    static bool RefuseStyleOf(const QString& name, ERefuseStyle& style);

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
    static QByteArray GoogleBlockPage();
    static QByteArray CaptchaPage();
    // Decodes one value of a query string: "+" as a space, percent escapes as UTF-8 bytes.
    static QString DecodeQueryValue(QByteArrayView value);
    // The value of key in the query string of a request target; a null text when absent.
    static QString QueryValue(QByteArrayView target, QByteArrayView key);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& target);
    struct SResponse {
        int status = 200;
        QByteArray contentType = "text/xml; charset=UTF-8";
        QList<QByteArray> headers;
        QByteArray body;
    };
    // The answer to a Google lookup that is refused now; none when Google answers.
    std::optional<SResponse> GoogleRefusal(const QByteArray& target);
    void Send(QTcpSocket* socket, const SResponse& response);
    void Log(const QByteArray& engine, const QString& query, const QByteArray& target);

    QStringList m_corpus;
    SOptions m_options;
    QTcpServer m_server;
    QFile m_log;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_googleAnswers = 0;
    QElapsedTimer m_clock;
    qint64 m_refusingSince = -1;   // m_clock's ms; -1 while Google answers
    bool m_refusalLifted = false;
};
