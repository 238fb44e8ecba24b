/*
 * Feeds fixed inputs to the address builders, the answer parser and the source options, and
 * compares exact results. The address tests call builders that share one signature (host, query,
 * language, country), so tables of cases can hold them as function pointers. No request is sent: a
 * builder returns text, and ExtractBetween and IsGoogleBlockPage get answers made up here. The
 * parser tests also give it huge and random input, where finishing at all is part of the check.
 * The last test follows the chosen sources from text to options, into the settings and back, so
 * its steps depend on their order.
 */
#include "engine/SuggestServices.h"

#include "data/SettingsEntries.h"
#include "engine/HarvestOptions.h"

#include <gtest/gtest.h>

#include <random>

namespace {
const QString kHost = QStringLiteral("suggest.test");
}

// Each row is built for both services, because they treat the same two boxes differently. For
// "de:German" with "UK", Google gets the language and the country separately as hl=de and gl=uk,
// while Bing gets the one market en-GB.
TEST(SuggestAddresses, GoogleAndBing)
{
    struct SCase {
        const char* query;
        const char* language;
        const char* country;
        const char* google;
        const char* bing;
    };
    // The query must arrive encoded: "red%20shoes+a" comes out unchanged, with neither the percent
    // sign nor the plus encoded again. A country of "-" drops gl and market altogether instead of
    // sending them empty. The language "French" has no code before a colon, so hl is left out, yet
    // the country FR alone still gives Bing fr-FR.
    const SCase cases[] = {
        // Bing's published markets: the UK is en-GB, an unlisted pair falls back to the country's own market.
        {"red%20shoes+a", "de:German", "UK",
         "/complete/search?output=toolbar&q=red%20shoes+a&hl=de&gl=uk&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=red%20shoes+a&market=en-GB"},
        {"red", "en:English", "US", "/complete/search?output=toolbar&q=red&hl=en&gl=us&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=red&market=en-US"},
        {"red", "en:English", "-", "/complete/search?output=toolbar&q=red&hl=en&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=red"},
        {"x", "de:German", "US", "/complete/search?output=toolbar&q=x&hl=de&gl=us&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=en-US"},
        {"x", "de:German", "DE", "/complete/search?output=toolbar&q=x&hl=de&gl=de&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=de-DE"},
        {"x", "fr", "CA", "/complete/search?output=toolbar&q=x&hl=fr&gl=ca&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=fr-CA"},
        {"x", "nl:Dutch", "IN", "/complete/search?output=toolbar&q=x&hl=nl&gl=in&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=en-IN"},
        {"x", "French", "FR", "/complete/search?output=toolbar&q=x&gl=fr&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=fr-FR"},
        {"x", "EN:English", "us", "/complete/search?output=toolbar&q=x&hl=EN&gl=us&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=en-US"},
        // A country Bing has no market for sends none.
        {"x", "en:English", "SE", "/complete/search?output=toolbar&q=x&hl=en&gl=se&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x&market=sv-SE"},
        {"x", "en:English", "XX", "/complete/search?output=toolbar&q=x&hl=en&gl=xx&ie=utf-8&oe=utf-8",
         "/qsml.aspx?query=x"},
    };
    // The strings become QString once per row, so both builders see the same query, language and
    // country.
    for (const SCase& c : cases) {
        const QString q = QString::fromUtf8(c.query), l = QString::fromUtf8(c.language),
                      k = QString::fromUtf8(c.country);
        // The two boxes are not folded alike. "EN:English" with "us" gives hl=EN, the language as
        // written, but gl is lower case whether the country came as "US" or "us". Bing's market
        // for that same row is en-US.
        EXPECT_EQ(BuildGoogleAddress(kHost, q, l, k), QStringLiteral("http://suggest.test") + QString::fromUtf8(c.google));
        EXPECT_EQ(BuildBingAddress(kHost, q, l, k), QStringLiteral("http://suggest.test") + QString::fromUtf8(c.bing))
            << c.language << " " << c.country;
    }
}

