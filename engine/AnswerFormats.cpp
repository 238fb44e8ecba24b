#include "engine/AnswerFormats.h"

#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"

#include "text/AsciiCase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {
const QString kDroppedSuggestion = QStringLiteral("See how Live Search has evolved");

void Append(QString item, QStringList& items)
{
    if (!EqualsNoCase(item, kDroppedSuggestion))
        items.append(std::move(item));
}

bool ParseXml(const QString& answer, const char* root, const char* start, const char* end, QStringList& items)
{
    if (!ContainsNoCase(answer, QLatin1String(root)))
        return false;
    QStringList found;
    ExtractBetween(answer, QLatin1String(start), QLatin1String(end), found);
    items += found;
    return true;
}

bool ParseToolbar(const QString& answer, QStringList& items)
{
    return ParseXml(answer, "<toplevel", kGoogleItemStart, kGoogleItemEnd, items);
}

bool ParseQsml(const QString& answer, QStringList& items)
{
    return ParseXml(answer, "<SearchSuggestion", kBingItemStart, kBingItemEnd, items);
}

// ["query", ["s1", "s2", ...], ...]: the open-search form that both services know.
bool ParseOpenSearch(const QString& answer, QStringList& items)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    const QJsonArray top = doc.array();
    if (top.size() < 2 || !top[0].isString() || !top[1].isArray())
        return false;
    const QJsonArray suggestions = top[1].toArray();
    for (const QJsonValue& v : suggestions)
        if (!v.isString())
            return false;
    for (const QJsonValue& v : suggestions)
        Append(v.toString(), items);
    return true;
}

// {"s":[{"q":"s1"},...]}; the texts carry highlight marks U+E000 and U+E001 around the typed part.
bool ParseBingAs(const QString& answer, QStringList& items)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue s = doc.object().value(QLatin1String("s"));
    if (s.isUndefined())
        return true;   // no suggestions at all
    if (!s.isArray())
        return false;
    QStringList found;
    for (const QJsonValue& entry : s.toArray()) {
        const QJsonValue q = entry.toObject().value(QLatin1String("q"));
        if (!q.isString())
            return false;
        QString text = q.toString();
        text.remove(QChar(0xE000)).remove(QChar(0xE001));
        found.append(text);
    }
    for (QString& text : found)
        Append(std::move(text), items);
    return true;
}

// {"suggestions":[{"type":"KEYWORD","value":"s1"},...]}: only keyword entries are suggestions;
// the others (widgets, departments) are passed over.
bool ParseAmazon(const QString& answer, QStringList& items)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue suggestions = doc.object().value(QLatin1String("suggestions"));
    if (!suggestions.isArray())
        return false;
    QStringList found;
    for (const QJsonValue& entry : suggestions.toArray()) {
        if (!entry.isObject())
            return false;
        const QJsonObject o = entry.toObject();
        if (o.value(QLatin1String("type")).toString() != QLatin1String("KEYWORD"))
            continue;
        const QJsonValue value = o.value(QLatin1String("value"));
        if (!value.isString())
            return false;
        found.append(value.toString());
    }
    for (QString& text : found)
        Append(std::move(text), items);
    return true;
}

QString BuildFirefoxAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return AddressStart(host, "http") + QStringLiteral("/complete/search?client=firefox&q=") + query
        + GoogleLanguageAndCountry(language, country);
}

// The service wants a fresh conversation id of 32 letters and digits with every lookup.
QString ConversationId()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id;
    for (int i = 0; i < 32; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return id;
}

QString BuildBingAsAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    QString address = AddressStart(host, "http") + QStringLiteral("/AS/Suggestions?qry=") + query;
    const QString market = BingMarket(language, country);
    if (!market.isEmpty())
        address += QStringLiteral("&mkt=") + market;
    return address + QStringLiteral("&cvid=") + ConversationId() + QStringLiteral("&csr=1");
}

QString BuildOsjsonAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return BuildBingPathAddress(host, QStringLiteral("/osjson.aspx?query="), query, language, country);
}
}   // namespace

