/*
 * Holds what differs between the suggestion services: a table with one row per service (name, host
 * setting, answer formats, refusal signals) and the parsers its formats point to. A parser gets
 * the whole answer as text, returns false when the shape is not the expected one, and otherwise
 * appends the suggestions to the caller's list. Because it checks before it appends, a false
 * leaves that list as it was, and a true with nothing appended means an answer without
 * suggestions. SuggestSource finds a service's row by using the enum value as the index, and the
 * name, tag, host and format lookups build on it. The functions for hosts, headers and the contact
 * read the settings anew on each call.
 */
#include "engine/AnswerFormats.h"

#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"

#include "text/AsciiCase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Compared with the whole item, so a longer suggestion that merely contains these words is kept.
const QString kDroppedSuggestion = QStringLiteral("See how Live Search has evolved");

// The JSON parsers add each text through here, so the one dropped text is filtered in a single
// place. Duplicates and empty texts are kept. The item is taken by value so that a caller done
// with its copy can move it in.
void Append(QString item, QStringList& items)
{
    if (!EqualsNoCase(item, kDroppedSuggestion))
        items.append(std::move(item));
}

// Appends every member of list; false, appending nothing, when one is not a text.
bool AppendTexts(const QJsonArray& list, QStringList& items)
{
    // The whole list is checked before anything is added: for ["a", 1, "b"] the number is found
    // while items is still untouched. An empty list passes both loops and gives true.
    for (const QJsonValue& v : list)
        if (!v.isString())
            return false;
    for (const QJsonValue& v : list)
        Append(v.toString(), items);
    return true;
}

// Appends the text under key of every entry of list; false, appending nothing, when an entry has none.
bool AppendTextsOf(const QJsonArray& list, QLatin1String key, QStringList& items)
{
    // toObject() turns an entry that is not an object into an empty one, whose value is undefined,
    // so this one test catches wrong entries as well as missing keys.
    for (const QJsonValue& entry : list)
        if (!entry.toObject().value(key).isString())
            return false;
    for (const QJsonValue& entry : list)
        Append(entry.toObject().value(key).toString(), items);
    return true;
}

// Appends the first member of every entry of list, each an array led by its text; false,
// appending nothing, when one is not.
bool AppendLeadingTexts(const QJsonArray& list, QStringList& items)
{
    for (const QJsonValue& entry : list) {
        const QJsonArray fields = entry.toArray();
        // toArray() gives an empty array for an entry that is not an array, so isEmpty() covers
        // both cases. It has to come first, because fields[0] must not be read from an empty
        // array.
        if (fields.isEmpty() || !fields[0].isString())
            return false;
    }
    for (const QJsonValue& entry : list)
        Append(entry.toArray()[0].toString(), items);
    return true;
}

// An answer cut short on the way lacks its root's end (or an empty root's "/>"): it is unreadable,
// not an answer with fewer suggestions.
bool ParseXml(const QString& answer, const char* root, const char* start, const char* end, QStringList& items)
{
    // The bracket is left open so that a root with attributes or a "/>" straight after its name is
    // found too. Whatever stands before the root, such as an XML declaration, is passed over.
    const QString rootStart = QLatin1Char('<') + QLatin1String(root);
    const QString lower = AsciiLower(answer);
    const qsizetype at = lower.indexOf(AsciiLower(rootStart));
    if (at < 0)
        return false;
    // Anchored to the text right after the root's name: "<toplevel/>" and "<toplevel />" are
    // whole, empty answers, while the "/>" of an element further in says nothing about whether the
    // answer is complete.
    static const QRegularExpression kEmptyRoot(QStringLiteral("^\\s*/>"));
    const QString rest = lower.mid(at + rootStart.size());
    // The end tag is looked for only behind the root's start. A cut answer such as
    // "<toplevel><a/>" has neither this end nor a "/>" directly after the name, and so is refused.
    const bool whole = rest.contains(AsciiLower(QLatin1String("</") + QLatin1String(root)))
        || kEmptyRoot.match(rest).hasMatch();
    if (!whole)
        return false;
    QStringList found;
    // The markers are searched in the answer as it came, not in the lowered copy, so the
    // suggestions keep their capital letters.
    ExtractBetween(answer, QLatin1String(start), QLatin1String(end), found);
    items += found;
    return true;
}

