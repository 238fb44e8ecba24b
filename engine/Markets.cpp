#include "engine/Markets.h"

#include "engine/SuggestServices.h"
#include "text/AsciiCase.h"

const QStringList& MarketLanguages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList languages{QStringLiteral("en:English"), QStringLiteral("de:German"),
                                       QStringLiteral("it:Italian"), QStringLiteral("fr:French"),
                                       QStringLiteral("es:Spanish"), QStringLiteral("nl:Dutch")};
    return languages;
}

const QStringList& MarketCountries()
{
    static const QStringList countries{QStringLiteral("US"), QStringLiteral("UK"), QStringLiteral("DE"),
                                       QStringLiteral("FR"), QStringLiteral("IT"), QStringLiteral("AU"),
                                       QStringLiteral("CA"), QStringLiteral("ES"), QStringLiteral("NL"),
                                       QStringLiteral("IN"), QStringLiteral("-")};
    return countries;
}

namespace {
// The ISO region of a country of the country box: the box says "UK" where ISO says "GB".
QString IsoRegion(const QString& country)
{
    // Anything but "UK" passes through in upper case, "-" too, which is why the callers test for
    // "-" before they come here.
    const QString upper = country.trimmed().toUpper();
    return upper == QLatin1String("UK") ? QStringLiteral("GB") : upper;
}

// Bing's published market codes; the first of a country is the country's own market.
constexpr const char* kBingMarkets[] = {
    "en-US", "es-US", "en-GB", "de-DE", "fr-FR", "it-IT", "en-AU", "en-CA", "fr-CA", "es-ES", "nl-NL",
    "en-IN", "es-AR", "de-AT", "nl-BE", "fr-BE", "pt-BR", "es-CL", "da-DK", "fi-FI", "zh-HK", "en-ID",
    "ja-JP", "ko-KR", "en-MY", "es-MX", "en-NZ", "no-NO", "zh-CN", "pl-PL", "en-PH", "ru-RU", "en-ZA",
    "sv-SE", "fr-CH", "de-CH", "zh-TW", "tr-TR",
};

// A pair of key and value used by two tables: in kDuckDuckGoRegions country holds a country, in
// kLanguageHomes it holds a language code and value the country.
struct SRegion {
    const char* country;
    const char* value;
};
// DuckDuckGo's regions of the countries of the country box.
constexpr SRegion kDuckDuckGoRegions[] = {
    {"US", "us-en"}, {"UK", "uk-en"}, {"DE", "de-de"}, {"FR", "fr-fr"}, {"IT", "it-it"}, {"ES", "es-es"},
    {"NL", "nl-nl"}, {"AU", "au-en"}, {"CA", "ca-en"}, {"IN", "in-en"},
};

// The first is the one for every country that has no marketplace of its own.
constexpr SAmazonMarketplace kMarketplaces[] = {
    {"US", "ATVPDKIKX0DER", "completion.amazon.com"},   {"UK", "A1F83G8C2ARO7P", "completion.amazon.co.uk"},
    {"DE", "A1PA6795UKMFR9", "completion.amazon.de"},   {"FR", "A13V1IB3VIYZZH", "completion.amazon.fr"},
    {"IT", "APJ6JRA9NG5V4", "completion.amazon.it"},    {"ES", "A1RKKUPIHCS9HS", "completion.amazon.es"},
    {"JP", "A1VC38T7YXB528", "completion.amazon.co.jp"}, {"CA", "A2EUQ1WTGCTBG2", "completion.amazon.ca"},
    {"IN", "A21TJRUUN4KGV", "completion.amazon.in"},    {"AU", "A39IBJ37TRP1C6", "completion.amazon.com.au"},
    {"BR", "A2Q3Y263D00KWC", "completion.amazon.com.br"}, {"MX", "A1AM78C64UM0Y8", "completion.amazon.com.mx"},
    {"NL", "A1805IZSGTT6HS", "completion.amazon.nl"},
};

struct SSiteId {
    const char* country;
    int id;
};
constexpr SSiteId kEbaySites[] = {
    // India's site closed; it is in no list eBay keeps, so India is asked at the US site like any other country.
    {"US", 0}, {"UK", 3}, {"DE", 77}, {"FR", 71}, {"IT", 101}, {"ES", 186}, {"AU", 15}, {"CA", 2}, {"NL", 146},
};

// The locales Qwant lists for its regions; a pair outside them gets Qwant's default answers or none.
constexpr const char* kQwantLocales[] = {
    "bg_BG", "ca_ES", "cs_CZ", "da_DK", "de_AT", "de_CH", "de_DE", "el_GR", "en_AU", "en_CA", "en_GB",
    "en_IE", "en_MY", "en_NZ", "en_US", "es_AR", "es_CL", "es_ES", "es_MX", "et_EE", "fi_FI", "fr_BE",
    "fr_CA", "fr_CH", "fr_FR", "hu_HU", "it_CH", "it_IT", "ja_JP", "ko_KR", "nb_NO", "nl_BE", "nl_NL",
    "pl_PL", "pt_BR", "pt_PT", "ro_RO", "ru_RU", "sv_SE", "th_TH", "zh_CN", "zh_HK", "zh_TW",
};

// Yahoo's regional hosts of the countries of the country box; the rest are asked at the US host.
constexpr SRegion kYahooHosts[] = {
    {"UK", "uk.search.yahoo.com"}, {"DE", "de.search.yahoo.com"}, {"FR", "fr.search.yahoo.com"},
    {"ES", "es.search.yahoo.com"}, {"NL", "nl.search.yahoo.com"}, {"IN", "in.search.yahoo.com"},
    {"CA", "ca.search.yahoo.com"}, {"AU", "au.search.yahoo.com"},
};

struct SRegionId {
    const char* country;
    int id;
};
// Yandex's region ids ("lr") of the countries of the country box.
constexpr SRegionId kYandexRegions[] = {
    {"US", 84}, {"UK", 102}, {"DE", 96}, {"FR", 124}, {"IT", 205}, {"AU", 211},
    {"CA", 95}, {"ES", 204}, {"NL", 118}, {"IN", 994},
};

// The country a language is mostly spoken in, for a locale when the country box says "-".
constexpr SRegion kLanguageHomes[] = {
    {"en", "US"}, {"de", "DE"}, {"fr", "FR"}, {"it", "IT"}, {"es", "ES"}, {"nl", "NL"},
};
}   // namespace

