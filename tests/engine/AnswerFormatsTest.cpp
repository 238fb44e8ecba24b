/*
 * Checks, on fixed input, how suggestion services are asked, how their answers are read, when a
 * reply counts as a refusal and how long to pause after one. Most tests hold a table of rows and
 * one loop that streams the row into the failure message, so a new case is usually just a new row.
 * Formats are found by name, then build an address or parse an answer; refusals are judged from
 * the content, a success flag and a hand-made SLookupReply. The last two tests write to the shared
 * settings and put null strings back at their end, since other tests read the same entries.
 */
#include "engine/AnswerFormats.h"
#include "engine/Refusals.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Decodes as UTF-8 whatever the source file's literals hold, so "красный" and byte escapes such as
// \xee\x80\x80 both arrive as the intended characters. The text ends at the first zero byte, so an
// answer with an embedded NUL can't be tested through this helper.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Looks a format up by its exact name and returns a reference into the service's own list, which
// therefore has to outlive the call. An unknown name is reported as a failure of the calling test,
// with the name in the message, but the test goes on.
const SAnswerFormat& Format(EHarvestService service, const char* name)
{
    const int i = AnswerFormatIndex(service, S(name));
    EXPECT_GE(i, 0) << name;
    // EXPECT_GE doesn't stop the function, so an index of -1 still gets here. Clamping it to 0
    // hands back the first format instead of reading before the list; the test has already failed
    // by then.
    return AnswerFormats(service)[qMax(i, 0)];
}
}