// The root's name is found in any letter case. An answer of just "<toplevel/>" gives true and adds
// no items.
bool ParseToolbar(const QString& answer, QStringList& items)
{
    return ParseXml(answer, "toplevel", kGoogleItemStart, kGoogleItemEnd, items);
}

// An answer in another form, such as JSON or an HTML page, has no SearchSuggestion root and gives
// false instead of an empty list.
bool ParseQsml(const QString& answer, QStringList& items)
{
    return ParseXml(answer, "SearchSuggestion", kBingItemStart, kBingItemEnd, items);
}

// ["query", ["s1", "s2", ...], ...]: the open-search form that both services know.
bool ParseOpenSearch(const QString& answer, QStringList& items)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // JSON that was cut short does not parse, so it ends here and is not taken for a shorter list.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    const QJsonArray top = doc.array();
    // The size is tested before the members are indexed. Members after the second are ignored, and
    // ["ca", []] is a good answer with no suggestions.
    if (top.size() < 2 || !top[0].isString() || !top[1].isArray())
        return false;
    return AppendTexts(top[1].toArray(), items);
}

// window.google.ac.h(["query",[["s1",0,[512]],["s2",0],...],{...}]): the video client's answer, a
// script call around an array whose second member lists each suggestion as an array led by its text.
bool ParseYouTubeClient(const QString& answer, QStringList& items)
{
    QString json = answer.trimmed();
    const qsizetype open = json.indexOf(QLatin1Char('('));
    // Unwraps the call: in "f([1])", 6 characters with the bracket at 1, mid(2, 3) leaves "[1]".
    // An answer that already starts with "[" is left alone, since its texts may hold brackets of
    // their own, and open > 0 asks for something before the bracket.
    if (!json.startsWith(QLatin1Char('[')) && open > 0 && json.endsWith(QLatin1Char(')')))
        json = json.mid(open + 1, json.size() - open - 2);
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QJsonArray top = doc.array();
    // No parse error is looked at: a failed parse gives a null document, for which isArray() is
    // false. That test also ends the condition before top[0] is read.
    if (!doc.isArray() || top.size() < 2 || !top[0].isString() || !top[1].isArray())
        return false;
    return AppendLeadingTexts(top[1].toArray(), items);
}

