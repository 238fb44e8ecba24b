/*
 * Checks the offline suggestion service from the outside: tests start it with options, ask it over
 * HTTP and compare status, headers and body, and one goes on to run a harvest of the command-line
 * program against it. Each service lives as long as its object, on a port of its own, and counts
 * lookups from its start, which is why the refusal tests start new ones. HttpGet waits for the
 * answer, so requests reach a service in the order written here. A service that rejects its
 * options shows as port 0.
 */
#include "tests/e2e/E2eSupport.h"

#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// Both end in the query parameter, so a test appends the encoded query as the last thing in the
// target.
const char* kGoogle = "/complete/search?output=toolbar&hl=en&gl=us&q=";
const char* kBing = "/qsml.aspx?market=en-US&query=";

QStringList Lines(const QByteArray& bytes)
{
    // A final newline leaves one empty piece, which is dropped: "a\nb\n" gives a and b. Empty
    // input gives no lines, and blank lines elsewhere stay.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
}

TEST(SuggestService, AnswersBothServicesFromTheCorpus)
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath(QStringLiteral("corpus.txt"));
    QString text;
    // With the quoted phrase added below, thirteen phrases begin with "red shoes", three more than
    // an answer may hold.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("red shoes %1\n").arg(i);
    text += QStringLiteral("red shoes & \"boots\" <b>\nblue shoes\ncaf\u00e9 au lait\n");
    ASSERT_TRUE(WriteUtf8File(corpus, text));
    CSuggestService service({QStringLiteral("--corpus"), corpus});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();

    // Capitals and a + for the space must still find the lower-case phrases, and the answer keeps
    // the order of the corpus, "red shoes 0" first.
    SHttpAnswer g = HttpGet(service.Port(), QByteArray(kGoogle) + "RED+shoes");
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body.count("<CompleteSuggestion><suggestion data=\""), 10);   // at most ten
    EXPECT_TRUE(
        g.body.startsWith("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red shoes 0\"/>"));

    // %26 is the & of the phrase; unencoded it would end the q parameter. "red shoes &" fits one
    // phrase only, whose &, quotes and angle brackets must come back escaped for an XML attribute.
    g = HttpGet(service.Port(), QByteArray(kGoogle) + "red%20shoes%20%26");
    EXPECT_EQ(g.body,
              QByteArray("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\""
                         "red shoes &amp; &quot;boots&quot; &lt;b&gt;\"/></CompleteSuggestion></toplevel>"));

    const SHttpAnswer b = HttpGet(service.Port(), QByteArray(kBing) + "caf%C3%A9");
    EXPECT_EQ(b.status, 200);
    EXPECT_TRUE(b.body.contains("<Item><Text>caf\xC3\xA9 au lait</Text></Item>"));
    EXPECT_EQ(b.body.count("<Text>"), 1);

    // A query no phrase fits still gets an answer, one without items; only an unknown path gets
    // 404.
    EXPECT_EQ(HttpGet(service.Port(), QByteArray(kBing) + "zebra").body.count("<Text>"), 0);
    EXPECT_EQ(HttpGet(service.Port(), "/other").status, 404);
}