// Pins the tables that the other tests look things up in: format names and their order, default
// hosts, the agreement between each source's row and its enum value, and the exact addresses built
// for Google and Bing.
TEST(AnswerFormats, OrderHostsAndAddresses)
{
    // Names are gathered into lists and compared whole, so a format that is added, dropped or
    // moved fails here, not only one that is renamed.
    QStringList google, bing;
    for (const SAnswerFormat& f : AnswerFormats(EHarvestService::kGoogle))
        google.append(S(f.name));
    for (const SAnswerFormat& f : AnswerFormats(EHarvestService::kBing))
        bing.append(S(f.name));
    EXPECT_EQ(google, (QStringList{S("toolbar"), S("firefox")}));
    // Bing's most used form first, the one no maintained client asks any more last.
    EXPECT_EQ(bing, (QStringList{S("osjson"), S("as"), S("qsml")}));
    // Names are matched by exact case: "as" is a Bing format, "AS" is not, and a miss is reported
    // as -1 rather than as the first format.
    EXPECT_EQ(AnswerFormatIndex(EHarvestService::kBing, S("AS")), -1);
    // The further sources, each asked at its setting's default host; YouTube's video client and
    // Startpage's older path are second formats.
    struct SFormats {
        EHarvestService service;
        const char* host;
        QStringList names;
        // Null where the service has a single format. A row that sets it must list two names,
        // because the loop below then reads formats[1].
        const char* secondHost;
    };
    const SFormats further[] = {
        {EHarvestService::kDuckDuckGo, "duckduckgo.com", {S("ac")}, nullptr},
        {EHarvestService::kYouTube, "suggestqueries.google.com", {S("firefox-yt"), S("youtube")},
         "suggestqueries-clients6.youtube.com"},
        {EHarvestService::kAmazon, "completion.amazon.com", {S("api2017")}, nullptr},
        {EHarvestService::kWikipedia, "wikipedia.org", {S("opensearch")}, nullptr},
        {EHarvestService::kBrave, "search.brave.com", {S("suggest")}, nullptr},
        {EHarvestService::kYandex, "suggest.yandex.com", {S("suggest-ff")}, nullptr},
        {EHarvestService::kEcosia, "ac.ecosia.org", {S("autocomplete")}, nullptr},
        {EHarvestService::kQwant, "api.qwant.com", {S("v3")}, nullptr},
        {EHarvestService::kStartpage, "www.startpage.com", {S("opensearch"), S("osuggestions")}, "www.startpage.com"},
        {EHarvestService::kYahoo, "search.yahoo.com", {S("fxjson")}, nullptr},
        {EHarvestService::kEbay, "autosug.ebay.com", {S("osr")}, nullptr},
        {EHarvestService::kBaidu, "www.baidu.com", {S("sugrec")}, nullptr},
        {EHarvestService::kNaver, "ac.search.naver.com", {S("ac")}, nullptr}};
    // Compares each service's real list with its row. The checks on names don't stop the test, so
    // formats[0] below relies on each service having at least one format.
    for (const SFormats& f : further) {
        const QList<SAnswerFormat>& formats = AnswerFormats(f.service);
        QStringList names;
        for (const SAnswerFormat& format : formats)
            names.append(S(format.name));
        EXPECT_EQ(names, f.names) << f.host;
        EXPECT_STREQ(formats[0].defaultHost, f.host);
        // Guards the index as well as the check: for the services with one format there is no
        // formats[1] to read.
        if (f.secondHost) {
            EXPECT_STREQ(formats[1].defaultHost, f.secondHost);
        }
        // The setting's default, in any letter case, leaves each format at its own host; another host replaces all.
        for (const SAnswerFormat& format : formats) {
            // The upper-case default stands for "nothing chosen". For YouTube,
            // SUGGESTQUERIES.GOOGLE.COM gives "firefox-yt" that same host in lower case, while
            // "youtube" still gets suggestqueries-clients6.youtube.com, although the text passed
            // in names the other format's host.
            EXPECT_EQ(HostForFormat(format, S(f.host).toUpper()), S(format.defaultHost));
            // A host of the user's own comes back unchanged, scheme and port included, and it
            // applies to second formats too.
            EXPECT_EQ(HostForFormat(format, S("http://127.0.0.1:9")), S("http://127.0.0.1:9"));
        }
    }
    EXPECT_STREQ(Format(EHarvestService::kBing, "as").defaultHost, "www.bing.com");
    EXPECT_STREQ(Format(EHarvestService::kBing, "osjson").defaultHost, "www.bing.com");
    // The one table: each source has its name, tag and host setting, and names are unique.
    QStringList names;
    for (const SSuggestSource& source : SuggestSources()) {
        // The distance from the first element is the row's index, which must equal the enum value,
        // so code may index the table by service. The subtraction only makes sense while
        // SuggestSources() returns the same contiguous list on both calls.
        EXPECT_EQ(int(&source - &SuggestSources()[0]), int(source.service));
        // The settings entry is tied to the service's display name: renaming a service without its
        // entry, or the reverse, fails here.
        EXPECT_EQ(S(source.hostSetting.entry), ServiceName(source.service) + S(" Suggest Host"));
        // Has to come before the append, or each name would find itself.
        EXPECT_FALSE(names.contains(ServiceName(source.service)));
        names.append(ServiceName(source.service));
        EHarvestService byTag;
        // ASSERT rather than EXPECT, because byTag has no value of its own and must not be
        // compared when the lookup fails. The round trip from tag to service also catches two rows
        // sharing a tag, since one of them would come back as the other.
        ASSERT_TRUE(ServiceOfTag(S(source.tag), byTag));
        EXPECT_EQ(byTag, source.service);
    }
    // Together with the index check above, this shows that the table has no gap and no surplus
    // row: as many rows as services, each at its own value.
    EXPECT_EQ(names.size(), kServiceCount);

    // Languages are passed as "code:Name"; the addresses below use only the part before the colon,
    // such as "de".
    const QString en = S("en:English"), de = S("de:German");
    // The query's space and plus sign stand unescaped in the expected text, so buildAddress leaves
    // percent-encoding to its caller. Passing an already encoded query would be a different
    // contract. The country goes out in lower case and stays "uk" here, unlike in Bing's market
    // below.
    EXPECT_EQ(Format(EHarvestService::kGoogle, "firefox").buildAddress(S("h"), S("red shoes+a"), de, S("UK")),
              S("http://h/complete/search?client=firefox&q=red shoes+a&hl=de&gl=uk&ie=utf-8&oe=utf-8"));
    // A host other than the service's own is asked over plain http and keeps its port, which lets
    // a local test server stand in. The market joins the language code and the country: "en" and
    // "US" give en-US.
    EXPECT_EQ(Format(EHarvestService::kBing, "osjson").buildAddress(S("h:81"), S("red"), en, S("US")),
              S("http://h:81/osjson.aspx?query=red&market=en-US"));
    // Two rules at once: Bing's own host is asked over https, and the country "UK" becomes GB in
    // the market, giving en-GB rather than en-UK.
    EXPECT_EQ(Format(EHarvestService::kBing, "osjson").buildAddress(S("www.bing.com"), S("red"), en, S("UK")),
              S("https://www.bing.com/osjson.aspx?query=red&market=en-GB"));
    // A country of "-" means none chosen. The whole market parameter is then left out, rather than
    // sent empty or with the language alone.
    EXPECT_EQ(Format(EHarvestService::kBing, "osjson").buildAddress(S("h"), S("red"), en, S("-")),
              S("http://h/osjson.aspx?query=red"));
    // The address holds a random part, so it is matched by a pattern instead of compared. It is
    // kept in a variable because the last check needs a second address, built from the same
    // arguments, to differ from it.
    const QString as = Format(EHarvestService::kBing, "as").buildAddress(S("h"), S("red"), de, S("DE"));
    // The anchors make the pattern cover the whole address, so an extra parameter fails too. The
    // id has to be exactly 32 capitals or digits; the question mark is escaped because it belongs
    // to the address.
    EXPECT_TRUE(QRegularExpression(S("^http://h/AS/Suggestions\\?qry=red&mkt=de-DE&cvid=[A-Z0-9]{32}&csr=1$"))
                    .match(as)
                    .hasMatch())
        << as.toStdString();
    // A fresh conversation id each time.
    EXPECT_NE(as, Format(EHarvestService::kBing, "as").buildAddress(S("h"), S("red"), de, S("DE")));
}