// {"s":[{"q":"s1"},...]}; the texts carry highlight marks U+E000 and U+E001 around the typed part.
bool ParseBingAs(const QString& answer, QStringList& items)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue s = doc.object().value(QLatin1String("s"));
    // Only a missing key is undefined. A "s" that is there but null or of another type goes on to
    // the array test and is refused, whereas "{}" counts as an answer without suggestions.
    if (s.isUndefined())
        return true;   // no suggestions at all
    if (!s.isArray())
        return false;
    // Gathered apart from items, so that a bad third entry does not leave the first two behind in
    // the caller's list.
    QStringList found;
    for (const QJsonValue& entry : s.toArray()) {
        const QJsonValue q = entry.toObject().value(QLatin1String("q"));
        if (!q.isString())
            return false;
        QString text = q.toString();
        // The marks go before Append sees the text, which would otherwise not recognise the
        // dropped suggestion with a mark inside it. U+E000, "ca", U+E001, "ts" becomes "cats".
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
    // Unlike the "s" of ParseBingAs, a missing list is not read as "no suggestions" here: an
    // object without "suggestions" is refused.
    if (!suggestions.isArray())
        return false;
    QStringList found;
    for (const QJsonValue& entry : suggestions.toArray()) {
        // Tested on its own because toObject() would make an empty object of a wrong entry, and
        // the type test below would then skip it silently.
        if (!entry.isObject())
            return false;
        const QJsonObject o = entry.toObject();
        // An entry without a type reads as an empty text and is skipped too. The skip comes before
        // the value is looked at, so a widget without a "value" does not spoil the whole answer,
        // while a keyword entry without one does.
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

// ["query", ["s1", "s2", ...]] or {"res":{"sug":["s1", ...]}}: eBay's open-search answer, and the
// form its own pages get when a parameter is lost on the way.
bool ParseEbay(const QString& answer, QStringList& items)
{
    // A false from ParseOpenSearch has appended nothing, so the second form starts with the same
    // items.
    if (ParseOpenSearch(answer, items))
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    // Each missing step gives an empty object and the last an undefined value, so the single
    // isArray() test below covers a break anywhere on the way to "sug".
    const QJsonValue sug = doc.object().value(QLatin1String("res")).toObject().value(QLatin1String("sug"));
    if (!doc.isObject() || !sug.isArray())
        return false;
    return AppendTexts(sug.toArray(), items);
}

// {"status":"success","data":{"items":[{"value":"s1",...},...]}}.
bool ParseQwant(const QString& answer, QStringList& items)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    const QJsonObject top = doc.object();
    // A missing status reads as an empty text, so an answer that does not say "success" is refused
    // even when it carries a list.
    if (!doc.isObject() || top.value(QLatin1String("status")).toString() != QLatin1String("success"))
        return false;
    const QJsonValue list = top.value(QLatin1String("data")).toObject().value(QLatin1String("items"));
    if (!list.isArray())
        return false;
    return AppendTextsOf(list.toArray(), QLatin1String("value"), items);
}

// {"q":"query","g":[{"type":"sug","q":"s1"},...]}; without suggestions "g" is left out.
bool ParseBaidu(const QString& answer, QStringList& items)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    const QJsonObject top = doc.object();
    // The echoed query is required because a missing "g" means success below: without this test
    // any JSON object, an error message included, would pass for an answer without suggestions.
    if (!doc.isObject() || !top.value(QLatin1String("q")).isString())
        return false;
    const QJsonValue g = top.value(QLatin1String("g"));
    if (g.isUndefined())
        return true;
    if (!g.isArray())
        return false;
    return AppendTextsOf(g.toArray(), QLatin1String("q"), items);
}

// {"query":["query"],"items":[[["s1"],["s2"],...]]}: the first list holds the suggestions,
// each an array whose first member is its text.
bool ParseNaver(const QString& answer, QStringList& items)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    const QJsonValue lists = doc.object().value(QLatin1String("items"));
    if (!doc.isObject() || !lists.isArray())
        return false;
    const QJsonArray all = lists.toArray();
    // "items":[] is an answer without suggestions. This has to be settled before all[0] is read.
    if (all.isEmpty())
        return true;
    if (!all[0].isArray())
        return false;
    return AppendLeadingTexts(all[0].toArray(), items);
}

using ESignal = SRefusalSignal::EKind;

// The ways every service refuses, then the source's own.
QList<SRefusalSignal> Refusing(std::initializer_list<SRefusalSignal> own)
{
    // The shared signals come first and the source's own follow in the order given. A service with
    // none of its own passes an empty list and still gets these.
    QList<SRefusalSignal> all{
        {"429", ESignal::kStatus, 429},
        {"503", ESignal::kStatus, 503},
        // How today's services turn away a caller they take for a robot; it lifts after a while, as 429 does.
        {"403", ESignal::kStatus, 403},
    };
    all += own;
    return all;
}

// Google's host refuses Google and YouTube alike: by a redirect to its "sorry" pages, its
// "Sorry..." page, or a short HTML page that points to a "sorry" address or holds a CAPTCHA form.
QList<SRefusalSignal> GoogleRefusals()
{
    return Refusing({
        {"sorry-redirect", ESignal::kRedirectPath, 0, "/sorry/"},
        {"sorry-host", ESignal::kRedirectHost, 0, "sorry."},
        {"title", ESignal::kBody, 0, "<title>Sorry...</title>"},
        {"captcha", ESignal::kShortHtmlBody, 0, "id=\"captcha-form\""},
        {"sorry-link", ESignal::kShortHtmlBody, 0, "/sorry/index"},
    });
}
}   // namespace

