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