// Covers the https side: a host equal to the service's default gives an https address. The default
// may also be replaced by a regional host, as when search.yahoo.com with UK becomes
// uk.search.yahoo.com, or wikipedia.org with "nl:Dutch" becomes nl.wikipedia.org.
TEST(SuggestAddresses, EverySourceAtItsOwnHostWithItsMarket)
{
    using Build = QString (*)(const QString&, const QString&, const QString&, const QString&);
    // The builder is part of the row, so a new source needs a new row and no new loop. A builder
    // has to keep the shared signature even if it ignores the language or the country, as Baidu's
    // and Naver's rows expect the same plain address without either.
    struct SCase {
        Build build;
        const char* host;   // the setting's default
        const char* language;
        const char* country;
        const char* address;
    };
    // The expected addresses are complete, so the order of the parameters is checked as well as
    // their values. Several rows for one builder differ in just the language or the country, which
    // shows which of the two decides. Qwant needs a listed pair: "fr:French" with CA gives fr_CA,
    // but "de:German" with US gives en_US. With "-" the language alone picks the locale, so German
    // gives de_DE.
    const SCase cases[] = {
        {&BuildGoogleAddress, "suggestqueries.google.com", "en:English", "US",
         "https://suggestqueries.google.com/complete/search?output=toolbar&q=red&hl=en&gl=us&ie=utf-8&oe=utf-8"},
        {&BuildBingOsjsonAddress, "www.bing.com", "en:English", "UK",
         "https://www.bing.com/osjson.aspx?query=red&market=en-GB"},
        {&BuildBingAddress, "api.bing.com", "de:German", "DE", "https://api.bing.com/qsml.aspx?query=red&market=de-DE"},
        // DuckDuckGo's regions are its own: the country decides, whatever the language.
        {&BuildDuckDuckGoAddress, "duckduckgo.com", "en:English", "UK",
         "https://duckduckgo.com/ac/?q=red&kl=uk-en&type=list"},
        {&BuildDuckDuckGoAddress, "duckduckgo.com", "en:English", "DE",
         "https://duckduckgo.com/ac/?q=red&kl=de-de&type=list"},
        {&BuildDuckDuckGoAddress, "duckduckgo.com", "de:German", "US",
         "https://duckduckgo.com/ac/?q=red&kl=us-en&type=list"},
        {&BuildDuckDuckGoAddress, "duckduckgo.com", "fr:French", "-",
         "https://duckduckgo.com/ac/?q=red&kl=wt-wt&type=list"},
        {&BuildDuckDuckGoAddress, "duckduckgo.com", "en:English", "SE",
         "https://duckduckgo.com/ac/?q=red&kl=wt-wt&type=list"},
        {&BuildYouTubeAddress, "suggestqueries.google.com", "de:German", "DE",
         "https://suggestqueries.google.com/complete/search?client=firefox&ds=yt&q=red&hl=de&gl=de&ie=utf-8&oe=utf-8"},
        // Amazon: each marketplace on its own host.
        {&BuildAmazonAddress, "completion.amazon.com", "en:English", "US",
         "https://completion.amazon.com/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red"},
        {&BuildAmazonAddress, "completion.amazon.com", "en:English", "UK",
         "https://completion.amazon.co.uk/api/2017/suggestions?mid=A1F83G8C2ARO7P&alias=aps&prefix=red"},
        {&BuildAmazonAddress, "completion.amazon.com", "de:German", "DE",
         "https://completion.amazon.de/api/2017/suggestions?mid=A1PA6795UKMFR9&alias=aps&prefix=red"},
        {&BuildAmazonAddress, "completion.amazon.com", "en:English", "AU",
         "https://completion.amazon.com.au/api/2017/suggestions?mid=A39IBJ37TRP1C6&alias=aps&prefix=red"},
        {&BuildAmazonAddress, "completion.amazon.com", "fr:French", "-",
         "https://completion.amazon.com/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red"},
        {&BuildWikipediaAddress, "wikipedia.org", "nl:Dutch", "UK",
         "https://nl.wikipedia.org/w/api.php?action=opensearch&format=json&formatversion=2&search=red&namespace=0&"
         "limit=10"},
        {&BuildYouTubeClientAddress, "suggestqueries-clients6.youtube.com", "en:English", "UK",
         "https://suggestqueries-clients6.youtube.com/complete/search?client=youtube&ds=yt&q=red&hl=en&gl=uk&ie=utf-8&"
         "oe=utf-8"},
        // Brave: the country's ISO code; none for "-".
        {&BuildBraveAddress, "search.brave.com", "en:English", "US",
         "https://search.brave.com/api/suggest?q=red&country=us"},
        {&BuildBraveAddress, "search.brave.com", "en:English", "UK",
         "https://search.brave.com/api/suggest?q=red&country=gb"},
        {&BuildBraveAddress, "search.brave.com", "en:English", "-", "https://search.brave.com/api/suggest?q=red"},
        // Yandex: the language and the country's region id.
        {&BuildYandexAddress, "suggest.yandex.com", "de:German", "DE",
         "https://suggest.yandex.com/suggest-ff.cgi?part=red&uil=de&lr=96"},
        {&BuildYandexAddress, "suggest.yandex.com", "en:English", "IN",
         "https://suggest.yandex.com/suggest-ff.cgi?part=red&uil=en&lr=994"},
        {&BuildYandexAddress, "suggest.yandex.com", "fr:French", "-",
         "https://suggest.yandex.com/suggest-ff.cgi?part=red&uil=fr"},
        // Ecosia: no market of ours, in any country.
        {&BuildEcosiaAddress, "ac.ecosia.org", "en:English", "UK", "https://ac.ecosia.org/autocomplete?q=red&type=list"},
        {&BuildEcosiaAddress, "ac.ecosia.org", "en:English", "-", "https://ac.ecosia.org/autocomplete?q=red&type=list"},
        // Qwant: only the locales it lists, else en_US.
        {&BuildQwantAddress, "api.qwant.com", "fr:French", "FR",
         "https://api.qwant.com/v3/suggest?q=red&locale=fr_FR&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "fr:French", "CA",
         "https://api.qwant.com/v3/suggest?q=red&locale=fr_CA&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "de:German", "-",
         "https://api.qwant.com/v3/suggest?q=red&locale=de_DE&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "en:English", "UK",
         "https://api.qwant.com/v3/suggest?q=red&locale=en_GB&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "en:English", "IN",
         "https://api.qwant.com/v3/suggest?q=red&locale=en_US&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "en:English", "DE",
         "https://api.qwant.com/v3/suggest?q=red&locale=en_US&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "de:German", "US",
         "https://api.qwant.com/v3/suggest?q=red&locale=en_US&version=2"},
        {&BuildQwantAddress, "api.qwant.com", "nl:Dutch", "-",
         "https://api.qwant.com/v3/suggest?q=red&locale=nl_NL&version=2"},
        {&BuildStartpageAddress, "www.startpage.com", "de:German", "DE",
         "https://www.startpage.com/suggestions?q=red&segment=startpage.defaultffx&format=opensearch&lui=deutsch"},
        {&BuildStartpageOsuggestionsAddress, "www.startpage.com", "de:German", "DE",
         "https://www.startpage.com/osuggestions?q=red"},
        // Yahoo: the regional host of the country with its appid; the US host for the rest.
        {&BuildYahooAddress, "search.yahoo.com", "en:English", "US",
         "https://search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas_sfp&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "en:English", "UK",
         "https://uk.search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "de:German", "DE",
         "https://de.search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "fr:French", "CA",
         "https://ca.search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "en:English", "AU",
         "https://au.search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "en:English", "IN",
         "https://in.search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "it:Italian", "IT",
         "https://search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas_sfp&command=red"},
        {&BuildYahooAddress, "search.yahoo.com", "en:English", "-",
         "https://search.yahoo.com/sugg/chrome?output=fxjson&appid=crmas_sfp&command=red"},
        {&BuildEbayAddress, "autosug.ebay.com", "en:English", "UK", "https://autosug.ebay.com/autosug?kwd=red&fmt=osr&sId=3"},
        {&BuildEbayAddress, "autosug.ebay.com", "en:English", "-", "https://autosug.ebay.com/autosug?kwd=red&fmt=osr&sId=0"},
        // eBay India has closed: the US site.
        {&BuildEbayAddress, "autosug.ebay.com", "en:English", "IN", "https://autosug.ebay.com/autosug?kwd=red&fmt=osr&sId=0"},
        {&BuildBaiduAddress, "www.baidu.com", "en:English", "US",
         "https://www.baidu.com/sugrec?prod=pc&wd=red&json=1&ie=utf-8"},
        {&BuildNaverAddress, "ac.search.naver.com", "en:English", "US",
         "https://ac.search.naver.com/nx/ac?q=red&q_enc=UTF-8&st=100&r_format=json&r_enc=UTF-8"},
    };
    // Each row is built twice, with the default host written out and with a null host, and both
    // must give the same address. An empty setting therefore means the service's own host,
    // including its regional variants, and not an address without a host.
    for (const SCase& c : cases) {
        const QString l = QString::fromUtf8(c.language), k = QString::fromUtf8(c.country);
        EXPECT_EQ(c.build(QString::fromLatin1(c.host), QStringLiteral("red"), l, k), QString::fromUtf8(c.address));
        // An empty host is the service's own as well.
        EXPECT_EQ(c.build(QString(), QStringLiteral("red"), l, k), QString::fromUtf8(c.address));
    }
    // Pairs of country and marketplace id, asked of AmazonMarketplace directly, since the address
    // rows above use just some of the countries. Both "-" and an empty country fall back to the id
    // of the US.
    const char* marketplaces[][2]
        = {{"US", "ATVPDKIKX0DER"},  {"UK", "A1F83G8C2ARO7P"}, {"DE", "A1PA6795UKMFR9"}, {"FR", "A13V1IB3VIYZZH"},
           {"IT", "APJ6JRA9NG5V4"},  {"ES", "A1RKKUPIHCS9HS"}, {"JP", "A1VC38T7YXB528"}, {"CA", "A2EUQ1WTGCTBG2"},
           {"IN", "A21TJRUUN4KGV"},  {"AU", "A39IBJ37TRP1C6"}, {"BR", "A2Q3Y263D00KWC"}, {"MX", "A1AM78C64UM0Y8"},
           {"NL", "A1805IZSGTT6HS"}, {"-", "ATVPDKIKX0DER"},   {"", "ATVPDKIKX0DER"}};
    for (const auto& m : marketplaces)
        EXPECT_EQ(AmazonMarketplace(QString::fromLatin1(m[0])), QString::fromLatin1(m[1])) << m[0];
}