// Built on the first call and kept until the program ends, so references into it stay valid. The
// rows must stand in the order of EHarvestService's values, because SuggestSource indexes by them:
// a new service goes at the place of its value, not simply at the end. The order inside a row's
// formats counts as well, since AnswerFormatIndex returns positions in it. A null format setting
// marks a service whose format has no setting of its own.
const QList<SSuggestSource>& SuggestSources()
{
    using S = EHarvestService;
    // Bing's forms in the order its maintained clients use them; qsml, which none uses any more, last.
    static const QList<SSuggestSource> sources{
        {S::kGoogle, ResultColumns::kGoogle, kEngineGoogle, Settings::kGoogleSuggestHost, Settings::kGoogleMinInterval,
         &Settings::kGoogleSuggestFormat,
         {{"toolbar", S::kGoogle, Settings::kGoogleSuggestHost.defaultValue, &BuildGoogleAddress, &ParseToolbar},
          {"firefox", S::kGoogle, Settings::kGoogleSuggestHost.defaultValue, &BuildGoogleFirefoxAddress,
           &ParseOpenSearch}},
         GoogleRefusals()},
        {S::kBing, ResultColumns::kBing, kEngineBing, Settings::kBingSuggestHost, Settings::kBingMinInterval, &Settings::kBingSuggestFormat,
         {{"osjson", S::kBing, "www.bing.com", &BuildBingOsjsonAddress, &ParseOpenSearch},
          {"as", S::kBing, "www.bing.com", &BuildBingAsAddress, &ParseBingAs},
          {"qsml", S::kBing, Settings::kBingSuggestHost.defaultValue, &BuildBingAddress, &ParseQsml}},
         Refusing({})},
        {S::kDuckDuckGo, ResultColumns::kDuckDuckGo, kEngineDuckDuckGo, Settings::kDuckDuckGoSuggestHost, Settings::kDuckDuckGoMinInterval, nullptr,
         {{"ac", S::kDuckDuckGo, Settings::kDuckDuckGoSuggestHost.defaultValue, &BuildDuckDuckGoAddress,
           &ParseOpenSearch}},
         // 202 with no suggestions and 418 mean "not now"; so does its page asking to prove one is no robot.
         Refusing({{"202", ESignal::kStatus, 202},
                   {"418", ESignal::kStatus, 418},
                   {"not-a-robot", ESignal::kHtmlBody, 0, "not a robot"}})},
        {S::kYouTube, ResultColumns::kYouTube, kEngineYouTube, Settings::kYouTubeSuggestHost, Settings::kYouTubeMinInterval, nullptr,
         {{"firefox-yt", S::kYouTube, Settings::kYouTubeSuggestHost.defaultValue, &BuildYouTubeAddress,
           &ParseOpenSearch},
          {"youtube", S::kYouTube, "suggestqueries-clients6.youtube.com", &BuildYouTubeClientAddress,
           &ParseYouTubeClient}},
         GoogleRefusals()},
        {S::kAmazon, ResultColumns::kAmazon, kEngineAmazon, Settings::kAmazonSuggestHost, Settings::kAmazonMinInterval, nullptr,
         {{"api2017", S::kAmazon, Settings::kAmazonSuggestHost.defaultValue, &BuildAmazonAddress, &ParseAmazon}},
         Refusing({})},
        {S::kWikipedia, ResultColumns::kWikipedia, kEngineWikipedia, Settings::kWikipediaSuggestHost, Settings::kWikipediaMinInterval, nullptr,
         {{"opensearch", S::kWikipedia, Settings::kWikipediaSuggestHost.defaultValue, &BuildWikipediaAddress,
           &ParseOpenSearch}},
         Refusing({})},
        {S::kBrave, ResultColumns::kBrave, kEngineBrave, Settings::kBraveSuggestHost, Settings::kBraveMinInterval, nullptr,
         {{"suggest", S::kBrave, Settings::kBraveSuggestHost.defaultValue, &BuildBraveAddress, &ParseOpenSearch}},
         Refusing({})},
        {S::kYandex, ResultColumns::kYandex, kEngineYandex, Settings::kYandexSuggestHost, Settings::kYandexMinInterval, nullptr,
         {{"suggest-ff", S::kYandex, Settings::kYandexSuggestHost.defaultValue, &BuildYandexAddress,
           &ParseOpenSearch}},
         Refusing({{"yandex-captcha", ESignal::kHeader, 0, "X-Yandex-Captcha", "captcha"}})},
        {S::kEcosia, ResultColumns::kEcosia, kEngineEcosia, Settings::kEcosiaSuggestHost, Settings::kEcosiaMinInterval, nullptr,
         {{"autocomplete", S::kEcosia, Settings::kEcosiaSuggestHost.defaultValue, &BuildEcosiaAddress,
           &ParseOpenSearch}},
         Refusing({})},
        {S::kQwant, ResultColumns::kQwant, kEngineQwant, Settings::kQwantSuggestHost, Settings::kQwantMinInterval, nullptr,
         {{"v3", S::kQwant, Settings::kQwantSuggestHost.defaultValue, &BuildQwantAddress, &ParseQwant}},
         // Its bot manager (DataDome) answers 403; the API itself answers an error object.
         Refusing({{"datadome", ESignal::kStatus, 403}, {"error-object", ESignal::kErrorObject}})},
        {S::kStartpage, ResultColumns::kStartpage, kEngineStartpage, Settings::kStartpageSuggestHost, Settings::kStartpageMinInterval, nullptr,
         {{"opensearch", S::kStartpage, Settings::kStartpageSuggestHost.defaultValue, &BuildStartpageAddress,
           &ParseOpenSearch},
          {"osuggestions", S::kStartpage, Settings::kStartpageSuggestHost.defaultValue,
           &BuildStartpageOsuggestionsAddress, &ParseOpenSearch}},
         Refusing({{"sp-captcha", ESignal::kRedirectPath, 0, "/sp/captcha"}})},
        {S::kYahoo, ResultColumns::kYahoo, kEngineYahoo, Settings::kYahooSuggestHost, Settings::kYahooMinInterval, nullptr,
         {{"fxjson", S::kYahoo, Settings::kYahooSuggestHost.defaultValue, &BuildYahooAddress, &ParseOpenSearch}},
         Refusing({})},
        {S::kEbay, ResultColumns::kEbay, kEngineEbay, Settings::kEbaySuggestHost, Settings::kEbayMinInterval, nullptr,
         {{"osr", S::kEbay, Settings::kEbaySuggestHost.defaultValue, &BuildEbayAddress, &ParseEbay}},
         Refusing({})},
        {S::kBaidu, ResultColumns::kBaidu, kEngineBaidu, Settings::kBaiduSuggestHost, Settings::kBaiduMinInterval, nullptr,
         {{"sugrec", S::kBaidu, Settings::kBaiduSuggestHost.defaultValue, &BuildBaiduAddress, &ParseBaidu}},
         // Its CAPTCHA lives at wappass.baidu.com/static/captcha; the path alone tells it from a moved endpoint.
         Refusing({{"wappass", ESignal::kRedirectPath, 0, "/static/captcha"},
                   {"forbid-spider", ESignal::kBody, 0, "Forbid spider access"}})},
        {S::kNaver, ResultColumns::kNaver, kEngineNaver, Settings::kNaverSuggestHost, Settings::kNaverMinInterval, nullptr,
         {{"ac", S::kNaver, Settings::kNaverSuggestHost.defaultValue, &BuildNaverAddress, &ParseNaver}},
         Refusing({})},
    };
    return sources;
}

