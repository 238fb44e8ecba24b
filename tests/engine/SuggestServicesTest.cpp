#include "engine/SuggestServices.h"

#include "data/SettingsEntries.h"
#include "engine/HarvestOptions.h"

#include <gtest/gtest.h>

#include <random>

namespace {
const QString kHost = QStringLiteral("suggest.test");
}

TEST(SuggestAddresses, GoogleAndBing)
{
    struct SCase {
        const char* query;
        const char* language;
        const char* country;
        const char* google;
        const char* bing;
    };
    const SCase cases[] = {
        {"red shoes+a", "de:German", "UK", "/complete/search?output=toolbar&q=red shoes+a&hl=de&gl=uk",
         "/qsml.aspx?query=red shoes+a&market=de-UK"},
        {"red shoes", "en:English", "US", "/complete/search?output=toolbar&q=red shoes&hl=en&gl=us",
         "/qsml.aspx?query=red shoes&market=en-US"},
        {"red shoes", "en:English", "-", "/complete/search?output=toolbar&q=red shoes&hl=en",
         "/qsml.aspx?query=red shoes"},
        {"x", "en:English", "IN", "/complete/search?output=toolbar&q=x&hl=en&gl=in", "/qsml.aspx?query=x&market=en-IN"},
        {"x", "fr", "FR", "/complete/search?output=toolbar&q=x&hl=fr&gl=fr", "/qsml.aspx?query=x&market=fr-FR"},
        {"x", "French", "FR", "/complete/search?output=toolbar&q=x&gl=fr", "/qsml.aspx?query=x&market=en-FR"},
        {"x", "EN:English", "us", "/complete/search?output=toolbar&q=x&hl=EN&gl=us", "/qsml.aspx?query=x&market=en-us"},
    };
    for (const SCase& c : cases) {
        const QString q = QString::fromUtf8(c.query), l = QString::fromUtf8(c.language),
                      k = QString::fromUtf8(c.country);
        EXPECT_EQ(BuildGoogleAddress(kHost, q, l, k),
                  QStringLiteral("http://suggest.test") + QString::fromUtf8(c.google));
        EXPECT_EQ(BuildBingAddress(kHost, q, l, k), QStringLiteral("http://suggest.test") + QString::fromUtf8(c.bing));
    }
    EXPECT_EQ(BuildGoogleAddress(QStringLiteral("127.0.0.1:8080"), QStringLiteral("a"), QStringLiteral("en"),
                                 QStringLiteral("-")),
              QStringLiteral("http://127.0.0.1:8080/complete/search?output=toolbar&q=a&hl=en"));
}

