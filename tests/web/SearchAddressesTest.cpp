/*
 * Pins the exact search addresses built for Google, Yahoo and Bing, mostly as tables of region
 * code and expected text. The keyword, result count and region go in, and whole strings are
 * compared, so the order of the query parameters counts too. Region codes are taken without regard
 * to case, and each engine has its own answer to a region it has no special parameters for. Two
 * tests cover the four Google query kinds and keywords that look like QString placeholders.
 */
#include "web/SearchAddresses.h"

#include <gtest/gtest.h>

namespace {
struct SGoogleCase {
    const char* code;
    const char* expected;
};

TEST(SearchAddresses, GoogleBrowserAddressPerRegion)
{
    // An empty code acts as "us", and text after a colon is ignored, so "de:German" equals "de".
    // "be-fr" splits into country and language, giving gl=be and hl=fr. "uk" and "jp" get no hl
    // parameter at all.
    const SGoogleCase cases[] = {
        {"", "http://www.google.com/search?q=red%20shoes&num=50&gl=us&hl=en"},
        {"us", "http://www.google.com/search?q=red%20shoes&num=50&gl=us&hl=en"},
        {"de", "http://www.google.de/search?q=red%20shoes&num=50&gl=de&hl=de"},
        {"DE", "http://www.google.de/search?q=red%20shoes&num=50&gl=de&hl=de"},
        {"de:German", "http://www.google.de/search?q=red%20shoes&num=50&gl=de&hl=de"},
        {"uk", "http://www.google.co.uk/search?q=red%20shoes&num=50&gl=uk"},
        {"be-fr", "http://www.google.be/search?q=red%20shoes&num=50&gl=be&hl=fr"},
        {"BE-NL", "http://www.google.be/search?q=red%20shoes&num=50&gl=be&hl=nl"},
        {"za", "http://www.google.co.za/search?q=red%20shoes&num=50&gl=za&hl=af"},
        {"cn", "http://www.google.cn/search?q=red%20shoes&num=50&gl=cn&hl=zh-CN"},
        {"jp", "http://www.google.jp/search?q=red%20shoes&num=50&gl=jp"},
        {"JP", "http://www.google.jp/search?q=red%20shoes&num=50&gl=jp"},
    };
    for (const SGoogleCase& c : cases)
        EXPECT_EQ(BuildGoogleBrowserAddress(QStringLiteral("red shoes"), 50, QString::fromUtf8(c.code)),
                  QString::fromUtf8(c.expected))
            << c.code;
}

TEST(SearchAddresses, GoogleQueryKinds)
{
    // The kind selects the query form and the name reported back. Only the keyword is encoded: the
    // quotes of kind 1 and the colon after "allintitle" stay as they are.
    const struct {
        int kind;
        const char* name;
        const char* query;
    } kinds[] = {
        {0, "GOOGLE:INTITLE", "q=allintitle:a%20b"},
        {1, "GOOGLE:PHRASE", "q=\"a%20b\""},
        {2, "GOOGLE:INANCHOR", "q=allinanchor:a%20b"},
        {3, "GOOGLE:SEARCH", "q=a%20b"},
    };
    for (const auto& k : kinds) {
        QString address;
        QString name;
        ASSERT_TRUE(BuildGoogleSearchAddress(k.kind, QStringLiteral("a b"), QStringLiteral("fr"), 10, address, name));
        EXPECT_EQ(name, QString::fromUtf8(k.name));
        EXPECT_EQ(address,
                  QStringLiteral("http://www.google.fr/search?") + QString::fromUtf8(k.query)
                      + QStringLiteral("&num=10&gl=fr&hl=fr"));
    }

    // The nearest values outside 0 to 3. A refused kind must leave both output strings alone, so a
    // caller may keep earlier values in them.
    for (int kind : {-1, 4}) {
        QString address = QStringLiteral("untouched");
        QString name = QStringLiteral("untouched");
        EXPECT_FALSE(BuildGoogleSearchAddress(kind, QStringLiteral("a"), QString(), 50, address, name));
        EXPECT_EQ(address, QStringLiteral("untouched"));
        EXPECT_EQ(name, QStringLiteral("untouched"));
    }
}

TEST(SearchAddresses, GoogleWithoutRegionKeepsTheDefaultHostAndAnEmptyCountry)
{
    QString address;
    QString name;
    ASSERT_TRUE(BuildGoogleSearchAddress(3, QStringLiteral("red"), QString(), 50, address, name));
    // Unlike BuildGoogleBrowserAddress, which turns an empty region into gl=us&hl=en, this builder
    // leaves gl empty and adds no hl.
    EXPECT_EQ(address, QStringLiteral("http://www.google.com/search?q=red&num=50&gl="));
}

TEST(SearchAddresses, KeywordIsEncodedAndPlaceholdersInItStayLiteral)
{
    // "%" passes the address encoding unchanged, so a keyword holding "%2" must not take the count's place.
    EXPECT_EQ(BuildYahooSearchAddress(QStringLiteral("%2 \u00fc"), 7, QString()),
              QStringLiteral("http://search.yahoo.com/search?p=%2%20%C3%BC&n=7"));
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("%2"), 7, QString()),
              QStringLiteral("http://www.bing.com/search?q=%2&count=7&setlang=en-US&format=rss&showResults=1"));
    // With chained arg calls the count would replace the "%1" that came in with the keyword,
    // giving "q=5%2" instead of "q=%1%2".
    EXPECT_EQ(BuildGoogleBrowserAddress(QStringLiteral("%1%2"), 5, QString()),
              QStringLiteral("http://www.google.com/search?q=%1%2&num=5&gl=us&hl=en"));
}