// Feeds each parser good, empty, foreign and cut-off answers. The rule behind the rows is that a
// readable answer without suggestions differs from an unreadable one: the first returns true with
// an empty list, the second returns false.
TEST(AnswerFormats, ParsersOnRecordedAnswersAndOnMalformedOnes)
{
    struct SCase {
        EHarvestService service;
        const char* format;
        const char* answer;
        // The expected return value of parse(): true when the answer has the format's form, even
        // with nothing in it. The items of a row with false are not compared.
        bool shaped;
        QStringList items;
    };
    const auto G = EHarvestService::kGoogle;
    const auto B = EHarvestService::kBing;
    const auto D = EHarvestService::kDuckDuckGo;
    const auto Y = EHarvestService::kYouTube;
    const auto A = EHarvestService::kAmazon;
    const auto W = EHarvestService::kWikipedia;
    // Some rows hold rules that are easy to miss. Bing's "as" wraps the matched part in U+E000 and
    // U+E001, which must go: the first text becomes "red shoes". Its "osjson" drops one fixed
    // sentence and keeps the real suggestion. Amazon skips a WIDGET entry, but a KEYWORD without a
    // value spoils the whole answer. Baidu may leave out "g" when nothing was found, yet not "q"
    // as well. When adding byte escapes, remember that \x takes in all hex digits after it, so a
    // following letter from a to f would be swallowed.
    const SCase cases[] = {
        {G,
         "toolbar",
         "<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red &amp; blue\"/>"
         "</CompleteSuggestion></toplevel>",
         true,
         {S("red & blue")}},
        {G, "toolbar", "<toplevel/>", true, {}},
        {G, "toolbar", "<TopLevel  />", true, {}},
        // Cut short on the way: unreadable, not an answer with fewer suggestions.
        {G, "toolbar", "<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red\"/>", false, {}},
        {G, "toolbar", "<toplevel", false, {}},
        {G, "toolbar", "[\"red\",[\"red shoes\"]]", false, {}},
        {G,
         "firefox",
         "[\"red\",[\"red shoes\",\"red \\u00e9t\\u00e9\"],[],{\"google:suggesttype\":[\"QUERY\"]}]",
         true,
         {S("red shoes"), S("red été")}},
        {G, "firefox", "[\"red\",[]]", true, {}},
        {G, "firefox", "[\"red\",[\"a\",3]]", false, {}},
        {G, "firefox", "[\"red\",\"red shoes\"]", false, {}},
        {G, "firefox", "[\"red\",[\"a\"", false, {}},
        {G, "firefox", "<toplevel/>", false, {}},
        {B,
         "qsml",
         "<SearchSuggestion><Section><Item><Text>red</Text></Item></Section></SearchSuggestion>",
         true,
         {S("red")}},
        {B, "qsml", "<html><body>gone</body></html>", false, {}},
        {B, "qsml", "<SearchSuggestion><Section><Item><Text>red</Text></Item>", false, {}},
        // "Â" is a letter like any other; only a stray one before a Latin-1 sign goes.
        {B,
         "qsml",
         "<SearchSuggestion><Section><Item><Text>ch\u00c2teau</Text></Item><Item><Text>10\u00c2\u00a0cm</Text></Item>"
         "</Section></SearchSuggestion>",
         true,
         {S("ch\u00c2teau"), S("10\u00a0cm")}},
        {B,
         "as",
         "{\"s\":[{\"q\":\"\xee\x80\x80red\xee\x80\x81 shoes\",\"id\":1},{\"q\":\"red boots\"}],\"cvid\":\"X\"}",
         true,
         {S("red shoes"), S("red boots")}},
        {B, "as", "{}", true, {}},
        {B, "as", "{\"s\":{\"q\":\"red\"}}", false, {}},
        {B, "as", "{\"s\":[{\"text\":\"red\"}]}", false, {}},
        {B, "as", "[\"red\",[\"red shoes\"]]", false, {}},
        {B, "osjson", "[\"red\",[\"red shoes\",\"See how Live Search has evolved\"]]", true, {S("red shoes")}},
        {B, "osjson", "", false, {}},
        {B, "osjson", "null", false, {}},
        // The further sources, one format each.
        {D, "ac", "[\"red\",[\"red shoes\",\"red wine\"]]", true, {S("red shoes"), S("red wine")}},
        {D, "ac", "[\"red\",[]]", true, {}},
        {D, "ac", "[{\"phrase\":\"red shoes\"}]", false, {}},
        {D, "ac", "<!DOCTYPE html><html><body>DuckDuckGo</body></html>", false, {}},
        {Y,
         "firefox-yt",
         "[\"red\",[\"red hot chili peppers\",\"red dead\"],[],{\"google:suggestsubtypes\":[]}]",
         true,
         {S("red hot chili peppers"), S("red dead")}},
        {Y, "firefox-yt", "window.google.ac.h([\"red\",[[\"red dead\",0]]])", false, {}},
        {Y, "firefox-yt", "[\"red\",[[\"red dead\",0,[512]]]]", false, {}},
        {Y, "youtube", "window.google.ac.h([\"red\",[[\"red dead\",0,[512,433]],[\"red hot\",0]],{\"k\":1}])", true,
         {S("red dead"), S("red hot")}},
        {Y, "youtube", "[\"zzq\",[],{\"k\":1}]", true, {}},
        {Y, "youtube", "window.google.ac.h([\"red\",[\"red dead\"]])", false, {}},
        {Y, "youtube", "window.google.ac.h([\"red\",[[\"red dead\",0]]", false, {}},
        {A,
         "api2017",
         "{\"alias\":\"aps\",\"prefix\":\"red\",\"suggestions\":[{\"suggType\":\"KeywordSuggestion\","
         "\"type\":\"KEYWORD\",\"value\":\"red shoes\",\"refTag\":\"nb_sb_ss_i_1_3\"},"
         "{\"type\":\"WIDGET\",\"widgetType\":\"Departments\"},"
         "{\"type\":\"KEYWORD\",\"value\":\"red dress\"}],\"responseId\":\"X\"}",
         true,
         {S("red shoes"), S("red dress")}},
        {A, "api2017", "{\"suggestions\":[]}", true, {}},
        {A, "api2017", "{\"suggestions\":[{\"type\":\"WIDGET\"}]}", true, {}},
        {A, "api2017", "{\"suggestions\":[{\"type\":\"KEYWORD\"}]}", false, {}},
        {A, "api2017", "{\"suggestions\":[\"red shoes\"]}", false, {}},
        {A, "api2017", "{\"suggestions\":{\"type\":\"KEYWORD\",\"value\":\"red\"}}", false, {}},
        {A, "api2017", "{\"prefix\":\"red\"}", false, {}},
        {A, "api2017", "[\"red\",[\"red shoes\"]]", false, {}},
        {A, "api2017", "<html><head><title>Amazon.com</title></head></html>", false, {}},
        {W,
         "opensearch",
         "[\"red\",[\"Red\",\"Red Army\"],[\"\",\"\"],[\"https://en.wikipedia.org/wiki/Red\","
         "\"https://en.wikipedia.org/wiki/Red_Army\"]]",
         true,
         {S("Red"), S("Red Army")}},
        {W, "opensearch", "[\"qqq\",[],[],[]]", true, {}},
        {W, "opensearch", "{\"error\":{\"code\":\"badvalue\"}}", false, {}},
        {W, "opensearch", "[\"red\",[\"Red\"", false, {}},
        {W, "opensearch", "<html><body>Wikimedia Error</body></html>", false, {}},
        // The nine further sources, in the forms their maintained clients read.
        {EHarvestService::kBrave, "suggest", "[\"red\",[\"red shoes\",\"red sox\"]]", true,
         {S("red shoes"), S("red sox")}},
        {EHarvestService::kBrave, "suggest", "[\"red\",[{\"q\":\"red shoes\"}]]", false, {}},
        {EHarvestService::kYandex, "suggest-ff", "[\"\u043a\u0440\",[\"\u043a\u0440\u0430\u0441\u043d\u044b\u0439\"]]",
         true, {S("красный")}},
        {EHarvestService::kYandex, "suggest-ff", "<html><body>captcha</body></html>", false, {}},
        {EHarvestService::kEcosia, "autocomplete", "[\"red\",[\"red shoes\"]]", true, {S("red shoes")}},
        {EHarvestService::kEcosia, "autocomplete", "{\"query\":\"red\"}", false, {}},
        {EHarvestService::kQwant, "v3",
         "{\"status\":\"success\",\"data\":{\"items\":[{\"value\":\"red shoes\",\"suggestType\":12},"
         "{\"value\":\"red wine\",\"suggestType\":12}],\"special\":[]}}",
         true, {S("red shoes"), S("red wine")}},
        {EHarvestService::kQwant, "v3", "{\"status\":\"success\",\"data\":{\"items\":[]}}", true, {}},
        {EHarvestService::kQwant, "v3", "{\"status\":\"error\",\"data\":{\"error_code\":24}}", false, {}},
        {EHarvestService::kQwant, "v3", "{\"status\":\"success\",\"data\":{\"items\":[{\"v\":1}]}}", false, {}},
        {EHarvestService::kStartpage, "opensearch", "[\"red\",[\"red shoes\"]]", true, {S("red shoes")}},
        {EHarvestService::kStartpage, "opensearch", "<html><title>Startpage</title></html>", false, {}},
        {EHarvestService::kStartpage, "osuggestions", "[\"red\",[\"red shoes\"]]", true, {S("red shoes")}},
        {EHarvestService::kYahoo, "fxjson", "[\"red\",[\"red lobster\",\"red robin\"]]", true,
         {S("red lobster"), S("red robin")}},
        {EHarvestService::kYahoo, "fxjson", "{\"gossip\":{\"results\":[]}}", false, {}},
        {EHarvestService::kEbay, "osr", "[\"red\",[\"red shoes\",\"red dress\"]]", true,
         {S("red shoes"), S("red dress")}},
        {EHarvestService::kEbay, "osr", "{\"prefix\":\"red\",\"res\":{\"sug\":[\"red shoes\"]}}", true,
         {S("red shoes")}},
        {EHarvestService::kEbay, "osr", "{\"res\":{\"sug\":[1]}}", false, {}},
        {EHarvestService::kEbay, "osr", "/**/callback({})", false, {}},
        {EHarvestService::kBaidu, "sugrec",
         "{\"q\":\"red\",\"p\":false,\"g\":[{\"type\":\"sug\",\"sa\":\"s_1\",\"q\":\"red shoes\"},"
         "{\"type\":\"sug\",\"sa\":\"s_2\",\"q\":\"\u7ea2\u8272\"}],\"slid\":\"1\"}",
         true, {S("red shoes"), S("红色")}},
        {EHarvestService::kBaidu, "sugrec", "{\"q\":\"zzzq\",\"p\":false}", true, {}},
        {EHarvestService::kBaidu, "sugrec", "{\"q\":\"red\",\"g\":{\"q\":\"red\"}}", false, {}},
        {EHarvestService::kBaidu, "sugrec", "{\"errno\":1}", false, {}},
        {EHarvestService::kNaver, "ac",
         "{\"query\":[\"red\"],\"items\":[[[\"red shoes\"],[\"red velvet\"]]]}", true,
         {S("red shoes"), S("red velvet")}},
        {EHarvestService::kNaver, "ac", "{\"query\":[\"zzzq\"],\"items\":[]}", true, {}},
        {EHarvestService::kNaver, "ac", "{\"query\":[\"red\"],\"items\":[[\"red shoes\"]]}", false, {}},
        {EHarvestService::kNaver, "ac", "[\"red\",[\"red shoes\"]]", false, {}},
    };
    for (const SCase& c : cases) {
        QStringList items;
        // Each row starts with a fresh list, so suggestions from the row before can't make this
        // one pass.
        const bool shaped = Format(c.service, c.format).parse(S(c.answer), items);
        EXPECT_EQ(shaped, c.shaped) << c.format << ": " << c.answer;
        // What parse() leaves in the list after returning false is not pinned, so a caller must
        // look at the return value before using the items.
        if (c.shaped) {
            EXPECT_EQ(items, c.items) << c.format << ": " << c.answer;
        }
    }
}