TEST(SuggestService, BlockPageAfterNGoogleAnswersAndRequestLog)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    CSuggestService service({QStringLiteral("--block-after"), QStringLiteral("2"), QStringLiteral("--log"), log,
                             QStringLiteral("--delay"), QStringLiteral("20")});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();

    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kGoogle) + "red+shoes").body.contains("Sorry"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kBing) + "red+shoes").body.contains("Sorry"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kGoogle) + "garden").body.contains("Sorry"));
    // Only Google lookups count towards --block-after 2: "red shoes" and "garden" use up the two,
    // whatever Bing was asked in between, so this third is refused. The block page comes with
    // status 200 and no Retry-After, so its body is what tells it from an answer.
    const SHttpAnswer blocked = HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools");
    EXPECT_EQ(blocked.status, 200);
    EXPECT_TRUE(blocked.body.contains("<title>Sorry...</title>"));
    EXPECT_FALSE(blocked.headers.contains("Retry-After"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kBing) + "garden").body.contains("Sorry"));

    // Service, decoded query, target, then the service's milliseconds.
    QStringList withoutTimes;
    // Fields 0 to 2 are kept; the milliseconds vary from run to run and cannot be compared. The
    // refused lookup is logged too, under a name of its own.
    for (const QString& line : Lines(ReadFileBytes(log)))
        withoutTimes.append(line.section(QLatin1Char('\t'), 0, 2));
    EXPECT_EQ(withoutTimes,
              (QStringList{QStringLiteral("GOOGLE\tred shoes\t") + QLatin1String(kGoogle) + QStringLiteral("red+shoes"),
                           QStringLiteral("BING\tred shoes\t") + QLatin1String(kBing) + QStringLiteral("red+shoes"),
                           QStringLiteral("GOOGLE\tgarden\t") + QLatin1String(kGoogle) + QStringLiteral("garden"),
                           QStringLiteral("GOOGLE-REFUSED\tgarden tools\t") + QLatin1String(kGoogle)
                               + QStringLiteral("garden+tools"),
                           QStringLiteral("BING\tgarden\t") + QLatin1String(kBing) + QStringLiteral("garden")}));
}

TEST(SuggestService, RefusesInEachStyleAndLiftsTheRefusalAfterRetryAfter)
{
    struct SCase {
        const char* style;
        int status;
        const char* inBody;
    };
    const SCase cases[] = {{"title", 200, "<title>Sorry...</title>"},
                           {"429", 429, "id=\"captcha-form\""},
                           {"503", 503, "id=\"captcha-form\""},
                           {"captcha", 200, "id=\"captcha-form\""},
                           {"sorry-redirect", 302, ""}};
    for (const SCase& c : cases) {
        // A new service for each style, because the count of answered lookups starts again with
        // it: "red" is the one that is answered, "red shoes" is refused.
        CSuggestService service({QStringLiteral("--refuse-after"), QStringLiteral("1"),
                                 QStringLiteral("--refuse-style"), QString::fromLatin1(c.style),
                                 QStringLiteral("--retry-after"), QStringLiteral("1")});
        ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();
        EXPECT_EQ(HttpGet(service.Port(), QByteArray(kGoogle) + "red").status, 200);
        const SHttpAnswer refused = HttpGet(service.Port(), QByteArray(kGoogle) + "red+shoes");
        EXPECT_EQ(refused.status, c.status) << c.style;
        EXPECT_TRUE(refused.body.contains(c.inBody)) << c.style;
        // The redirect itself carries none: the sorry page it leads to does.
        EXPECT_EQ(refused.headers.contains("Retry-After: 1\r\n"), c.status != 302) << c.style;
        // Bing is never refused.
        EXPECT_EQ(HttpGet(service.Port(), QByteArray(kBing) + "red").status, 200);
        if (c.status == 302) {
            // Takes what stands between "Location: " (10 characters) and the end of the line. It
            // is a path without a host, which HttpGet can ask of the same port.
            const QByteArray location
                = refused.headers.mid(refused.headers.indexOf("Location: ") + 10).split('\r').first();
            EXPECT_TRUE(location.startsWith("/sorry/index?continue=%2Fcomplete%2Fsearch")) << location.toStdString();
            const SHttpAnswer sorry = HttpGet(service.Port(), location);
            EXPECT_EQ(sorry.status, 429);
            EXPECT_TRUE(sorry.headers.contains("Retry-After: 1\r\n"));
        }
    }
    // After the Retry-After time the lookups are answered again, for good.
    CSuggestService service({QStringLiteral("--refuse-after"), QStringLiteral("0"), QStringLiteral("--refuse-style"),
                             QStringLiteral("429"), QStringLiteral("--retry-after"), QStringLiteral("1")});
    ASSERT_NE(service.Port(), 0);
    // With --refuse-after 0 even the first lookup is refused.
    EXPECT_EQ(HttpGet(service.Port(), QByteArray(kGoogle) + "red").status, 429);
    // Just past the one second that Retry-After names, with 100 ms to spare.
    QThread::msleep(1100);
    // Several lookups, since a single answer would not show that the refusal does not start again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HttpGet(service.Port(), QByteArray(kGoogle) + "red").status, 200);
}

