// quenbrook-suggestd: the offline suggestion service.
#include "tools/SuggestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {
// Each piece between newlines is decoded as UTF-8 and trimmed, so the carriage return of a CRLF
// file goes too. Lines left blank and lines starting with "#" after trimming are skipped, which
// makes an indented "#" line a remark as well. Phrases are appended in file order, repeats
// included. An empty file is no error: it returns true and adds nothing. Only a failed open fills
// errorText.
bool ReadCorpus(const QString& path, QStringList& phrases, QString& errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("cannot read the corpus %1: %2").arg(path, file.errorString());
        return false;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString phrase = QString::fromUtf8(line).trimmed();
        if (!phrase.isEmpty() && !phrase.startsWith(QLatin1Char('#')))
            phrases.append(phrase);
    }
    return true;
}

// A comma-separated subset of the formats in list; false (with a message) for an unknown name.
bool FormatList(const QCommandLineParser& parser, const QString& name, QStringList& list)
{
    // An option that was not given leaves the list as the caller's options hold it, so the
    // defaults stand.
    if (!parser.isSet(name))
        return true;
    // On entry the list is the set of permitted names, on success it is the selection. The names
    // are therefore gathered apart and swapped in only once all of them have passed; a bad name
    // leaves the list whole for the message. With toolbar and firefox permitted, "firefox,
    // toolbar" gives firefox then toolbar, since spaces are trimmed and the typed order is kept.
    QStringList chosen;
    for (const QString& format : parser.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!list.contains(format.trimmed())) {
            std::fprintf(stderr, "quenbrook-suggestd: --%s takes some of: %s\n", qPrintable(name),
                         qPrintable(list.join(QLatin1Char(','))));
            return false;
        }
        chosen.append(format.trimmed());
    }
    list = chosen;
    return true;
}

// The fallback is returned unchecked, so it may lie outside low to high; main uses -1 that way to
// mark an option that was not given. A bad value clears ok but is still returned, so the caller
// must test ok before using any result. Nothing here sets ok to true, which lets one flag collect
// the failures of a whole series of calls.
int IntOption(const QCommandLineParser& parser, const QString& name, int fallback, int low, int high, bool& ok)
{
    if (!parser.isSet(name))
        return fallback;
    bool valid = false;
    const int v = parser.value(name).toInt(&valid);
    if (!valid || v < low || v > high) {
        std::fprintf(stderr, "quenbrook-suggestd: --%s wants a number from %d to %d\n", qPrintable(name), low, high);
        ok = false;
    }
    return v;
}
}