// Checks the choice of scheme and host when the setting is not simply the default. A host that
// brings its own scheme keeps it, another host without one gets http, and a default host is
// recognised whatever its letter case and gets https.
TEST(SuggestAddresses, AHostTheUserSetsKeepsItsSchemeOrHttp)
{
    // Query, language and country stay the same for all rows, so a difference between two
    // addresses comes from the host or the builder.
    const QString q = QStringLiteral("x"), en = QStringLiteral("en:English"), us = QStringLiteral("US");
    // Only the start of the address is compared. It reaches far enough to show scheme, host and
    // path, and for Yahoo also the appid; the parameters after it are covered by the tests above.
    struct SCase {
        const char* host;
        QString (*build)(const QString&, const QString&, const QString&, const QString&);
        const char* start;
    };
    const SCase cases[] = {
        // Without a scheme: http, so the offline service's stored hosts keep working.
        {"127.0.0.1:8765", &BuildGoogleAddress, "http://127.0.0.1:8765/complete/"},
        {"127.0.0.1:8765", &BuildBingAddress, "http://127.0.0.1:8765/qsml.aspx"},
        {"127.0.0.1:8765", &BuildDuckDuckGoAddress, "http://127.0.0.1:8765/ac/"},
        {"127.0.0.1:8765", &BuildAmazonAddress, "http://127.0.0.1:8765/api/2017/"},
        {"127.0.0.1:8765", &BuildWikipediaAddress, "http://127.0.0.1:8765/w/api.php"},
        {"127.0.0.1:8765", &BuildNaverAddress, "http://127.0.0.1:8765/nx/ac?"},
        // A regional Yahoo host stands only for the service's own: the user's host is kept, with the region's appid.
        {"127.0.0.1:8765", &BuildYahooAddress, "http://127.0.0.1:8765/sugg/chrome?output=fxjson&appid=crmas_sfp&"},
        {"127.0.0.1:8765", &BuildYouTubeClientAddress, "http://127.0.0.1:8765/complete/search?client=youtube&ds=yt&"},
        {"https://g.test", &BuildGoogleAddress, "https://g.test/complete/"},
        {"HTTPS://b.test:8443", &BuildBingAddress, "HTTPS://b.test:8443/qsml.aspx"},
        {"http://127.0.0.1:8765", &BuildYouTubeAddress, "http://127.0.0.1:8765/complete/search?client=firefox&ds=yt"},
        {"Wikipedia.org", &BuildWikipediaAddress, "https://en.wikipedia.org/w/api.php"},
        {"SEARCH.brave.com", &BuildBraveAddress, "https://search.brave.com/api/"},
        // Only the scheme and "://" name a scheme: the rest is a host like any other.
        {"httpx.test", &BuildDuckDuckGoAddress, "http://httpx.test/ac/"},
    };
    // The failure message prints the host and the whole address, because a failed startsWith would
    // otherwise report no more than false.
    for (const SCase& c : cases) {
        const QString address = c.build(QString::fromLatin1(c.host), q, en, us);
        EXPECT_TRUE(address.startsWith(QString::fromLatin1(c.start))) << c.host << " gave " << address.toStdString();
    }
}