// Checks the yes or no of IsRefusal() over status codes, redirects, page titles, links and content
// types, with near misses beside the hits. Failures that aren't refusals, such as 404 or 500, have
// to stay false, or one bad lookup would be taken for the service turning requests away.
TEST(Refusals, EveryFormOfRefusalAndWhatIsNone)
{
    struct SCase {
        EHarvestService service;
        const char* content;
        // Separate from the status because IsRefusal() takes both: rows with false carry an error
        // text such as "Error: 429" as content, rows with true the body of a 200.
        bool success;
        int status;
        // The addresses the lookup was sent on to. A refusal can show here alone: the Google row
        // with 404 is refused only because of its redirect.
        QStringList redirects;
        // The raw header block, status line first. Its content type decides whether "/sorry/index"
        // in the text counts: refused in text/html, an ordinary answer in text/plain or JSON.
        const char* headers;
        bool refused;
    };
    const auto G = EHarvestService::kGoogle;
    const auto B = EHarvestService::kBing;
    const auto D = EHarvestService::kDuckDuckGo;
    const auto Y = EHarvestService::kYouTube;
    const auto A = EHarvestService::kAmazon;
    const auto W = EHarvestService::kWikipedia;
    // Used twice below, alone and followed by 4096 spaces. The form is the same both times, so
    // only the length of the page can turn the verdict from refused to not refused.
    const QString captcha = S("<html><body><form id=\"captcha-form\" action=\"index\"></form></body></html>");
    // For Google, "sorry" counts as the first part of the path or of the host name, in any letter
    // case: /sorry/index and SORRY.g.test are refusals, while /complete/sorry/x is not. The same
    // redirect or title means nothing for Bing, DuckDuckGo or Amazon, so these signals must not
    // move into the part that all sources share.
    const SCase cases[] = {
        {G, "Error: 429", false, 429, {}, "", true},
        {G, "Error: 503", false, 503, {}, "", true},
        {B, "Error: 429", false, 429, {}, "", true},
        {B, "Error: 503", false, 503, {}, "", true},
        {G, "Error: 500", false, 500, {}, "", false},
        {B, "Error: 404", false, 404, {}, "", false},
        {G, "Error: 404", false, 404, {S("http://g.test/sorry/index?continue=x")}, "", true},
        {G, "<toplevel/>", true, 200, {S("http://sorry.g.test/x")}, "", true},
        {G, "<toplevel/>", true, 200, {S("http://SORRY.g.test/x")}, "", true},
        {G, "<toplevel/>", true, 200, {S("http://g.test/complete/sorry/x")}, "", false},
        {B, "Error: 404", false, 404, {S("http://b.test/sorry/index")}, "", false},
        {G, "<html><head><title>SORRY...</title></head></html>", true, 200, {}, "", true},
        // Only the letters A to Z fold: a long s is no "s".
        {G, "<html><head><title>\xc5\xbforry...</title></head></html>", true, 200, {}, "", false},
        {B, "<html><head><title>Sorry...</title></head></html>", true, 200, {}, "", false},
        {G, "<html><a href=\"/sorry/index?continue=x\">go</a></html>", true, 200, {}, "", true},
        {G, "<div>/sorry/index</div>", true, 200, {}, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n", true},
        {G, "<div>/sorry/index</div>", true, 200, {}, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n", false},
        {G, "[\"/sorry/index\",[]]", true, 200, {}, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n", false},
        // The further sources: YouTube is refused by Google's host in its ways, the others like Bing.
        {Y, "Error: 429", false, 429, {}, "", true},
        {Y, "<html><head><title>Sorry...</title></head></html>", true, 200, {}, "", true},
        {Y, "<toplevel/>", true, 200, {S("http://g.test/sorry/index?continue=x")}, "", true},
        {D, "Error: 429", false, 429, {}, "", true},
        {A, "Error: 503", false, 503, {}, "", true},
        {W, "Error: 429", false, 429, {}, "", true},
        {D, "<html><head><title>Sorry...</title></head></html>", true, 200, {}, "", false},
        {A, "<toplevel/>", true, 200, {S("http://a.test/sorry/index")}, "", false},
        {W, "Error: 500", false, 500, {}, "", false},
        // 403 is a refusal from any source; 202 only from DuckDuckGo, where it means "not now".
        {G, "Error: 403", false, 403, {}, "", true},
        {W, "Error: 403", false, 403, {}, "", true},
        {D, "Error: 403", false, 403, {}, "", true},
        {EHarvestService::kNaver, "Error: 403", false, 403, {}, "", true},
        {D, "Error: 202", false, 202, {}, "", true},
        {B, "Error: 202", false, 202, {}, "", false},
        {EHarvestService::kQwant, "Error: 202", false, 202, {}, "", false},
    };
    for (const SCase& c : cases) {
        // Braces fill the reply by position: status, redirects, headers. Reordering the members of
        // SLookupReply would break these rows.
        const SLookupReply reply{c.status, c.redirects, S(c.headers)};
        EXPECT_EQ(IsRefusal(c.service, S(c.content), c.success, reply), c.refused) << c.content << " " << c.status;
    }
    // A plain 200 with no redirects and no headers, so the two checks that follow depend on the
    // page alone.
    const SLookupReply ok{200, {}, QString()};
    EXPECT_TRUE(IsRefusal(G, captcha, true, ok));
    // A long page that mentions the form is an answer, not a refusal.
    EXPECT_FALSE(IsRefusal(G, captcha + QString(4096, QLatin1Char(' ')), true, ok));
}

// Goes one step further than the test above: it checks which signal was recognised, by its style
// name, and that a signal of one source isn't taken for one of another.
TEST(Refusals, EachSourcesOwnWaysOfRefusingAndTheirNearMisses)
{
    struct SCase {
        EHarvestService service;
        int status;
        const char* content;   // the answer of a 200, else the error text
        QStringList redirects;
        const char* headers;
        const char* style;     // the signal of the source's table it shows; null for none
    };
    const auto D = EHarvestService::kDuckDuckGo;
    const auto Q = EHarvestService::kQwant;
    const auto P = EHarvestService::kStartpage;
    const auto U = EHarvestService::kBaidu;
    const auto X = EHarvestService::kYandex;
    // Two ready-made header blocks, since the same words weigh differently by content type: "not a
    // robot" on an HTML page from DuckDuckGo is a refusal, but inside a JSON answer it is a
    // suggestion.
    const char* html = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
    const char* json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // Rows come in pairs of hit and near miss. For Startpage a redirect to /sp/captcha counts and
    // one to /sp/search doesn't; for Yandex the header must say "captcha", in any letter case and
    // at any status shown, while "none" is no refusal. Qwant's 403 is reported by the shared "403"
    // style even though it carries a header of its own. A success object whose suggestion reads
    // "captcha limit" stays an answer, because the status field is looked at and not just the
    // words.
    const SCase cases[] = {
        {D, 418, "Error: 418", {}, "", "418"},
        {D, 200, "<html><body><div class=\"anomaly-modal\">Please confirm you are not a robot</div></body></html>", {},
         html, "not-a-robot"},
        // A suggestion that says so is an answer.
        {D, 200, "[\"not a\",[\"not a robot\"]]", {}, json, nullptr},
        {EHarvestService::kBing, 418, "Error: 418", {}, "", nullptr},
        {Q, 200, "{\"status\":\"error\",\"data\":{\"error_code\":24}}", {}, json, "error-object"},
        {Q, 200, "{\"status\":\"error\",\"data\":{\"error_code\":27,\"url\":\"https://geo.captcha-delivery.com/c/?cid=1\"}}",
         {}, json, "error-object"},
        {Q, 200, "{\"status\":\"error\",\"data\":{\"message\":\"Rate limit exceeded\"}}", {}, json, "error-object"},
        // An error object that names neither is one failed lookup, not a pause.
        {Q, 200, "{\"status\":\"error\",\"data\":{\"error_code\":3}}", {}, json, nullptr},
        {Q, 200, "{\"status\":\"success\",\"data\":{\"items\":[{\"value\":\"captcha limit\"}]}}", {}, json, nullptr},
        {Q, 403, "Error: 403", {}, "HTTP/1.1 403 Forbidden\r\nX-DataDome: protected\r\n", "403"},
        {P, 200, "<html>captcha</html>", {S("http://www.startpage.com/sp/captcha?q=red")}, html, "sp-captcha"},
        {P, 200, "[\"red\",[]]", {S("http://www.startpage.com/sp/search?q=red")}, json, nullptr},
        {U, 200, "<html></html>", {S("https://wappass.baidu.com/static/captcha/tuxing.html?ak=1")}, html, "wappass"},
        {U, 200, "{\"errno\":-1,\"errmsg\":\"Forbid spider access\"}", {}, json, "forbid-spider"},
        {U, 200, "{\"q\":\"red\",\"g\":[]}", {S("https://www.baidu.com/sugrec?wd=red")}, json, nullptr},
        {X, 200, "<html>captcha</html>", {}, "HTTP/1.1 200 OK\r\nX-Yandex-Captcha: captcha\r\n", "yandex-captcha"},
        {X, 302, "Error: 302", {}, "HTTP/1.1 302 Found\r\nx-yandex-captcha: Captcha\r\n", "yandex-captcha"},
        {X, 200, "[\"red\",[]]", {}, "HTTP/1.1 200 OK\r\nX-Yandex-Captcha: none\r\n", nullptr},
        // Each source's own signals are its alone.
        {EHarvestService::kBrave, 200, "<html>captcha</html>", {}, "HTTP/1.1 200 OK\r\nX-Yandex-Captcha: captcha\r\n",
         nullptr},
        {EHarvestService::kNaver, 200, "{\"errmsg\":\"Forbid spider access\"}", {}, json, nullptr},
        {EHarvestService::kGoogle, 200, "<html></html>", {S("http://g.test/sp/captcha")}, html, nullptr},
    };
    for (const SCase& c : cases) {
        const SLookupReply reply{c.status, c.redirects, S(c.headers)};
        // Returns the matching entry or null for no refusal. Success is derived from the status
        // here, so a row with 302 or 418 is judged as a failed lookup.
        const SRefusalSignal* signal = RefusalSignal(c.service, S(c.content), c.status == 200, reply);
        // Null on either side is turned into "none" first, as neither a null signal may be read
        // nor a std::string built from a null pointer. Having a std::string on one side makes this
        // a comparison of text instead of addresses.
        EXPECT_EQ(signal ? signal->style : "none", std::string(c.style ? c.style : "none"))
            << ServiceName(c.service).toStdString() << ": " << c.content;
        // Both functions must agree: a lookup is refused exactly when a signal is found for it.
        EXPECT_EQ(IsRefusal(c.service, S(c.content), c.status == 200, reply), c.style != nullptr);
    }
    // Every source's table starts with the ways all of them share, and its style names are its own.
    for (const SSuggestSource& source : SuggestSources()) {
        // Stops the test before refusals[0] is read from a table that is too short.
        ASSERT_GE(source.refusals.size(), 3);
        EXPECT_STREQ(source.refusals[0].style, "429");
        QStringList styles;
        for (const SRefusalSignal& signal : source.refusals) {
            // Looked up before it is added, so a hit means an earlier signal of the same source
            // has that name. The list starts anew for each source, so different sources may share
            // style names.
            EXPECT_FALSE(styles.contains(S(signal.style))) << source.name << " " << signal.style;
            styles.append(S(signal.style));
        }
    }
}

// Covers the two sources of a pause: the time the service asks for in Retry-After, and the growing
// default. In these rows both are held to one hour, 3600000 ms.
TEST(Refusals, RetryAfterInSecondsOrAsADateAndTheDefaultPauses)
{
    // A fixed clock in milliseconds since 1970, passed in so that the results for dates don't
    // depend on when the test runs.
    const qint64 now = 1445412480000;   // Wed, 21 Oct 2015 07:28:00 GMT
    struct SCase {
        const char* headers;
        // No value means that the header is absent or unusable, which is not the same as 0, a
        // valid wish for no wait.
        std::optional<qint64> ms;
    };
    // Seconds become milliseconds: 120 gives 120000, while 7200 is cut to 3600000. A number too
    // large for 64 bits is also cut to the hour instead of being dropped. A date counts from the
    // clock above: 07:30:35 less 07:28:00 is 155 seconds, or 155000, and a date already past gives
    // 0. All three date forms of HTTP are read, including the one with a two-digit year. The
    // header's name must match in full, so X-Retry-After is ignored.
    const SCase cases[] = {
        {"HTTP/1.0 429 X\r\nRetry-After: 120\r\n", 120000},
        {"HTTP/1.0 429 X\r\nretry-after:0\r\n", 0},
        {"HTTP/1.0 429 X\r\nRetry-After: 7200\r\n", 3600000},
        {"HTTP/1.0 429 X\r\nRetry-After: 99999999999999999999\r\n", 3600000},
        {"HTTP/1.0 429 X\r\nRetry-After: Wed, 21 Oct 2015 07:30:35 GMT\r\n", 155000},
        {"HTTP/1.0 429 X\r\nRetry-After: Wednesday, 21-Oct-15 07:29:00 GMT\r\n", 60000},
        {"HTTP/1.0 429 X\r\nRetry-After: Wed Oct 21 07:28:30 2015\r\n", 30000},
        {"HTTP/1.0 429 X\r\nRetry-After: Wed, 21 Oct 2015 06:00:00 GMT\r\n", 0},
        {"HTTP/1.0 429 X\r\nRetry-After: Thu, 22 Oct 2015 07:28:00 GMT\r\n", 3600000},
        {"HTTP/1.0 429 X\r\nRetry-After: -5\r\n", std::nullopt},
        {"HTTP/1.0 429 X\r\nRetry-After: soon\r\n", std::nullopt},
        {"HTTP/1.0 429 X\r\nX-Retry-After: 5\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(RetryAfterMs(S(c.headers), now), c.ms) << c.headers;

    // Three minutes, doubled with each refusal in a row and held at one hour: the sixth would be
    // 5760000 and becomes 3600000.
    const qint64 expected[] = {180000, 360000, 720000, 1440000, 2880000, 3600000, 3600000};
    // The count starts at 1 for the first refusal, hence the shift by one into the array.
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(DefaultPauseMs(n), expected[n - 1]) << n;
    // Doubling a thousand times would overflow a 64-bit number long before the end, so the limit
    // has to apply without computing the full product.
    EXPECT_EQ(DefaultPauseMs(1000), 3600000);
}

// Checks the header text sent with a request, first with the default settings and then with the
// user's own. The first part needs both settings to be unset, so a test that leaves a value behind
// would break it.
TEST(AnswerFormats, RequestHeadersNameTheAgentEachServiceExpects)
{
    const QString de = S("de:German"), country = S("DE");
    const QString google = SuggestRequestHeaders(EHarvestService::kGoogle, de, country);
    // Compared whole, so the order of the headers counts, and so does the missing line break after
    // the last one. The language is offered as de-DE, then de, with English as the weakest choice.
    EXPECT_EQ(google, S("Accept: */*\r\nUser-Agent: ") + S(Settings::kUserAgent.defaultValue)
                          + S("\r\nAccept-Language: de-DE,de;q=0.9,en;q=0.5"));
    // Wikipedia gets an agent that names the program, its version and a contact address in
    // brackets, instead of the browser-like setting used for Google. The line breaks on both sides
    // of the pattern show that it is a complete header line.
    EXPECT_TRUE(SuggestRequestHeaders(EHarvestService::kWikipedia, de, country)
                    .contains(S("\r\nUser-Agent: Quenbrook/") + S(QB_TEST_VERSION) + S(" (https://quenbrook.example/)\r\n")));
    // Both settings are the user's; a line break in one cannot add a header.
    WriteSetting(Settings::kUserAgent, S("MyAgent/1.0\r\nX-Evil: 1"));
    WriteSetting(Settings::kContact, S("mailto:me@example.org"));
    // The line break is removed and the rest joined on: "MyAgent/1.0" and "X-Evil: 1" end up in
    // one value, so the second part never starts a line of its own.
    EXPECT_TRUE(SuggestRequestHeaders(EHarvestService::kBing, de, country).contains(S("User-Agent: MyAgent/1.0X-Evil: 1\r\n")));
    // The contact setting replaces the default address in Wikipedia's agent; the agent written
    // above is not what is looked for there.
    EXPECT_TRUE(SuggestRequestHeaders(EHarvestService::kWikipedia, de, country).contains(S("(mailto:me@example.org)")));
    // Null strings bring the defaults back, which the last check proves by asking for the same
    // headers as at the start. It also leaves the settings clean for the tests that follow.
    WriteSetting(Settings::kUserAgent, QString());
    WriteSetting(Settings::kContact, QString());
    EXPECT_EQ(SuggestRequestHeaders(EHarvestService::kGoogle, de, country), google);
}

// A contact is wanted only while both hold: Wikipedia's own host is the one asked, and the contact
// setting still isn't the user's own.
TEST(AnswerFormats, WikipediaWantsAContactOfTheUsersOwnAtItsOwnHostOnly)
{
    struct SCase {
        const char* host;
        const char* contact;
        bool wanted;
    };
    // The defaults are recognised even when typed in by hand: capitals in the host and spaces
    // around the contact change nothing. An address of the user's own ends the wish, and so does
    // another host, as in the last row, where no contact is set either.
    const SCase cases[] = {
        {"", "", true},
        {"wikipedia.org", "https://quenbrook.example/", true},
        {"WIKIPEDIA.ORG", " https://quenbrook.example/ ", true},
        {"wikipedia.org", "mailto:me@example.org", false},
        {"127.0.0.1:8765", "", false},
    };
    for (const SCase& c : cases) {
        // Both settings are written for each row, so no row inherits a value from the one before.
        WriteSetting(Settings::kWikipediaSuggestHost, S(c.host));
        WriteSetting(Settings::kContact, S(c.contact));
        EXPECT_EQ(WikipediaWantsContact(), c.wanted) << c.host << " " << c.contact;
    }
    // Without this the last row's host and contact would stay in force for later tests. The loop
    // uses only EXPECT, so a failing row still reaches these two lines.
    WriteSetting(Settings::kWikipediaSuggestHost, QString());
    WriteSetting(Settings::kContact, QString());
}
