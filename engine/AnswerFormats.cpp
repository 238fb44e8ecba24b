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

QString BuildFirefoxAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return QStringLiteral("http://") + host + QStringLiteral("/complete/search?client=firefox&q=") + query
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
    QString address = QStringLiteral("http://") + host + QStringLiteral("/AS/Suggestions?qry=") + query;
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
    static const QList<SAnswerFormat> none;
    switch (service) {
    case EHarvestService::kGoogle: return google;
    case EHarvestService::kBing: return bing;
    default: return none;
    }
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
    const char* serviceDefault = format.service == EHarvestService::kGoogle ? Settings::kGoogleSuggestHost.defaultValue
                                                                            : Settings::kBingSuggestHost.defaultValue;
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