TEST(SearchAddresses, YahooPerRegion)
{
    // The tail is what the region adds after the count. "uk" becomes "gb", "us" gets a country but
    // no language filter, and "nl" and "be-fr" add nothing, just like an empty code.
    const struct {
        const char* code;
        const char* tail;
    } cases[] = {
        {"", ""},
        {"uk", "&vc=gb"},
        {"UK", "&vc=gb"},
        {"de:German", "&vc=de&vl=lang_de&fl=1"},
        {"pl", "&vc=pl&vl=lang_pl&fl=1"},
        {"us", "&vc=us"},
        {"nl", ""},
        {"be-fr", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildYahooSearchAddress(QStringLiteral("red"), 100, QString::fromUtf8(c.code)),
                  QStringLiteral("http://search.yahoo.com/search?p=red&n=100") + QString::fromUtf8(c.tail))
            << c.code;
}

TEST(SearchAddresses, BingPerRegionAndCountLimit)
{
    // Holds count=50, which both 50 and 100 must give, since Bing counts are capped at 50. The
    // market comes after it and before showResults.
    const QString start = QStringLiteral("http://www.bing.com/search?q=red%20shoes&count=50&setlang=en-US&format=rss");
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red shoes"), 100, QStringLiteral("se")),
              start + QStringLiteral("&setmkt=sv-SE&showResults=1"));
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red shoes"), 50, QStringLiteral("de:German")),
              start + QStringLiteral("&setmkt=de-DE&showResults=1"));
    // The market is written language first with the country in capitals, so "BE-FR" turns round
    // into "fr-BE".
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red shoes"), 50, QStringLiteral("BE-FR")),
              start + QStringLiteral("&setmkt=fr-BE&showResults=1"));
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red shoes"), 50, QString()),
              start + QStringLiteral("&showResults=1"));
    // A region without a market, here "jp", drops setmkt altogether, as the empty region does.
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red shoes"), 50, QStringLiteral("jp")),
              start + QStringLiteral("&showResults=1"));
    // A count below the cap goes through as given.
    EXPECT_EQ(BuildBingSearchAddress(QStringLiteral("red"), 20, QString()),
              QStringLiteral("http://www.bing.com/search?q=red&count=20&setlang=en-US&format=rss&showResults=1"));
}
}
