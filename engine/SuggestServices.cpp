#include "engine/SuggestServices.h"

#include "text/AsciiCase.h"
#include "text/TextServices.h"

namespace {
const QString kDroppedSuggestion = QStringLiteral("See how Live Search has evolved");
const QString kWikipediaHost = QStringLiteral("wikipedia.org");

struct SMarketplace {
    const char* country;
    const char* id;
};
// The first is the one for every country that has no marketplace of its own.
constexpr SMarketplace kMarketplaces[] = {
    {"US", "ATVPDKIKX0DER"},  {"UK", "A1F83G8C2ARO7P"}, {"DE", "A1PA6795UKMFR9"}, {"FR", "A13V1IB3VIYZZH"},
    {"IT", "APJ6JRA9NG5V4"},  {"ES", "A1RKKUPIHCS9HS"}, {"JP", "A1VC38T7YXB528"}, {"CA", "A2EUQ1WTGCTBG2"},
    {"IN", "A21TJRUUN4KGV"},  {"AU", "A39IBJ37TRP1C6"}, {"BR", "A2Q3Y263D00KWC"}, {"MX", "A1AM78C64UM0Y8"},
    {"NL", "A1805IZSGTT6HS"},
};
}

QString AddressStart(const QString& host, const char* defaultScheme)
{
    if (StartsWithNoCase(host, QStringLiteral("http://")) || StartsWithNoCase(host, QStringLiteral("https://")))
        return host;
    return QLatin1String(defaultScheme) + QStringLiteral("://") + host;
}

QString LanguageCodeOrEnglish(const QString& language)
{
    const QString code = ShortLanguageCode(language);
    return code.isEmpty() ? QStringLiteral("en") : AsciiLower(code);
}

QString DuckDuckGoRegion(const QString& language, const QString& country)
{
    if (country == QLatin1String("-"))
        return QStringLiteral("wt-wt");
    return AsciiLower(country) + QLatin1Char('-') + LanguageCodeOrEnglish(language);
}

QString AmazonMarketplace(const QString& country)
{
    for (const SMarketplace& m : kMarketplaces)
        if (EqualsNoCase(country, QString::fromLatin1(m.country)))
            return QLatin1String(m.id);
    return QLatin1String(kMarketplaces[0].id);
}

QString BuildDuckDuckGoAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country)
{
    return AddressStart(host, "https") + QStringLiteral("/ac/?q=") + query + QStringLiteral("&kl=")
        + DuckDuckGoRegion(language, country) + QStringLiteral("&type=list");
}

QString BuildYouTubeAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return AddressStart(host, "https") + QStringLiteral("/complete/search?client=firefox&ds=yt&q=") + query
        + GoogleLanguageAndCountry(language, country);
}

QString BuildAmazonAddress(const QString& host, const QString& query, const QString& /*language*/,
                           const QString& country)
{
    return AddressStart(host, "https") + QStringLiteral("/api/2017/suggestions?mid=") + AmazonMarketplace(country)
        + QStringLiteral("&alias=aps&prefix=") + query;
}

QString BuildWikipediaAddress(const QString& host, const QString& query, const QString& language,
                              const QString& /*country*/)
{
    const QString start = host.isEmpty() || EqualsNoCase(host, kWikipediaHost)
        ? QStringLiteral("https://") + LanguageCodeOrEnglish(language) + QLatin1Char('.') + kWikipediaHost
        : AddressStart(host, "https");
    return start + QStringLiteral("/w/api.php?action=opensearch&format=json&formatversion=2&search=") + query
        + QStringLiteral("&namespace=0&limit=10");
}

QString GoogleLanguageAndCountry(const QString& language, const QString& country)
{
    QString part;
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        part += QStringLiteral("&hl=") + language.left(colon);
    else if (language.size() == 2)
        part += QStringLiteral("&hl=") + language;
    const QString lowerCountry = country.toLower();
    if (lowerCountry != QLatin1String("-"))
        part += QStringLiteral("&gl=") + lowerCountry;
    return part;
}

QString BingMarket(const QString& language, const QString& country)
{
    if (country == QLatin1String("-"))
        return QString();
    QString code = ShortLanguageCode(language);
    if (code.isEmpty())
        code = QStringLiteral("en");
    return code + QLatin1Char('-') + country;
}

QString BuildGoogleAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return AddressStart(host, "http") + QStringLiteral("/complete/search?output=toolbar&q=") + query
        + GoogleLanguageAndCountry(language, country);
}

QString BuildBingPathAddress(const QString& host, const QString& path, const QString& query, const QString& language,
                             const QString& country)
{
    QString address = AddressStart(host, "http") + path + query;
    const QString market = BingMarket(language, country);
    if (!market.isEmpty())
        address += QStringLiteral("&market=") + market;
    return address;
}

QString BuildBingAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return BuildBingPathAddress(host, QStringLiteral("/qsml.aspx?query="), query, language, country);
}

QString ShortLanguageCode(const QString& language)
{
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString code = language.left(colon);
        return code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QString() : code;
    }
    return language.size() == 2 ? language : QString();
}

int ExtractBetween(const QString& answer, const QString& startMarker, const QString& endMarker, QStringList& items)
{
    // Walks the answer with a position instead of cutting copies, so a huge answer stays linear.
    int count = 0;
    qsizetype pos = 0;
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return 0;
    for (;;) {
        const qsizetype start = answer.indexOf(startMarker, pos);
        if (start < 0)
            break;
        const qsizetype itemStart = start + startMarker.size();
        const qsizetype end = answer.indexOf(endMarker, itemStart);
        if (end < 0)
            break;
        QString item = answer.mid(itemStart, end - itemStart);
        ReplaceEntities(item);
        if (!EqualsNoCase(item, kDroppedSuggestion)) {
            items.append(item);
            ++count;
        }
        pos = end + endMarker.size();
    }
    return count;
}

bool IsGoogleBlockPage(const QString& answer)
{
    return ContainsNoCase(answer, QStringLiteral("<title>Sorry...</title>"));
}