int main(int argc, char** argv)
{
    // A request log that outgrows a file-size limit stops growing; the service goes on answering.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenbrook-suggestd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers the suggestion requests of Quenbrook's sources (Google, Bing, DuckDuckGo, YouTube, "
                       "Amazon, Wikipedia, Brave, Yandex, Ecosia, Qwant, Startpage, Yahoo, eBay, Baidu, Naver) on "
                       "127.0.0.1 from a phrase list.\n"
                       "As strict as the real services: a request without the parameters its service needs is "
                       "answered 400 (Startpage: 204), Qwant answers only its own locales, and Startpage answers "
                       "204 to a User-Agent that is not a browser's.\n"
                       "Prints the port it listens on as the first line of standard output."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("corpus"),
                      QStringLiteral("Phrase list, one phrase a line (default: the built-in one)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("Milliseconds to wait before each answer."),
                      QStringLiteral("MS"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("block-after"),
                      QStringLiteral("Answer Google with its block page after N answers (--refuse-after N "
                                     "--refuse-style title)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("refuse-after"),
                      QStringLiteral("Refuse the refusing source (Google unless --refuse-source) after N answers."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("refuse-source"),
                      QStringLiteral("The source that refuses, by its name in lower case (google, bing, "
                                     "duckduckgo, ..., naver); the others always answer."),
                      QStringLiteral("NAME"), QStringLiteral("google")});
    parser.addOption(
        {QStringLiteral("refuse-style"),
         QStringLiteral("How the source refuses: title (a 200 \"Sorry...\" page), 429, 503, 403, 202 (an "
                        "empty answer, as DuckDuckGo), sorry-redirect (302 to /sorry/index, which answers 429), "
                        "sorry-host (302 to a sorry. host), captcha (a 200 CAPTCHA page), sorry-link (a 200 page "
                        "linking to /sorry/index), 418, not-a-robot (DuckDuckGo's 200 challenge page), datadome "
                        "(Qwant's 403), error-object (Qwant's error 24), error-captcha (Qwant's error with a CAPTCHA "
                        "address), sp-captcha (302 to Startpage's /sp/captcha), wappass (302 to Baidu's "
                        "/static/captcha/), forbid-spider (Baidu's \"Forbid spider access\") or yandex-captcha "
                        "(a 200 with the header X-Yandex-Captcha: captcha)."),
         QStringLiteral("STYLE"), QStringLiteral("title")});
    parser.addOption({QStringLiteral("refuse"),
                      QStringLiteral("Another refusing source and its style, as NAME=STYLE (duckduckgo=418), "
                                     "or several styles, NAME=STYLE,STYLE...: one refusal in each in turn, each "
                                     "once the last has lifted (--retry-after) and the source has answered "
                                     "--refuse-after times again. May be given again; each source counts its own "
                                     "answers."),
                      QStringLiteral("NAME=STYLE")});
    parser.addOption({QStringLiteral("charset"),
                      QStringLiteral("How the answers are encoded: utf-8 (declared), iso-8859-1 (declared) or none "
                                     "(UTF-8 with no charset). Google and YouTube answer in ISO-8859-1 whenever "
                                     "they are not asked for oe=utf-8, as the real ones do."),
                      QStringLiteral("CHARSET"), QStringLiteral("utf-8")});
    parser.addOption({QStringLiteral("retry-after"),
                      QStringLiteral("Send Retry-After: SECONDS with each refusal; the refusal lifts for good "
                                     "after that long. Without it the source refuses for good."),
                      QStringLiteral("SECONDS")});
    parser.addOption(
        {QStringLiteral("google-formats"),
         QStringLiteral("Google formats served, comma-separated (toolbar,firefox); the others answer 404."),
         QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("bing-formats"),
                      QStringLiteral("Bing formats served, comma-separated (osjson,as,qsml); the others answer 404."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("garbage-answer"),
                      QStringLiteral("Send answer N (counted from 0) of every source as an HTML page that no "
                                     "format reads."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("garbage-status"),
                      QStringLiteral("The status that answer comes with (200 unless given: 404, 500, ...)."),
                      QStringLiteral("STATUS")});
    parser.addOption({QStringLiteral("log"),
                      QStringLiteral("Append one line per request to FILE, tab-separated: service, query, target, "
                                     "milliseconds since the start, number of the connection it came on."),
                      QStringLiteral("FILE")});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "quenbrook-suggestd: unexpected argument %s\n%s",
                     qPrintable(parser.positionalArguments().first()), qPrintable(parser.helpText()));
        return 2;
    }

    bool ok = true;
    CSuggestServer::SOptions options;
    options.port = quint16(IntOption(parser, QStringLiteral("port"), 0, 0, 65535, ok));
    options.delayMs = IntOption(parser, QStringLiteral("delay"), 0, 0, 600000, ok);
    options.refuseAfter = IntOption(parser, QStringLiteral("block-after"), -1, 0, 1 << 30, ok);
    if (parser.isSet(QStringLiteral("refuse-after")))
        options.refuseAfter = IntOption(parser, QStringLiteral("refuse-after"), -1, 0, 1 << 30, ok);
    options.retryAfterSeconds = IntOption(parser, QStringLiteral("retry-after"), -1, 0, 86400, ok);
    const QStringList styles = CSuggestServer::RefuseStyles();
    const auto knownStyle = [&styles](const QString& style) {
        if (styles.contains(style))
            return true;
        std::fprintf(stderr, "quenbrook-suggestd: a refusal style is one of %s\n",
                     qPrintable(styles.join(QStringLiteral(", "))));
        return false;
    };
    options.refusing.clear();
    QByteArray tag;
    if (!CSuggestServer::SourceTagOf(parser.value(QStringLiteral("refuse-source")), tag)) {
        std::fprintf(stderr,
                     "quenbrook-suggestd: --refuse-source is one of google, bing, duckduckgo, youtube, "
                     "amazon, wikipedia, brave, yandex, ecosia, qwant, startpage, yahoo, ebay, baidu, naver\n");
        ok = false;
    } else if (!knownStyle(parser.value(QStringLiteral("refuse-style")))) {
        ok = false;
    } else if (!parser.isSet(QStringLiteral("refuse")) || parser.isSet(QStringLiteral("refuse-source"))
               || parser.isSet(QStringLiteral("refuse-style"))) {
        // Google's block page unless --refuse alone names who refuses.
        options.refusing.insert(tag, parser.value(QStringLiteral("refuse-style")).toLatin1());
    }
    for (const QString& pair : parser.values(QStringLiteral("refuse"))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0), style = pair.section(QLatin1Char('='), 1);
        if (!CSuggestServer::SourceTagOf(name, tag)) {
            std::fprintf(stderr, "quenbrook-suggestd: --refuse wants NAME=STYLE with a source's name, not %s\n",
                         qPrintable(pair));
            ok = false;
        } else {
            for (const QString& one : style.split(QLatin1Char(',')))
                ok = knownStyle(one) && ok;
            options.refusing.insert(tag, style.toLatin1());
        }
    }
    const QString charset = parser.value(QStringLiteral("charset"));
    if (charset == QLatin1String("iso-8859-1"))
        options.charset = CSuggestServer::ECharset::kLatin1;
    else if (charset == QLatin1String("none"))
        options.charset = CSuggestServer::ECharset::kNone;
    else if (charset != QLatin1String("utf-8")) {
        std::fprintf(stderr, "quenbrook-suggestd: --charset is one of utf-8, iso-8859-1, none\n");
        ok = false;
    }
    ok = FormatList(parser, QStringLiteral("google-formats"), options.googleFormats) && ok;
    ok = FormatList(parser, QStringLiteral("bing-formats"), options.bingFormats) && ok;
    options.garbageAnswer = IntOption(parser, QStringLiteral("garbage-answer"), -1, 0, 1 << 30, ok);
    options.garbageStatus = IntOption(parser, QStringLiteral("garbage-status"), 200, 200, 599, ok);
    options.logPath = parser.value(QStringLiteral("log"));
    if (!ok)
        return 2;

    QStringList corpus;
    QString errorText;
    const QString corpusPath = parser.isSet(QStringLiteral("corpus")) ? parser.value(QStringLiteral("corpus"))
                                                                      : QStringLiteral(":/suggestd/corpus.txt");
    if (!ReadCorpus(corpusPath, corpus, errorText)) {
        std::fprintf(stderr, "quenbrook-suggestd: %s\n", qPrintable(errorText));
        return 1;
    }

    CSuggestServer server(corpus, options);
    if (!server.Start(errorText)) {
        std::fprintf(stderr, "quenbrook-suggestd: %s\n", qPrintable(errorText));
        return 1;
    }
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    return app.exec();
}
