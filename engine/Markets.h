#pragma once
#include <QStringList>

// The entries of the language and country boxes, for the window and
// quenbrook-cli alike; the first of each is the default. A language is
// "code:Name"; the country "-" sends none.
const QStringList& MarketLanguages();
const QStringList& MarketCountries();
// "unknown language "klingon"; one of: en:English, de:German, ..." for what ("language" or
// "country") and a value that is none of its entries.
QString UnknownMarketProblem(const QString& what, const QString& value);

// What each service calls a market, from the language and country boxes. Each
// service publishes its own list of markets; a pair it does not list is sent
// as the nearest one it does, never as an invented code.

// The Bing market ("en-GB", "de-DE") of Bing's published market codes: the
// language and country when Bing lists that pair, else the country's own
// market ("de-US" gives "en-US"); the country "UK" is Bing's "GB". Empty for
// the country "-" and for a country Bing has no market for.
QString BingMarket(const QString& language, const QString& country);
// DuckDuckGo's region ("kl") of the country: "us-en", "uk-en", "de-de", ...;
// "wt-wt" (no region) for "-" and for any country it has no region for.
QString DuckDuckGoRegion(const QString& language, const QString& country);

// An Amazon marketplace: its id and the completion host that serves it.
struct SAmazonMarketplace {
    const char* country;   // as the country box names it
    const char* id;
    const char* host;
};
// The marketplace of a country; the US one for any other country and "-".
const SAmazonMarketplace& AmazonMarketplaceOf(const QString& country);

// The eBay site id ("sId") of the country; 0 (the US site) for any other country.
int EbaySiteId(const QString& country);

// "en_US", "de_DE": the language and the country's region as Qwant's locale (the
// language's own country for "-"), when Qwant lists that locale; "en_US" otherwise.
QString QwantLocale(const QString& language, const QString& country);
// Whether Qwant lists the locale ("en_GB").
bool IsQwantLocale(const QString& locale);

// Yahoo's regional host of the country ("uk.search.yahoo.com"); null for the US, "-" and
// every country without one, which are asked at the US host.
const char* YahooRegionalHost(const QString& country);
// Yandex's region id ("lr") of the country; 0 for "-" and a country it has none for.
int YandexRegionId(const QString& country);
// Brave's country ("us", "gb"): the ISO region in lower case; empty for "-".
QString BraveCountry(const QString& country);

// The Accept-Language header value of a run: "de-DE,de;q=0.9,en;q=0.5" for German
// in Germany, "en-US,en;q=0.9" for English in the US, "fr,en;q=0.5" for French and "-".
QString AcceptLanguage(const QString& language, const QString& country);