// The index is not checked, so the service must be a value that has a row in the table.
const SSuggestSource& SuggestSource(EHarvestService service)
{
    return SuggestSources()[int(service)];
}

// The reference points into the static table, so it may be kept.
const QList<SAnswerFormat>& AnswerFormats(EHarvestService service)
{
    return SuggestSource(service).formats;
}

// Null for a service without a format setting, so test the result before using it. The cases
// repeat the pointers in the table's rows: a format setting for a further service has to be
// entered in both places.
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
    return SuggestSource(service).hostSetting;
}

// A setting that is empty or only blanks gives the default host. The setting is read on each call,
// so a change takes effect with the next one.
QString SuggestHost(EHarvestService service)
{
    const STextSetting& setting = SuggestHostSetting(service);
    const QString host = ReadSetting(setting).trimmed();
    return host.isEmpty() ? setting.Default() : host;
}

// The name must match in letter case too. The result is the position in AnswerFormats(service), so
// "as" gives 1 for Bing, and -1 for a service that lacks it, which must be tested before indexing.
// The service is needed because names recur: DuckDuckGo and Naver both have an "ac".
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

QString ServiceName(EHarvestService service)
{
    return QString::fromLatin1(SuggestSource(service).name);
}

// Letter case does not matter. service is written only on a match, so after a false it still holds
// what the caller had put there.
bool ServiceOfName(const QString& name, EHarvestService& service)
{
    for (const EHarvestService s : kAllServices) {
        if (EqualsNoCase(name, QString::fromLatin1(SuggestSource(s).name))) {
            service = s;
            return true;
        }
    }
    return false;
}

