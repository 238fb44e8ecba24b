/*
 * Builds the web address of a suggestion lookup for each service and answer format, and holds
 * helpers that cut suggestions out of an answer and recognise Google's block page. Each builder
 * takes a host, a query, a language and a country, lets AddressStart settle scheme and host, then
 * appends the service's path and its own form of the market. The query goes in as given, so the
 * caller must have percent-encoded it. Apart from the conversation id in one Bing format, nothing
 * here keeps state or depends on earlier calls.
 */
#include "engine/SuggestServices.h"

#include "text/AsciiCase.h"
#include "text/TextServices.h"

#include "data/SettingsEntries.h"

#include <QRandomGenerator>

namespace {
const QString kDroppedSuggestion = QStringLiteral("See how Live Search has evolved");
const char kWikipediaHost[] = "wikipedia.org";
const char kBingWwwHost[] = "www.bing.com";
const char kYouTubeClientHost[] = "suggestqueries-clients6.youtube.com";
// Google and YouTube answer in ISO-8859-1 unless asked for UTF-8.
const QString kGoogleCharsets = QStringLiteral("&ie=utf-8&oe=utf-8");

// The service wants a fresh conversation id of 32 letters and digits with every lookup.
QString ConversationId()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id;
    // bounded(36) gives 0 to 35, which covers the 26 letters and 10 digits and never reaches the
    // terminating null of the array.
    for (int i = 0; i < 32; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return id;
}

QString WithBingMarket(QString address, const char* key, const QString& language, const QString& country)
{
    // The Bing formats name the same value differently ("market" or "mkt"), hence the key
    // argument. An empty market leaves the parameter out altogether.
    const QString market = BingMarket(language, country);
    if (!market.isEmpty())
        address += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') + market;
    return address;
}

bool IsServiceHost(const QString& host, const char* defaultHost)
{
    // An empty host counts as the service's own. A host written with its scheme does not match the
    // bare default name, so builders that swap in a regional host leave such an address alone.
    return host.isEmpty() || EqualsNoCase(host, QString::fromLatin1(defaultHost));
}
}   // namespace

QString AddressStart(const QString& host, const char* defaultHost)
{
    if (StartsWithNoCase(host, QStringLiteral("http://")) || StartsWithNoCase(host, QStringLiteral("https://")))
        return host;
    if (IsServiceHost(host, defaultHost))
        return QStringLiteral("https://") + QLatin1String(defaultHost);
    return QStringLiteral("http://") + host;
}

QString LanguageCodeOrEnglish(const QString& language)
{
    // ShortLanguageCode answers empty both for "en:English" and for a language it cannot read, so
    // both end up as "en" here; "de:German" gives "de".
    const QString code = ShortLanguageCode(language);
    return code.isEmpty() ? QStringLiteral("en") : AsciiLower(code);
}

QString AmazonMarketplace(const QString& country)
{
    return QLatin1String(AmazonMarketplaceOf(country).id);
}

QString GoogleLanguageAndCountry(const QString& language, const QString& country)
{
    QString part;
    // "en:English" and a bare "en" both give "&hl=en"; a longer text without a colon gives no
    // language at all. ShortLanguageCode would not do here, since it answers empty for
    // "en:English" and the parameter would be lost.
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        part += QStringLiteral("&hl=") + language.left(colon);
    else if (language.size() == 2)
        part += QStringLiteral("&hl=") + language;
    const QString lowerCountry = country.toLower();
    // A country of "-" stands for no country and leaves the parameter out; "US" is sent as "us".
    if (lowerCountry != QLatin1String("-"))
        part += QStringLiteral("&gl=") + lowerCountry;
    return part;
}

QString BuildGoogleAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return AddressStart(host, Settings::kGoogleSuggestHost.defaultValue) + QStringLiteral("/complete/search?output=toolbar&q=")
        + query + GoogleLanguageAndCountry(language, country) + kGoogleCharsets;
}

QString BuildGoogleFirefoxAddress(const QString& host, const QString& query, const QString& language,
                                  const QString& country)
{
    return AddressStart(host, Settings::kGoogleSuggestHost.defaultValue) + QStringLiteral("/complete/search?client=firefox&q=")
        + query + GoogleLanguageAndCountry(language, country) + kGoogleCharsets;
}

QString BuildBingOsjsonAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country)
{
    return WithBingMarket(AddressStart(host, kBingWwwHost) + QStringLiteral("/osjson.aspx?query=") + query, "market",
                          language, country);
}

QString BuildBingAsAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    // The conversation id is drawn anew on each call, so two addresses built for the same query
    // differ. An address of this format cannot serve as a key for finding a lookup again.
    return WithBingMarket(AddressStart(host, kBingWwwHost) + QStringLiteral("/AS/Suggestions?qry=") + query, "mkt",
                          language, country)
        + QStringLiteral("&cvid=") + ConversationId() + QStringLiteral("&csr=1");
}

QString BuildBingAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return WithBingMarket(AddressStart(host, Settings::kBingSuggestHost.defaultValue) + QStringLiteral("/qsml.aspx?query=")
                              + query,
                          "market", language, country);
}