TEST(SuggestService, ServesTheNamedFormatsOnly)
{
    CSuggestService service({QStringLiteral("--google-formats"), QStringLiteral("firefox"),
                             QStringLiteral("--bing-formats"), QStringLiteral("as,osjson")});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();
    // The toolbar format of kGoogle and the qsml page of kBing are not among the named formats, so
    // both are 404 here.
    EXPECT_EQ(HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools").status, 404);
    EXPECT_EQ(HttpGet(service.Port(), QByteArray(kBing) + "garden+tools").status, 404);
    const SHttpAnswer firefox = HttpGet(service.Port(), "/complete/search?client=firefox&q=garden+tools+w&hl=en");
    EXPECT_EQ(firefox.status, 200);
    EXPECT_TRUE(firefox.body.startsWith("[\"garden tools w\",[\"garden tools walmart\""));
    const SHttpAnswer as = HttpGet(service.Port(), "/AS/Suggestions?qry=garden+tools+w&mkt=en-US&cvid=X&csr=1");
    // U+E000 and U+E001, here in UTF-8, enclose the part already typed. The literal is split after
    // \x81 because a hex escape takes in every hex digit that follows, and the a of almart is one.
    EXPECT_TRUE(as.body.contains("\"q\":\"\xee\x80\x80garden tools w\xee\x80\x81"
                                 "almart\""))
        << as.body.toStdString();
    const SHttpAnswer osjson = HttpGet(service.Port(), "/osjson.aspx?query=garden+tools+w&market=en-US");
    EXPECT_TRUE(osjson.body.startsWith("[\"garden tools w\",[\"garden tools walmart\"")) << osjson.body.toStdString();

    // Each of these options must make the program end before it prints a port, which the
    // constructor turns into Port() 0.
    for (const char* bad : {"--refuse-style", "--bing-formats", "--google-formats", "--refuse"}) {
        CSuggestService wrong({QString::fromLatin1(bad), QStringLiteral("nope")});
        EXPECT_EQ(wrong.Port(), 0) << bad;
    }
    CSuggestService wrongStyle({QStringLiteral("--refuse"), QStringLiteral("qwant=error-object,nope")});
    EXPECT_EQ(wrongStyle.Port(), 0);
}

TEST(SuggestService, BuiltInCorpusCompletesTheBareHeadAndLetters)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0);
    const QByteArray head = HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools").body;
    EXPECT_TRUE(head.contains("<suggestion data=\"garden tools\"/>"));
    // The cap of ten holds for the built-in phrases too, and the bare head is one of the ten.
    EXPECT_EQ(head.count("<suggestion "), 10);
    EXPECT_TRUE(HttpGet(service.Port(), QByteArray(kBing) + "garden+tools+w")
                    .body.contains("<Text>garden tools walmart</Text>"));
}