QString BingMarket(const QString& language, const QString& country)
{
    if (country == QLatin1String("-"))
        return QString();
    const QString region = IsoRegion(country);
    // Dutch in CH wants "nl-CH", which is not listed, so the result is "fr-CH", the first entry
    // ending in "-CH". German in CH wants "de-CH" and gets it, although "fr-CH" stands earlier in
    // the list.
    const QString wanted = LanguageCodeOrEnglish(language) + QLatin1Char('-') + region;
    QString own;
    for (const char* market : kBingMarkets) {
        const QString m = QLatin1String(market);
        // An exact pair wins even when own is already filled, so the scan must go on after finding
        // a country's first market.
        if (EqualsNoCase(m, wanted))
            return m;
        // Only the first match is kept, which makes the order within kBingMarkets matter: moving
        // "es-US" ahead of "en-US" would change the fallback for the US.
        if (own.isEmpty() && m.endsWith(QLatin1Char('-') + region))
            own = m;
    }
    return own;
}

// The region follows from the country alone; the language has no influence on it.
QString DuckDuckGoRegion(const QString& /*language*/, const QString& country)
{
    for (const SRegion& r : kDuckDuckGoRegions)
        if (EqualsNoCase(country, QString::fromLatin1(r.country)))
            return QLatin1String(r.value);
    return QStringLiteral("wt-wt");
}

const SAmazonMarketplace& AmazonMarketplaceOf(const QString& country)
{
    for (const SAmazonMarketplace& m : kMarketplaces)
        if (EqualsNoCase(country, QString::fromLatin1(m.country)))
            return m;
    // Relies on the US entry standing first in kMarketplaces. The table is static, so the
    // reference outlives the call.
    return kMarketplaces[0];
}

int EbaySiteId(const QString& country)
{
    for (const SSiteId& s : kEbaySites)
        if (EqualsNoCase(country, QString::fromLatin1(s.country)))
            return s.id;
    return 0;
}

QString QwantLocale(const QString& language, const QString& country)
{
    const QString code = LanguageCodeOrEnglish(language);
    QString region;
    if (country != QLatin1String("-")) {
        region = IsoRegion(country);
    } else {
        region = QStringLiteral("US");
        for (const SRegion& home : kLanguageHomes)
            if (code == QLatin1String(home.country))
                region = QLatin1String(home.value);
    }
    const QString locale = code + QLatin1Char('_') + region;
    return IsQwantLocale(locale) ? locale : QStringLiteral("en_US");
}

bool IsQwantLocale(const QString& locale)
{
    for (const char* listed : kQwantLocales)
        if (locale == QLatin1String(listed))
            return true;
    return false;
}

const char* YahooRegionalHost(const QString& country)
{
    for (const SRegion& r : kYahooHosts)
        if (EqualsNoCase(country, QString::fromLatin1(r.country)))
            return r.value;
    return nullptr;
}

int YandexRegionId(const QString& country)
{
    for (const SRegionId& r : kYandexRegions)
        if (EqualsNoCase(country, QString::fromLatin1(r.country)))
            return r.id;
    return 0;
}

QString BraveCountry(const QString& country)
{
    if (country.trimmed().isEmpty() || country == QLatin1String("-"))
        return QString();
    return AsciiLower(IsoRegion(country));
}

QString AcceptLanguage(const QString& language, const QString& country)
{
    const QString code = LanguageCodeOrEnglish(language);
    QString value;
    // A blank country is treated like "-" and leaves the bare language code. Dutch with "UK" gives
    // "nl-GB,nl;q=0.9" here.
    if (country != QLatin1String("-") && !country.trimmed().isEmpty())
        value = code + QLatin1Char('-') + IsoRegion(country) + QLatin1Char(',') + code + QStringLiteral(";q=0.9");
    else
        value = code;
    // English follows as the least wanted choice; for an English run it is in the value already
    // and would appear twice.
    if (code != QLatin1String("en"))
        value += QStringLiteral(",en;q=0.5");
    return value;
}

QString UnknownMarketProblem(const QString& what, const QString& value)
{
    const QStringList& valid = what == QLatin1String("country") ? MarketCountries() : MarketLanguages();
    return QStringLiteral("unknown %1 \"%2\"; one of: %3").arg(what, value, valid.join(QStringLiteral(", ")));
}