TEST(SuggestAddresses, FurtherSourcesWithTheirRegionsMarketplacesAndWikis)
{
    struct SCase {
        const char* language;
        const char* country;
        const char* duckDuckGo;
        const char* youTube;
        const char* amazon;
        const char* wikipedia;   // with the default host
    };
    const SCase cases[] = {
        {"en:English", "US", "https://h/ac/?q=red shoes&kl=us-en&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&hl=en&gl=us",
         "https://h/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red shoes", "https://en.wikipedia.org"},
        {"de:German", "DE", "https://h/ac/?q=red shoes&kl=de-de&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&hl=de&gl=de",
         "https://h/api/2017/suggestions?mid=A1PA6795UKMFR9&alias=aps&prefix=red shoes", "https://de.wikipedia.org"},
        {"fr:French", "-", "https://h/ac/?q=red shoes&kl=wt-wt&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&hl=fr",
         "https://h/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red shoes", "https://fr.wikipedia.org"},
        {"nl:Dutch", "UK", "https://h/ac/?q=red shoes&kl=uk-nl&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&hl=nl&gl=uk",
         "https://h/api/2017/suggestions?mid=A1F83G8C2ARO7P&alias=aps&prefix=red shoes", "https://nl.wikipedia.org"},
        // A language without a code asks in English; a country without a marketplace shops in the US.
        {"French", "SE", "https://h/ac/?q=red shoes&kl=se-en&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&gl=se",
         "https://h/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red shoes", "https://en.wikipedia.org"},
        {"IT:Italian", "it", "https://h/ac/?q=red shoes&kl=it-it&type=list",
         "https://h/complete/search?client=firefox&ds=yt&q=red shoes&hl=IT&gl=it",
         "https://h/api/2017/suggestions?mid=APJ6JRA9NG5V4&alias=aps&prefix=red shoes", "https://it.wikipedia.org"},
    };
    const QString h = QStringLiteral("h"), q = QStringLiteral("red shoes");
    for (const SCase& c : cases) {
        const QString l = QString::fromUtf8(c.language), k = QString::fromUtf8(c.country);
        EXPECT_EQ(BuildDuckDuckGoAddress(h, q, l, k), QString::fromUtf8(c.duckDuckGo)) << c.language << c.country;
        EXPECT_EQ(BuildYouTubeAddress(h, q, l, k), QString::fromUtf8(c.youTube)) << c.language << c.country;
        EXPECT_EQ(BuildAmazonAddress(h, q, l, k), QString::fromUtf8(c.amazon)) << c.language << c.country;
        EXPECT_EQ(BuildWikipediaAddress(QStringLiteral("wikipedia.org"), q, l, k),
                  QString::fromUtf8(c.wikipedia)
                      + QStringLiteral("/w/api.php?action=opensearch&format=json&formatversion=2&search=red "
                                       "shoes&namespace=0&limit=10"))
            << c.language << c.country;
    }
    const char* marketplaces[][2]
        = {{"US", "ATVPDKIKX0DER"},  {"UK", "A1F83G8C2ARO7P"}, {"DE", "A1PA6795UKMFR9"}, {"FR", "A13V1IB3VIYZZH"},
           {"IT", "APJ6JRA9NG5V4"},  {"ES", "A1RKKUPIHCS9HS"}, {"JP", "A1VC38T7YXB528"}, {"CA", "A2EUQ1WTGCTBG2"},
           {"IN", "A21TJRUUN4KGV"},  {"AU", "A39IBJ37TRP1C6"}, {"BR", "A2Q3Y263D00KWC"}, {"MX", "A1AM78C64UM0Y8"},
           {"NL", "A1805IZSGTT6HS"}, {"-", "ATVPDKIKX0DER"},   {"", "ATVPDKIKX0DER"}};
    for (const auto& m : marketplaces)
        EXPECT_EQ(AmazonMarketplace(QString::fromLatin1(m[0])), QString::fromLatin1(m[1])) << m[0];
}

TEST(SuggestAddresses, AConfiguredHostMayNameItsScheme)
{
    const QString q = QStringLiteral("x"), en = QStringLiteral("en:English"), us = QStringLiteral("US");
    struct SCase {
        const char* host;
        QString (*build)(const QString&, const QString&, const QString&, const QString&);
        const char* start;
    };
    const SCase cases[] = {
        // Without a scheme: http for Google and Bing as ever, https for the further sources.
        {"127.0.0.1:8765", &BuildGoogleAddress, "http://127.0.0.1:8765/complete/"},
        {"127.0.0.1:8765", &BuildBingAddress, "http://127.0.0.1:8765/qsml.aspx"},
        {"127.0.0.1:8765", &BuildDuckDuckGoAddress, "https://127.0.0.1:8765/ac/"},
        {"127.0.0.1:8765", &BuildWikipediaAddress, "https://127.0.0.1:8765/w/api.php"},
        {"https://g.test", &BuildGoogleAddress, "https://g.test/complete/"},
        {"HTTPS://b.test:8443", &BuildBingAddress, "HTTPS://b.test:8443/qsml.aspx"},
        {"http://127.0.0.1:8765", &BuildDuckDuckGoAddress, "http://127.0.0.1:8765/ac/"},
        {"http://127.0.0.1:8765", &BuildYouTubeAddress, "http://127.0.0.1:8765/complete/search?client=firefox&ds=yt"},
        {"http://127.0.0.1:8765", &BuildAmazonAddress, "http://127.0.0.1:8765/api/2017/"},
        {"http://127.0.0.1:8765", &BuildWikipediaAddress, "http://127.0.0.1:8765/w/api.php"},
        {"Wikipedia.org", &BuildWikipediaAddress, "https://en.wikipedia.org/w/api.php"},
        // Only the scheme and "://" name a scheme: the rest is a host like any other.
        {"httpx.test", &BuildDuckDuckGoAddress, "https://httpx.test/ac/"},
    };
    for (const SCase& c : cases) {
        const QString address = c.build(QString::fromLatin1(c.host), q, en, us);
        EXPECT_TRUE(address.startsWith(QString::fromLatin1(c.start))) << c.host << " gave " << address.toStdString();
    }
}

TEST(SuggestAddresses, ShortLanguageCode)
{
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("en:English")), QString());
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("En:English")), QString());
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("de:German")), QStringLiteral("de"));
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("nl")), QStringLiteral("nl"));
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(ShortLanguageCode(QStringLiteral("German")), QString());
    EXPECT_EQ(ShortLanguageCode(QStringLiteral(":x")), QString());
}