TEST(SuggestService, BuiltInCorpusAnswersTheModifierLookups)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0);
    // Questions before the head (in each language), prepositions and comparisons after it, as
    // the program asks them.
    const struct {
        // query is percent-encoded, as it goes into the target; expected holds the raw UTF-8 bytes
        // of the answer.
        const char* query;
        const char* expected;
    } cases[] = {
        {"how+garden+tools", "how garden tools work"},
        {"what+garden+tools", "what garden tools do i need"},
        {"garden+tools+vs", "garden tools vs coffee maker"},
        {"garden+tools+or", "garden tools or running shoes"},
        {"garden+tools+without", "garden tools without coffee maker"},
        {"wie+garden+tools", "wie garden tools kaufen"},
        {"por+qu%C3%A9+red+shoes", "por qu\xC3\xA9 red shoes comprar"},
        {"o%C3%B9+red+shoes", "o\xC3\xB9 red shoes acheter"},
    };
    // Google's host answers in ISO-8859-1 unless UTF-8 is asked for, as the program does.
    const QByteArray google = QByteArray(kGoogle).replace("&q=", "&oe=utf-8&q=");
    for (const auto& c : cases) {
        // google carries oe=utf-8 before q, so that q stays last and the query can still be
        // appended. Without it the accented letter of the Spanish question would come back as the
        // single byte E9 and not as C3 A9.
        const QByteArray body = HttpGet(service.Port(), google + c.query).body;
        EXPECT_TRUE(body.contains(QByteArray("<suggestion data=\"") + c.expected + "\"/>")) << c.query << "\n"
                                                                                            << body.toStdString();
    }
    // The phrases of the modifiers come after the head's own: a letter's first answers stay as they were.
    const QByteArray v = HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools+v").body;
    EXPECT_TRUE(v.startsWith("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"garden tools "
                             "vintage\"/>"))
        << v.toStdString();
}