// The header lists the exact pair first, then the bare language at 0.9, then English at 0.5 as a
// last resort. English is not listed twice, so "en:English" with US ends after en;q=0.9.
TEST(SuggestAddresses, AcceptLanguageOfTheBoxes)
{
    // "UK" has to become GB here, as the region in a language tag is an ISO code. With "-" there
    // is no region, so French starts with plain "fr". "German" has no code before a colon and
    // counts as English, which with IT gives en-IT.
    const char* cases[][3] = {
        {"de:German", "DE", "de-DE,de;q=0.9,en;q=0.5"}, {"en:English", "US", "en-US,en;q=0.9"},
        {"en:English", "UK", "en-GB,en;q=0.9"},         {"fr:French", "-", "fr,en;q=0.5"},
        {"German", "IT", "en-IT,en;q=0.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptLanguage(QString::fromUtf8(c[0]), QString::fromUtf8(c[1])), QString::fromUtf8(c[2])) << c[0];
}

// The function returns the code before the colon, or nothing where there is no code to return.
// English picked from the list also gives nothing, so callers must be ready for an empty result.
TEST(SuggestAddresses, ShortLanguageCode)
{
    // The entry "en:English" gives an empty string, in either letter case, while the bare code
    // "en" further down is returned as it is. The two spellings are therefore not interchangeable.
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("en:English")), QString());
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("En:English")), QString());
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("de:German")), QStringLiteral("de"));
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("nl")), QStringLiteral("nl"));
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("en")), QStringLiteral("en"));
    // A name without a colon is not cut down to a code: "German" must not become "Ge".
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("German")), QString());
    // A colon with nothing before it gives an empty code, not the text after it.
    EXPECT_EQ(ShortLanguageCode(QStringLiteral(":x")), QString());
}

