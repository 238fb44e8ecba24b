#pragma once
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// The offline suggestion service: answers the Google and Bing suggestion paths
// on 127.0.0.1 from a phrase list, so the program can be tried and tested
// without the real services.
class CSuggestServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 port = 0;          // 0: let the system choose
        int delayMs = 0;           // wait before each answer
        int blockAfter = -1;       // Google answers before the block page; -1: never
        QString logPath;           // one line per request; empty: no log
    };

    explicit CSuggestServer(QStringList corpus, Options options, QObject* parent = nullptr);

    // Starts listening; false with errorText set when the port cannot be had.
    bool Start(QString& errorText);
    quint16 Port() const;

    // The completions of query in the corpus (letter case ignored), at most ten.
    QStringList Completions(const QString& query) const;

    // The answer bodies of both services.
    static QByteArray GoogleAnswer(const QStringList& suggestions);
    static QByteArray BingAnswer(const QString& query, const QStringList& suggestions);
    static QByteArray GoogleBlockPage();
    // Decodes one value of a query string: "+" as a space, percent escapes as UTF-8 bytes.
    static QString DecodeQueryValue(QByteArrayView value);
    // The value of key in the query string of a request target; a null text when absent.
    static QString QueryValue(QByteArrayView target, QByteArrayView key);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& target);
    void Send(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body);
    void Log(const QByteArray& engine, const QString& query, const QByteArray& target);

    QStringList m_corpus;
    Options m_options;
    QTcpServer m_server;
    QFile m_log;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_googleAnswers = 0;
};