const QList<SAnswerFormat>& AnswerFormats(EHarvestService service)
{
    static const QList<SAnswerFormat> google{
        {"toolbar", EHarvestService::kGoogle, Settings::kGoogleSuggestHost.defaultValue, &BuildGoogleAddress,
         &ParseToolbar},
        {"firefox", EHarvestService::kGoogle, Settings::kGoogleSuggestHost.defaultValue, &BuildFirefoxAddress,
         &ParseOpenSearch},
    };
    static const QList<SAnswerFormat> bing{
        {"qsml", EHarvestService::kBing, Settings::kBingSuggestHost.defaultValue, &BuildBingAddress, &ParseQsml},
        {"as", EHarvestService::kBing, "www.bing.com", &BuildBingAsAddress, &ParseBingAs},
        {"osjson", EHarvestService::kBing, Settings::kBingSuggestHost.defaultValue, &BuildOsjsonAddress,
         &ParseOpenSearch},
    };
    // The further sources answer in one format each.
    static const QList<SAnswerFormat> duckDuckGo{
        {"ac", EHarvestService::kDuckDuckGo, Settings::kDuckDuckGoSuggestHost.defaultValue, &BuildDuckDuckGoAddress,
         &ParseOpenSearch},
    };
    static const QList<SAnswerFormat> youTube{
        {"firefox-yt", EHarvestService::kYouTube, Settings::kYouTubeSuggestHost.defaultValue, &BuildYouTubeAddress,
         &ParseOpenSearch},
    };
    static const QList<SAnswerFormat> amazon{
        {"api2017", EHarvestService::kAmazon, Settings::kAmazonSuggestHost.defaultValue, &BuildAmazonAddress,
         &ParseAmazon},
    };
    static const QList<SAnswerFormat> wikipedia{
        {"opensearch", EHarvestService::kWikipedia, Settings::kWikipediaSuggestHost.defaultValue,
         &BuildWikipediaAddress, &ParseOpenSearch},
    };
    switch (service) {
    case EHarvestService::kGoogle: return google;
    case EHarvestService::kBing: return bing;
    case EHarvestService::kDuckDuckGo: return duckDuckGo;
    case EHarvestService::kYouTube: return youTube;
    case EHarvestService::kAmazon: return amazon;
    case EHarvestService::kWikipedia: return wikipedia;
    }
    return google;
}

const STextSetting* SuggestFormatSetting(EHarvestService service)
{
    switch (service) {
    case EHarvestService::kGoogle: return &Settings::kGoogleSuggestFormat;
    case EHarvestService::kBing: return &Settings::kBingSuggestFormat;
    default: return nullptr;
    }
}

const STextSetting& SuggestHostSetting(EHarvestService service)
{
    switch (service) {
    case EHarvestService::kGoogle: return Settings::kGoogleSuggestHost;
    case EHarvestService::kBing: return Settings::kBingSuggestHost;
    case EHarvestService::kDuckDuckGo: return Settings::kDuckDuckGoSuggestHost;
    case EHarvestService::kYouTube: return Settings::kYouTubeSuggestHost;
    case EHarvestService::kAmazon: return Settings::kAmazonSuggestHost;
    case EHarvestService::kWikipedia: return Settings::kWikipediaSuggestHost;
    }
    return Settings::kGoogleSuggestHost;
}

QString SuggestHost(EHarvestService service)
{
    const STextSetting& setting = SuggestHostSetting(service);
    const QString host = ReadSetting(setting).trimmed();
    return host.isEmpty() ? setting.Default() : host;
}

int AnswerFormatIndex(EHarvestService service, const QString& name)
{
    const QList<SAnswerFormat>& formats = AnswerFormats(service);
    for (qsizetype i = 0; i < formats.size(); ++i)
        if (name == QLatin1String(formats[i].name))
            return int(i);
    return -1;
}

QString HostForFormat(const SAnswerFormat& format, const QString& configuredHost)
{
    const char* serviceDefault = SuggestHostSetting(format.service).defaultValue;
    return configuredHost.isEmpty() || EqualsNoCase(configuredHost, QString::fromLatin1(serviceDefault))
        ? QString::fromLatin1(format.defaultHost)
        : configuredHost;
}

namespace {
struct SServiceNames {
    const char* name;   // also its results column
    const char* tag;
};
const SServiceNames kServiceNames[kServiceCount] = {
    {ResultColumns::kGoogle, kEngineGoogle},         {ResultColumns::kBing, kEngineBing},
    {ResultColumns::kDuckDuckGo, kEngineDuckDuckGo}, {ResultColumns::kYouTube, kEngineYouTube},
    {ResultColumns::kAmazon, kEngineAmazon},         {ResultColumns::kWikipedia, kEngineWikipedia},
};
}

QString ServiceName(EHarvestService service)
{
    return QString::fromLatin1(kServiceNames[int(service)].name);
}

bool ServiceOfName(const QString& name, EHarvestService& service)
{
    for (const EHarvestService s : kAllServices) {
        if (EqualsNoCase(name, QString::fromLatin1(kServiceNames[int(s)].name))) {
            service = s;
            return true;
        }
    }
    return false;
}

QString ServiceTag(EHarvestService service)
{
    return QString::fromLatin1(kServiceNames[int(service)].tag);
}

bool ServiceOfTag(const QString& tag, EHarvestService& service)
{
    for (const EHarvestService s : kAllServices) {
        if (EqualsNoCase(tag, QString::fromLatin1(kServiceNames[int(s)].tag))) {
            service = s;
            return true;
        }
    }
    return false;
}
