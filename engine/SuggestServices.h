#pragma once
#include <QString>
#include <QStringList>

// The suggestion services (sources) that a run can ask; Google and Bing are the
// ones a plain run asks, and the only ones that make up a row's strength.
enum class EHarvestService { kGoogle, kBing, kDuckDuckGo, kYouTube, kAmazon, kWikipedia };
inline constexpr int kServiceCount = 6;
inline constexpr EHarvestService kAllServices[kServiceCount] = {
    EHarvestService::kGoogle,  EHarvestService::kBing,   EHarvestService::kDuckDuckGo,
    EHarvestService::kYouTube, EHarvestService::kAmazon, EHarvestService::kWikipedia,
};

// Engine tags of the suggestion services.
inline constexpr const char* kEngineGoogle = "GOOGLE";
inline constexpr const char* kEngineBing = "BING";
inline constexpr const char* kEngineDuckDuckGo = "DUCKDUCKGO";
inline constexpr const char* kEngineYouTube = "YOUTUBE";
inline constexpr const char* kEngineAmazon = "AMAZON";
inline constexpr const char* kEngineWikipedia = "WIKIPEDIA";

// Answer markers of the two services.
inline constexpr const char* kGoogleItemStart = "<suggestion data=\"";
inline constexpr const char* kGoogleItemEnd = "\"/>";
inline constexpr const char* kBingItemStart = "<Text>";
inline constexpr const char* kBingItemEnd = "</Text>";

// The start of a request address, "http://host" or "https://host": a configured host
// that begins with "http://" or "https://" chooses the scheme itself, any other gets defaultScheme.
QString AddressStart(const QString& host, const char* defaultScheme);

// Request addresses of one lookup; host is a host name with an optional ":port",
// or such a host after "http://" or "https://".
QString BuildGoogleAddress(const QString& host, const QString& query, const QString& language, const QString& country);
// A Bing address for a path ending in its query parameter, with the market when the boxes give one.
QString BuildBingPathAddress(const QString& host, const QString& path, const QString& query, const QString& language,
                             const QString& country);
QString BuildBingAddress(const QString& host, const QString& query, const QString& language, const QString& country);

// The four further sources; each is asked over https unless its host names another scheme.
QString BuildDuckDuckGoAddress(const QString& host, const QString& query, const QString& language,
                               const QString& country);
QString BuildYouTubeAddress(const QString& host, const QString& query, const QString& language, const QString& country);
QString BuildAmazonAddress(const QString& host, const QString& query, const QString& language, const QString& country);
// The default host "wikipedia.org" stands for the wiki of the run's language ("de.wikipedia.org");
// any other host is asked as it stands.
QString BuildWikipediaAddress(const QString& host, const QString& query, const QString& language,
                              const QString& country);

// The DuckDuckGo region "us-en", "de-de": the country and the language code in lower case
// (English when the language has no code); "wt-wt" (no region) for the country "-".
QString DuckDuckGoRegion(const QString& language, const QString& country);
// The Amazon marketplace id of a country of the country box; the US one for any other country and "-".
QString AmazonMarketplace(const QString& country);
// The language code in lower case, "en" when the language has none.
QString LanguageCodeOrEnglish(const QString& language);

// "&hl=..&gl=.." of a Google address: the language code, and the country in lower case unless it is "-".
QString GoogleLanguageAndCountry(const QString& language, const QString& country);
// The Bing market "de-UK" (English when the language has no code); empty for the country "-".
QString BingMarket(const QString& language, const QString& country);

// The language code of a "xx:Name" text; English gives the empty text.
QString ShortLanguageCode(const QString& language);

// Appends every item between start and end marker to items; returns how many were appended.
int ExtractBetween(const QString& answer, const QString& startMarker, const QString& endMarker, QStringList& items);

// True for Google's refusal page.
bool IsGoogleBlockPage(const QString& answer);