// Items keep the order of the answer and repeats stay in; whoever uses the list must remove
// duplicates. The entity &amp; is decoded, so "red shoes &amp; boots" comes out with a plain
// ampersand.
TEST(ExtractBetween, GoogleItemsInOrderWithEntitiesAndDuplicates)
{
    const QString answer = QStringLiteral(
        "<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red shoes\"/></CompleteSuggestion>"
        "<CompleteSuggestion><suggestion data=\"red shoes &amp; boots\"/></CompleteSuggestion>"
        "<CompleteSuggestion><suggestion data=\"red shoes\"/></CompleteSuggestion></toplevel>");
    // The list starts with an entry of its own to show that ExtractBetween appends and does not
    // clear. The result counts the new items alone: 3, although the list then holds 4.
    QStringList items{QStringLiteral("before")};
    EXPECT_EQ(ExtractBetween(answer, QLatin1String(kGoogleItemStart), QLatin1String(kGoogleItemEnd), items), 3);
    EXPECT_EQ(items, (QStringList{"before", "red shoes", "red shoes & boots", "red shoes"}));
}

// Five items begin in this answer and three are counted. The "live search" line is dropped
// although it is in mixed case, and "cut off" has no end marker, so it is not taken either.
TEST(ExtractBetween, BingDropsLiveSearchTextAndKeepsEmptyItems)
{
    // The tab inside the first item must come out as a space. The empty item is kept as an empty
    // string and counted, so the caller cannot take each item for usable text.
    const QString answer
        = QStringLiteral("<SearchSuggestion><Section><Item><Text>red\tshoes</Text></Item><Item><Text>SEE HOW live "
                         "search HAS EVOLVED</Text></Item>"
                         "<Item><Text></Text></Item><Item><Text>red boots</Text></Item><Item><Text>cut off");
    QStringList items;
    EXPECT_EQ(ExtractBetween(answer, QLatin1String(kBingItemStart), QLatin1String(kBingItemEnd), items), 3);
    EXPECT_EQ(items, (QStringList{"red shoes", "", "red boots"}));
}

