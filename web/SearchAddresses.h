#pragma once
#include <QString>

// Addresses of the web-search result pages that "Open in Browser" shows: one
// builder per engine, each with the engine's country and language parameters
// for a region code ("uk", "be-fr", ...; a text like "de:German" counts as "de";
// letter case of A to Z ignored).

// Web-search hosts; the Google host is the stem followed by a region's domain suffix.
inline constexpr const char* kGoogleWebHostStem = "www.google.";
inline constexpr const char* kYahooWebHost = "search.yahoo.com";
inline constexpr const char* kBingWebHost = "www.bing.com";

// The kinds of Google search.
enum EGoogleQueryKind : int {
    kGoogleInTitle = 0,    // "GOOGLE:INTITLE"
    kGooglePhrase = 1,     // "GOOGLE:PHRASE"
    kGoogleInAnchor = 2,   // "GOOGLE:INANCHOR"
    kGoogleSearch = 3,     // "GOOGLE:SEARCH", the plain search of the browser command
};

// Builds the Google address of a query kind and gives the kind's name; false,
// with address and kindName untouched, for a kind outside 0 to 3.
bool BuildGoogleSearchAddress(int kind, const QString& keyword, const QString& regionCode, int count, QString& address,
                              QString& kindName);

// The plain Google search, "us" standing for an empty region code.
QString BuildGoogleBrowserAddress(const QString& keyword, int count, const QString& regionCode);

QString BuildYahooSearchAddress(const QString& keyword, int count, const QString& regionCode);

// Bing shows at most 50 results a page; a larger count asks for 50.
QString BuildBingSearchAddress(const QString& keyword, int count, const QString& regionCode);