QString ServiceTag(EHarvestService service)
{
    return QString::fromLatin1(SuggestSource(service).tag);
}

// The same search as ServiceOfName but over the rows' tags, and here too service stays unchanged
// when nothing matches.
bool ServiceOfTag(const QString& tag, EHarvestService& service)
{
    for (const EHarvestService s : kAllServices) {
        if (EqualsNoCase(tag, QString::fromLatin1(SuggestSource(s).tag))) {
            service = s;
            return true;
        }
    }
    return false;
}

// Gives three header lines with CR LF between them and none added after the last, so a caller that
// appends another header has to put the line end in first.
QString SuggestRequestHeaders(EHarvestService service, const QString& language, const QString& country)
{
    QString agent;
    // Wikipedia is told the program, its version and a contact, so the user agent setting has no
    // effect on requests to it. A blank contact is replaced by the default one.
    if (service == EHarvestService::kWikipedia) {
        QString contact = ReadSetting(Settings::kContact).trimmed();
        if (contact.isEmpty())
            contact = Settings::kContact.Default();
        // QB_VERSION has to be a plain string literal, since QStringLiteral accepts nothing else.
        agent = QStringLiteral("Quenbrook/") + QStringLiteral(QB_VERSION) + QStringLiteral(" (") + contact
            + QLatin1Char(')');
    } else {
        agent = ReadSetting(Settings::kUserAgent).trimmed();
        if (agent.isEmpty())
            agent = Settings::kUserAgent.Default();
    }
    // A header line must not be split by what a setting holds.
    agent.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return QStringLiteral("Accept: */*\r\nUser-Agent: ") + agent + QStringLiteral("\r\nAccept-Language: ")
        + AcceptLanguage(language, country);
}

// True only while requests go to Wikipedia's default host and the contact is blank or still the
// default. With another host configured the answer is false, whatever the contact says.
bool WikipediaWantsContact()
{
    // SuggestHost has already put the default in place of a blank setting, so a blank host counts
    // as the default here.
    if (!EqualsNoCase(SuggestHost(EHarvestService::kWikipedia), Settings::kWikipediaSuggestHost.Default()))
        return false;
    const QString contact = ReadSetting(Settings::kContact).trimmed();
    return contact.isEmpty() || contact == Settings::kContact.Default();
}