QString BuildDuckDuckGoAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country)
{
    return AddressStart(host, Settings::kDuckDuckGoSuggestHost.defaultValue) + QStringLiteral("/ac/?q=") + query
        + QStringLiteral("&kl=") + DuckDuckGoRegion(language, country) + QStringLiteral("&type=list");
}

QString BuildYouTubeAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    // Path and client are those of BuildGoogleFirefoxAddress; "ds=yt" is the parameter that sets
    // this lookup apart from Google's own.
    return AddressStart(host, Settings::kYouTubeSuggestHost.defaultValue)
        + QStringLiteral("/complete/search?client=firefox&ds=yt&q=") + query + GoogleLanguageAndCountry(language, country)
        + kGoogleCharsets;
}

QString BuildYouTubeClientAddress(const QString& host, const QString& query, const QString& language,
                                  const QString& country)
{
    return AddressStart(host, kYouTubeClientHost) + QStringLiteral("/complete/search?client=youtube&ds=yt&q=") + query
        + GoogleLanguageAndCountry(language, country) + kGoogleCharsets;
}

QString BuildAmazonAddress(const QString& host, const QString& query, const QString& /*language*/,
                           const QString& country)
{
    // Host and marketplace id come from one record, so the two agree when Amazon's own host is
    // asked. A host the user set is kept, but still receives the id that belongs to the country.
    const SAmazonMarketplace& marketplace = AmazonMarketplaceOf(country);
    const QString start = IsServiceHost(host, Settings::kAmazonSuggestHost.defaultValue)
        ? QStringLiteral("https://") + QLatin1String(marketplace.host)
        : AddressStart(host, Settings::kAmazonSuggestHost.defaultValue);
    return start + QStringLiteral("/api/2017/suggestions?mid=") + QLatin1String(marketplace.id)
        + QStringLiteral("&alias=aps&prefix=") + query;
}

QString BuildWikipediaAddress(const QString& host, const QString& query, const QString& language,
                              const QString& /*country*/)
{
    const QString start = IsServiceHost(host, kWikipediaHost)
        ? QStringLiteral("https://") + LanguageCodeOrEnglish(language) + QLatin1Char('.') + QLatin1String(kWikipediaHost)
        : AddressStart(host, kWikipediaHost);
    return start + QStringLiteral("/w/api.php?action=opensearch&format=json&formatversion=2&search=") + query
        + QStringLiteral("&namespace=0&limit=10");
}

QString BuildBraveAddress(const QString& host, const QString& query, const QString& /*language*/,
                          const QString& country)
{
    QString address = AddressStart(host, Settings::kBraveSuggestHost.defaultValue) + QStringLiteral("/api/suggest?q=")
        + query;
    // An empty result means there is no country to send, and the parameter is left out rather than
    // sent empty.
    const QString braveCountry = BraveCountry(country);
    if (!braveCountry.isEmpty())
        address += QStringLiteral("&country=") + braveCountry;
    return address;
}

QString BuildYandexAddress(const QString& host, const QString& query, const QString& language,
                           const QString& country)
{
    QString address = AddressStart(host, Settings::kYandexSuggestHost.defaultValue)
        + QStringLiteral("/suggest-ff.cgi?part=") + query + QStringLiteral("&uil=") + LanguageCodeOrEnglish(language);
    // Region 0 means that no region is known for the country; the address then carries the
    // language alone.
    if (const int region = YandexRegionId(country))
        address += QStringLiteral("&lr=") + QString::number(region);
    return address;
}

// Both browsers ask Ecosia without a market: it takes the market from the caller.
QString BuildEcosiaAddress(const QString& host, const QString& query, const QString& /*language*/,
                           const QString& /*country*/)
{
    return AddressStart(host, Settings::kEcosiaSuggestHost.defaultValue) + QStringLiteral("/autocomplete?q=") + query
        + QStringLiteral("&type=list");
}

QString BuildQwantAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return AddressStart(host, Settings::kQwantSuggestHost.defaultValue) + QStringLiteral("/v3/suggest?q=") + query
        + QStringLiteral("&locale=") + QwantLocale(language, country) + QStringLiteral("&version=2");
}

QString BuildStartpageAddress(const QString& host, const QString& query, const QString& language,
                              const QString& /*country*/)
{
    // Startpage names the interface language in English words.
    static const QStringList kNames{QStringLiteral("en:english"), QStringLiteral("de:deutsch"),
                                    QStringLiteral("fr:francais"), QStringLiteral("it:italiano"),
                                    QStringLiteral("es:espanol"), QStringLiteral("nl:nederlands")};
    // The colon in the comparison below makes the whole code match, not just its beginning.
    // "de:German" gives "de", which finds "de:deutsch" and keeps "deutsch"; a language outside the
    // list, such as "pl", stays with "english".
    const QString code = LanguageCodeOrEnglish(language);
    QString name = QStringLiteral("english");
    for (const QString& entry : kNames)
        if (entry.startsWith(code + QLatin1Char(':')))
            name = entry.mid(code.size() + 1);
    // The "udog" segment answers nothing any more; the browser segment does, to a browser's User-Agent only.
    return AddressStart(host, Settings::kStartpageSuggestHost.defaultValue) + QStringLiteral("/suggestions?q=") + query
        + QStringLiteral("&segment=startpage.defaultffx&format=opensearch&lui=") + name;
}

