#pragma once
#include "engine/Markets.h"

#include <QString>
#include <QStringList>

// The suggestion services (sources) that a run can ask; Google and Bing are the
// ones a plain run asks, and the only ones that make up a row's strength
// (besides the "Yahoo" column that the strength has always read).
enum class EHarvestService {
    kGoogle, kBing, kDuckDuckGo, kYouTube, kAmazon, kWikipedia,
    kBrave, kYandex, kEcosia, kQwant, kStartpage, kYahoo, kEbay, kBaidu, kNaver,
};
inline constexpr int kServiceCount = 15;
inline constexpr EHarvestService kAllServices[kServiceCount] = {
    EHarvestService::kGoogle,    EHarvestService::kBing,   EHarvestService::kDuckDuckGo, EHarvestService::kYouTube,
    EHarvestService::kAmazon,    EHarvestService::kWikipedia, EHarvestService::kBrave,   EHarvestService::kYandex,
    EHarvestService::kEcosia,    EHarvestService::kQwant,  EHarvestService::kStartpage,  EHarvestService::kYahoo,
    EHarvestService::kEbay,      EHarvestService::kBaidu,  EHarvestService::kNaver,
};

// Engine tags of the suggestion services.
inline constexpr const char* kEngineGoogle = "GOOGLE";
inline constexpr const char* kEngineBing = "BING";
inline constexpr const char* kEngineDuckDuckGo = "DUCKDUCKGO";
inline constexpr const char* kEngineYouTube = "YOUTUBE";
inline constexpr const char* kEngineAmazon = "AMAZON";
inline constexpr const char* kEngineWikipedia = "WIKIPEDIA";
inline constexpr const char* kEngineBrave = "BRAVE";
inline constexpr const char* kEngineYandex = "YANDEX";
inline constexpr const char* kEngineEcosia = "ECOSIA";
inline constexpr const char* kEngineQwant = "QWANT";
inline constexpr const char* kEngineStartpage = "STARTPAGE";
inline constexpr const char* kEngineYahoo = "YAHOO";
inline constexpr const char* kEngineEbay = "EBAY";
inline constexpr const char* kEngineBaidu = "BAIDU";
inline constexpr const char* kEngineNaver = "NAVER";

// Answer markers of the two services.
inline constexpr const char* kGoogleItemStart = "<suggestion data=\"";
inline constexpr const char* kGoogleItemEnd = "\"/>";
inline constexpr const char* kBingItemStart = "<Text>";
inline constexpr const char* kBingItemEnd = "</Text>";

// The start of a request address. A host that begins with "http://" or "https://" chooses
// the scheme itself; the service's own host (defaultHost, also for an empty host) is asked
// over https; any other host, one the user set (the offline service), over http.
QString AddressStart(const QString& host, const char* defaultHost);

// Request addresses of one lookup. query is the query text already encoded for an address
// (QueryEncode, with "+" between its words where the walk joins them); host is a host name
// with an optional ":port", or such a host after "http://" or "https://".
QString BuildGoogleAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildGoogleFirefoxAddress(const QString& host, const QString& query, const QString& language,
                                  const QString& country);
// Bing's three forms: /osjson.aspx, /AS/Suggestions (with a fresh conversation id) and /qsml.aspx.
QString BuildBingOsjsonAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country);
QString BuildBingAsAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildBingAddress(const QString& host, const QString& query, const QString& language, const QString& country);

QString BuildDuckDuckGoAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country);
QString BuildYouTubeAddress(const QString& host, const QString& query, const QString& language, const QString& country);
// The video client's own form, at suggestqueries-clients6.youtube.com; it answers in a script call.
QString BuildYouTubeClientAddress(const QString& host, const QString& query, const QString& language,
                                  const QString& country);
// The default host stands for the completion host of the country's marketplace.
QString BuildAmazonAddress(const QString& host, const QString& query, const QString& language, const QString& country);
// The default host "wikipedia.org" stands for the wiki of the run's language ("de.wikipedia.org").
QString BuildWikipediaAddress(const QString& host, const QString& query, const QString& language,
                              const QString& country);
QString BuildBraveAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildYandexAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildEcosiaAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildQwantAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildStartpageAddress(const QString& host, const QString& query, const QString& language,
                              const QString& country);
// Startpage's older open-search path, its second format.
QString BuildStartpageOsuggestionsAddress(const QString& host, const QString& query, const QString& language,
                                          const QString& country);
QString BuildYahooAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildEbayAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildBaiduAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildNaverAddress(const QString& host, const QString& query, const QString& language, const QString& country);

// The Amazon marketplace id of a country of the country box; the US one for any other country and "-".
QString AmazonMarketplace(const QString& country);
// The language code in lower case, "en" when the language has none.
QString LanguageCodeOrEnglish(const QString& language);

// "&hl=..&gl=.." of a Google address: the language code, and the country in lower case unless it is "-".
QString GoogleLanguageAndCountry(const QString& language, const QString& country);

// The language code of a "xx:Name" text; English gives the empty text.
QString ShortLanguageCode(const QString& language);

// Appends every item between start and end marker to items; returns how many were appended.
int ExtractBetween(const QString& answer, const QString& startMarker, const QString& endMarker, QStringList& items);

// True for Google's refusal page.
bool IsGoogleBlockPage(const QString& answer);