// Letter case is folded for A to Z only: the long s is not an s.
TEST(ExtractBetween, LongSKeepsTheLiveSearchLookalike)
{
    // Unicode case folding turns U+017F into a plain s, so a comparison that ignores case for all
    // of Unicode would take this line for Bing's and drop it. It must come through unchanged.
    const QString lookalike = QStringLiteral("See how Live \u017Fearch has evolved");
    QStringList items;
    EXPECT_EQ(ExtractBetween(QStringLiteral("<Text>") + lookalike + QStringLiteral("</Text>"), QStringLiteral("<Text>"),
                             QStringLiteral("</Text>"), items),
              1);
    EXPECT_EQ(items, QStringList{lookalike});
}

// An answer comes from the network and may be empty, cut off or not text at all. The parser has to
// return in reasonable time for each of these, so its work must grow in step with the length of
// the answer.
TEST(ExtractBetween, HostileAnswers)
{
    QStringList items;
    EXPECT_EQ(ExtractBetween(QString(), QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 0);
    // An empty marker matches at each position without moving the search forward, so it has to be
    // refused before the search begins.
    EXPECT_EQ(ExtractBetween(QStringLiteral("<Text>x</Text>"), QString(), QStringLiteral("</Text>"), items), 0);
    // 10 MB of start markers with no end marker, and 10 MB of binary garbage: nothing found, no hang.
    QString markers;
    // The marker has 6 characters, so this makes 1,747,626 of them, about 10.5 million characters.
    // Looking for the end marker once is enough to know there is none; looking again from each
    // start would scan millions of characters over a million times.
    for (int i = 0; i < 10 * 1024 * 1024 / 6; ++i)
        markers += QStringLiteral("<Text>");
    EXPECT_EQ(ExtractBetween(markers, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 0);
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    // The content starts out undefined, which is fine here because the loop below writes each
    // character before anything reads it.
    QString garbage(10 * 1024 * 1024, Qt::Uninitialized);
    for (QChar& c : garbage)
        c = QChar(char16_t(rng() & 0xFFFF));
    // The count is ignored, as random text promises no particular number. What matters is that the
    // call comes back from input that includes null characters and unpaired surrogates.
    ExtractBetween(garbage, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items);
    EXPECT_FALSE(IsGoogleBlockPage(garbage));
    // Many complete items stay linear too.
    QString many;
    // This is the opposite load: 200,000 complete items of 14 characters, 2.8 million in all.
    // Cutting each item off the front of the answer would copy the rest 200,000 times.
    for (int i = 0; i < 200000; ++i)
        many += QStringLiteral("<Text>k</Text>");
    // Items from the calls above would otherwise stay in the list, since ExtractBetween appends.
    items.clear();
    EXPECT_EQ(ExtractBetween(many, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 200000);
}

// The block page is told by its title, with the letters A to Z compared without regard to case.
// The three dots belong to the match: a title of just "Sorry" is not enough, nor is an ordinary
// answer without a title.
TEST(IsGoogleBlockPage, TitleIgnoringCase)
{
    EXPECT_TRUE(IsGoogleBlockPage(QStringLiteral("<html><head><TITLE>sorry...</TITLE></head>")));
    EXPECT_TRUE(IsGoogleBlockPage(QStringLiteral("<title>Sorry...</title>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<title>Sorry</title>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<toplevel/>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<title>\u017Forry...</title>"))) << "the long s is not an s";
}

// The steps build on one options object, so their order matters. Parsing typed text is strict and
// refuses the whole list for one unknown name, while reading the stored setting skips names it
// does not know.
TEST(HarvestSources, NamesListsAndTheSetting)
{
    SHarvestOptions options;
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Google,Bing"));
    EXPECT_FALSE(options.AsksMoreSources());

    QString problem;
    // Names are matched without regard to case or to the blank before "duckduckgo", and
    // SourcesText writes them back in one fixed spelling.
    ASSERT_TRUE(options.ParseSources(QStringLiteral("google,BING, duckduckgo,youtube,amazon,wikipedia"), problem));
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia"));
    // A new list replaces the earlier choice and is not added to it, so Google is off afterwards.
    // With Wikipedia on, AsksMoreSources turns true, which it was not for Google and Bing alone.
    ASSERT_TRUE(options.ParseSources(QStringLiteral("wikipedia"), problem));
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Wikipedia"));
    EXPECT_TRUE(options.AsksMoreSources());
    EXPECT_FALSE(options.Asks(EHarvestService::kGoogle));

    // The word "all" switches on the 15 sources written out below, so a new source has to be added
    // to this text.
    ASSERT_TRUE(options.ParseSources(QStringLiteral("all"), problem));
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia,Brave,Yandex,Ecosia,"
                                                    "Qwant,Startpage,Yahoo,eBay,Baidu,Naver"));
    // The starting choice is deliberately not the default. If a refused list reset the options to
    // Google and Bing, the comparison in the loop would notice.
    ASSERT_TRUE(options.ParseSources(QStringLiteral("wikipedia"), problem));
    // The first list has a valid name beside the unknown one and must still be refused as a whole.
    // The other two contain no name at all, which is an error and does not mean "no sources".
    for (const char* bad : {"google,altavista", "", " , "}) {
        // Each list is parsed into a fresh copy, so options stays as the reference to compare
        // with. The message is cleared first, or the text from the previous round could pass for a
        // new one.
        SHarvestOptions kept = options;
        problem.clear();
        EXPECT_FALSE(kept.ParseSources(QString::fromLatin1(bad), problem)) << bad;
        EXPECT_FALSE(problem.isEmpty()) << bad;
        EXPECT_EQ(kept, options) << bad;
    }

    options.WriteToSettings();
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Wikipedia"));
    // The unknown name is skipped and Amazon remains. If nothing known remains, as with the next
    // value, the default pair comes back, so a stored setting never leaves the harvest without a
    // source.
    WriteSetting(Settings::kSources, QStringLiteral("AltaVista, amazon"));
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Amazon"));
    WriteSetting(Settings::kSources, QStringLiteral("AltaVista"));
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Google,Bing"));
}