QString BuildStartpageOsuggestionsAddress(const QString& host, const QString& query, const QString& /*language*/,
                                          const QString& /*country*/)
{
    return AddressStart(host, Settings::kStartpageSuggestHost.defaultValue) + QStringLiteral("/osuggestions?q=")
        + query;
}

QString BuildYahooAddress(const QString& host, const QString& query, const QString& /*language*/,
                          const QString& country)
{
    // Each regional host answers its own market; the US host wants an appid of its own.
    const char* regional = YahooRegionalHost(country);
    // The regional host replaces only Yahoo's own; a host the user set stays. The appid below
    // follows the country in both cases, so a local host sees the same appid as the service would.
    // A null regional host selects the default host with "crmas_sfp".
    const QString start = regional && IsServiceHost(host, Settings::kYahooSuggestHost.defaultValue)
        ? QStringLiteral("https://") + QLatin1String(regional)
        : AddressStart(host, Settings::kYahooSuggestHost.defaultValue);
    return start + QStringLiteral("/sugg/chrome?output=fxjson&appid=")
        + (regional ? QStringLiteral("crmas") : QStringLiteral("crmas_sfp")) + QStringLiteral("&command=") + query;
}

QString BuildEbayAddress(const QString& host, const QString& query, const QString& /*language*/,
                         const QString& country)
{
    // The market travels as a numeric site id taken from the country; the language plays no part
    // in this address.
    return AddressStart(host, Settings::kEbaySuggestHost.defaultValue) + QStringLiteral("/autosug?kwd=") + query
        + QStringLiteral("&fmt=osr&sId=") + QString::number(EbaySiteId(country));
}

QString BuildBaiduAddress(const QString& host, const QString& query, const QString& /*language*/,
                          const QString& /*country*/)
{
    return AddressStart(host, Settings::kBaiduSuggestHost.defaultValue) + QStringLiteral("/sugrec?prod=pc&wd=") + query
        + QStringLiteral("&json=1&ie=utf-8");
}

QString BuildNaverAddress(const QString& host, const QString& query, const QString& /*language*/,
                          const QString& /*country*/)
{
    return AddressStart(host, Settings::kNaverSuggestHost.defaultValue) + QStringLiteral("/nx/ac?q=") + query
        + QStringLiteral("&q_enc=UTF-8&st=100&r_format=json&r_enc=UTF-8");
}

// Gives the code before the colon, or a bare two-letter language as it is, with its letter case
// kept. The "en:" form answers empty, which lets a caller treat English as the default:
// "en:English" gives an empty string, "de:German" gives "de". The bare form has no such exception,
// so "en" alone comes back as "en".
QString ShortLanguageCode(const QString& language)
{
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString code = language.left(colon);
        return code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QString() : code;
    }
    return language.size() == 2 ? language : QString();
}

// Appends the text found between each pair of markers to items, without clearing what the list
// already holds, and returns how many were added by this call. With markers "[" and "]", the
// answer "[a][b]" first yields "a" from position 1 to 2, goes on at position 3, yields "b" and
// returns 2. Repeated suggestions are kept and counted.
int ExtractBetween(const QString& answer, const QString& startMarker, const QString& endMarker, QStringList& items)
{
    // Walks the answer with a position instead of cutting copies, so a huge answer stays linear.
    int count = 0;
    qsizetype pos = 0;
    // Two empty markers would match at every position without moving on, and the loop below would
    // never end.
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return 0;
    for (;;) {
        const qsizetype start = answer.indexOf(startMarker, pos);
        if (start < 0)
            break;
        const qsizetype itemStart = start + startMarker.size();
        const qsizetype end = answer.indexOf(endMarker, itemStart);
        // A start marker without its end, as in an answer that was cut short, ends the walk; the
        // items found before it stay in the list.
        if (end < 0)
            break;
        QString item = answer.mid(itemStart, end - itemStart);
        // Entities are replaced before the comparison, so the unwanted text is recognised in its
        // encoded form too, and the list receives plain text.
        ReplaceEntities(item);
        // Bing's fixed notice is no suggestion: it is neither added nor counted, but the walk
        // still moves past it.
        if (!EqualsNoCase(item, kDroppedSuggestion)) {
            items.append(item);
            ++count;
        }
        // Going on behind the end marker keeps it from being taken for the next start when both
        // markers are the same text, such as a quotation mark.
        pos = end + endMarker.size();
    }
    return count;
}

bool IsGoogleBlockPage(const QString& answer)
{
    // The title alone decides, wherever it stands in the answer and in any letter case. The HTTP
    // status is not known here, so a caller has to weigh that separately.
    return ContainsNoCase(answer, QStringLiteral("<title>Sorry...</title>"));
}