TEST(ExtractBetween, GoogleItemsInOrderWithEntitiesAndDuplicates)
{
    const QString answer = QStringLiteral(
        "<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red shoes\"/></CompleteSuggestion>"
        "<CompleteSuggestion><suggestion data=\"red shoes &amp; boots\"/></CompleteSuggestion>"
        "<CompleteSuggestion><suggestion data=\"red shoes\"/></CompleteSuggestion></toplevel>");
    QStringList items{QStringLiteral("before")};
    EXPECT_EQ(ExtractBetween(answer, QLatin1String(kGoogleItemStart), QLatin1String(kGoogleItemEnd), items), 3);
    EXPECT_EQ(items, (QStringList{"before", "red shoes", "red shoes & boots", "red shoes"}));
}

TEST(ExtractBetween, BingDropsLiveSearchTextAndKeepsEmptyItems)
{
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
    const QString lookalike = QStringLiteral("See how Live \u017Fearch has evolved");
    QStringList items;
    EXPECT_EQ(ExtractBetween(QStringLiteral("<Text>") + lookalike + QStringLiteral("</Text>"), QStringLiteral("<Text>"),
                             QStringLiteral("</Text>"), items),
              1);
    EXPECT_EQ(items, QStringList{lookalike});
}

TEST(ExtractBetween, HostileAnswers)
{
    QStringList items;
    EXPECT_EQ(ExtractBetween(QString(), QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 0);
    EXPECT_EQ(ExtractBetween(QStringLiteral("<Text>x</Text>"), QString(), QStringLiteral("</Text>"), items), 0);
    // 10 MB of start markers with no end marker, and 10 MB of binary garbage: nothing found, no hang.
    QString markers;
    for (int i = 0; i < 10 * 1024 * 1024 / 6; ++i)
        markers += QStringLiteral("<Text>");
    EXPECT_EQ(ExtractBetween(markers, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 0);
    std::mt19937 rng(3);
    QString garbage(10 * 1024 * 1024, Qt::Uninitialized);
    for (QChar& c : garbage)
        c = QChar(char16_t(rng() & 0xFFFF));
    ExtractBetween(garbage, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items);
    EXPECT_FALSE(IsGoogleBlockPage(garbage));
    // Many complete items stay linear too.
    QString many;
    for (int i = 0; i < 200000; ++i)
        many += QStringLiteral("<Text>k</Text>");
    items.clear();
    EXPECT_EQ(ExtractBetween(many, QStringLiteral("<Text>"), QStringLiteral("</Text>"), items), 200000);
}

TEST(IsGoogleBlockPage, TitleIgnoringCase)
{
    EXPECT_TRUE(IsGoogleBlockPage(QStringLiteral("<html><head><TITLE>sorry...</TITLE></head>")));
    EXPECT_TRUE(IsGoogleBlockPage(QStringLiteral("<title>Sorry...</title>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<title>Sorry</title>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<toplevel/>")));
    EXPECT_FALSE(IsGoogleBlockPage(QStringLiteral("<title>\u017Forry...</title>"))) << "the long s is not an s";
}

TEST(HarvestSources, NamesListsAndTheSetting)
{
    SHarvestOptions options;
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Google,Bing"));
    EXPECT_FALSE(options.AsksMoreSources());

    QString problem;
    ASSERT_TRUE(options.ParseSources(QStringLiteral("google,BING, duckduckgo,youtube,amazon,wikipedia"), problem));
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia"));
    ASSERT_TRUE(options.ParseSources(QStringLiteral("wikipedia"), problem));
    EXPECT_EQ(options.SourcesText(), QStringLiteral("Wikipedia"));
    EXPECT_TRUE(options.AsksMoreSources());
    EXPECT_FALSE(options.Asks(EHarvestService::kGoogle));

    for (const char* bad : {"google,yahoo", "", " , "}) {
        SHarvestOptions kept = options;
        problem.clear();
        EXPECT_FALSE(kept.ParseSources(QString::fromLatin1(bad), problem)) << bad;
        EXPECT_FALSE(problem.isEmpty()) << bad;
        EXPECT_EQ(kept, options) << bad;
    }

    options.WriteToSettings();
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Wikipedia"));
    WriteSetting(Settings::kSources, QStringLiteral("Yahoo, amazon"));
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Amazon"));
    WriteSetting(Settings::kSources, QStringLiteral("Yahoo"));
    EXPECT_EQ(SHarvestOptions::FromSettings().SourcesText(), QStringLiteral("Google,Bing"));
}