TEST(SuggestService, HarvestWithModifiersFromTheBuiltInCorpusFindsRowsByModifier)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0);
    CCliHome home;
    ASSERT_TRUE(home.UseService(service.Port()));
    // Only bing is asked, and UseService has set the intervals to 0, so the harvest does not pause
    // between lookups.
    const SCliResult run = home.Run({QStringLiteral("harvest"), QStringLiteral("--no-wait"),
                                     QStringLiteral("--sources"), QStringLiteral("bing"), QStringLiteral("--expand"),
                                     QStringLiteral("questions,comparisons"), QStringLiteral("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    // Found by its name in the header line; -1, for no such column, stops the test before any cell
    // is taken.
    const qsizetype modifierColumn = header.indexOf(QStringLiteral("Modifier"));
    ASSERT_GE(modifierColumn, 0) << lines.first().toStdString();
    QHash<QString, QString> modifierOf;
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // The second column is the keyword. value() gives an empty string for a cell that a short
        // line lacks, where operator[] would be out of range.
        modifierOf.insert(cells.value(1), cells.value(modifierColumn));
    }
    EXPECT_EQ(modifierOf.value(QStringLiteral("how garden tools work")), QStringLiteral("how"));
    EXPECT_EQ(modifierOf.value(QStringLiteral("which garden tools are best")), QStringLiteral("which"));
    // A comparison after the seed: the letter "v" of the walk found it first.
    ASSERT_TRUE(modifierOf.contains(QStringLiteral("garden tools vs coffee maker")));
    // An absent key would give an empty string as well, so this check means something only after
    // the contains above.
    EXPECT_EQ(modifierOf.value(QStringLiteral("garden tools vs coffee maker")), QString());
}

TEST(SuggestService, AsStrictAsTheRealServicesAboutParametersAgentAndLocale)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();
    // Ends in \r\n because HttpGet puts its closing blank line straight after the given headers.
    const QByteArray browser = "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0\r\n";
    struct SCase {
        const char* target;
        bool asBrowser;
        int status;
    };
    // Complete targets stand beside ones that lack a parameter or carry another value, and the
    // status must show the difference. For /ac/, leaving out type=list turns 200 into 400; locale
    // en_GB passes where en_IN and no locale do not. A client not taken for a browser gets 204,
    // which has no body, rather than an error.
    const SCase cases[] = {
        {"/ac/?q=garden&kl=us-en&type=list", false, 200},
        {"/ac/?q=garden&kl=us-en", false, 400},
        {"/AS/Suggestions?qry=garden&mkt=en-US&cvid=ABC&csr=1", false, 200},
        {"/AS/Suggestions?qry=garden&mkt=en-US", false, 400},
        {"/complete/search?q=garden&hl=en", false, 400},
        {"/complete/search?client=youtube&ds=yt&q=garden", false, 200},
        {"/suggestions?q=garden&segment=startpage.defaultffx&format=opensearch", true, 200},
        // Startpage answers only a browser, and only in its browser segment.
        {"/suggestions?q=garden&segment=startpage.defaultffx&format=opensearch", false, 204},
        {"/suggestions?q=garden&segment=startpage.udog&format=opensearch", true, 204},
        {"/osuggestions?q=garden", true, 200},
        {"/osuggestions?q=garden", false, 204},
        {"/v3/suggest?q=garden&locale=en_GB&version=2", false, 200},
        {"/v3/suggest?q=garden&locale=en_IN&version=2", false, 400},
        {"/v3/suggest?q=garden&version=2", false, 400},
        {"/sugg/chrome?output=fxjson&appid=crmas&command=garden", false, 200},
        {"/sugg/chrome?output=fxjson&command=garden", false, 400},
        {"/api/2017/suggestions?mid=X&alias=aps&prefix=garden", false, 200},
        {"/api/2017/suggestions?prefix=garden", false, 400},
        {"/w/api.php?action=opensearch&format=json&search=garden", false, 200},
        {"/w/api.php?action=query&search=garden", false, 400},
        {"/autosug?kwd=garden&fmt=osr", false, 400},
        {"/sugrec?wd=garden&json=1", false, 400},
        {"/nx/ac?q=garden&st=100", false, 400},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(HttpGet(service.Port(), c.target, c.asBrowser ? browser : QByteArray()).status, c.status) << c.target;

    // Google's host answers in ISO-8859-1 unless asked for UTF-8; --charset chooses for all.
    const char* withOe = "/complete/search?client=firefox&q=caf%C3%A9&oe=utf-8";
    const char* withoutOe = "/complete/search?client=firefox&q=caf%C3%A9";
    QTemporaryDir dir;
    const QString corpus = dir.filePath(QStringLiteral("corpus.txt"));
    ASSERT_TRUE(WriteUtf8File(corpus, QStringLiteral("caf\u00e9 au lait\n")));
    CSuggestService utf8({QStringLiteral("--corpus"), corpus});
    // The corpus file is the same UTF-8 for each service below; only the encoding of the answer
    // changes, so the accented letter is either C3 A9 or the single byte E9.
    const SHttpAnswer asked = HttpGet(utf8.Port(), withOe);
    EXPECT_TRUE(asked.headers.contains("charset=utf-8")) << asked.headers.toStdString();
    EXPECT_TRUE(asked.body.contains("caf\xC3\xA9 au lait"));
    const SHttpAnswer unasked = HttpGet(utf8.Port(), withoutOe);
    EXPECT_TRUE(unasked.headers.contains("charset=ISO-8859-1")) << unasked.headers.toStdString();
    EXPECT_TRUE(unasked.body.contains("caf\xE9 au lait"));
    // none leaves the charset out of the header, so \r\n must follow the media type at once; the
    // body stays UTF-8.
    CSuggestService none({QStringLiteral("--corpus"), corpus, QStringLiteral("--charset"), QStringLiteral("none")});
    const SHttpAnswer bare = HttpGet(none.Port(), "/ac/?q=caf%C3%A9&type=list");
    EXPECT_TRUE(bare.headers.contains("Content-Type: application/json\r\n")) << bare.headers.toStdString();
    EXPECT_TRUE(bare.body.contains("caf\xC3\xA9 au lait"));
    // A charset chosen by option holds for /ac/ too, not only for Google's path.
    CSuggestService latin1({QStringLiteral("--corpus"), corpus, QStringLiteral("--charset"), QStringLiteral("iso-8859-1")});
    EXPECT_TRUE(HttpGet(latin1.Port(), "/ac/?q=caf%C3%A9&type=list").body.contains("caf\xE9 au lait"));
    CSuggestService wrong({QStringLiteral("--charset"), QStringLiteral("latin9")});
    EXPECT_EQ(wrong.Port(), 0);
}
