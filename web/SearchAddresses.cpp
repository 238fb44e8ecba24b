/*
 * Builds search-result addresses for Google, Yahoo and Bing from a keyword, a result count and a
 * region code. Each builder encodes the keyword, cuts the region code at its colon and looks it up
 * in that engine's own table, whose row supplies the country or language part. A code without a
 * row is not an error: Yahoo and Bing leave the part out, while Google uses the code as the domain
 * ending. No state is kept between calls.
 */
#include "web/SearchAddresses.h"

#include "text/AsciiCase.h"
#include "text/TextServices.h"

#include <cstddef>

namespace {
const QString kScheme = QStringLiteral("http://");

struct SRegionText {
    const char* code;
    const char* text;
};

// The suffix follows the host stem, and the language is a ready-made parameter with its own "&",
// empty where none is to be sent.
struct SGoogleRegion {
    const char* code;
    const char* suffix;
    const char* language;
};

// First match wins, so the order is the table's.
constexpr SGoogleRegion kGoogleRegions[] = {
    {"uk", "co.uk", ""},       {"au", "com.au", ""},      {"in", "co.in", ""},       {"nz", "co.nz", ""},
    {"ca", "ca", ""},          {"ie", "ie", ""},          {"za", "co.za", "&hl=af"}, {"se", "se", "&hl=sv"},
    {"us", "com", "&hl=en"},   {"fi", "fi", "&hl=fi"},    {"es", "es", "&hl=es"},    {"de", "de", "&hl=de"},
    {"fr", "fr", "&hl=fr"},    {"it", "it", "&hl=it"},    {"nl", "nl", "&hl=nl"},    {"be-nl", "be", "&hl=nl"},
    {"be-fr", "be", "&hl=fr"}, {"gr", "gr", "&hl=gr"},    {"is", "is", "&hl=is"},    {"no", "no", "&hl=no"},
    {"pl", "pl", "&hl=pl"},    {"cn", "cn", "&hl=zh-CN"},
};

constexpr SRegionText kYahooRegions[] = {
    {"fr", "&vc=fr&vl=lang_fr&fl=1"},
    {"de", "&vc=de&vl=lang_de&fl=1"},
    {"es", "&vc=es&vl=lang_es&fl=1"},
    {"us", "&vc=us"},
    {"uk", "&vc=gb"},
    {"ca", "&vc=ca"},
    {"au", "&vc=au"},
    {"in", "&vc=in"},
    {"pl", "&vc=pl&vl=lang_pl&fl=1"},
};

// A row here holds only the market value, unlike the Yahoo rows, which hold whole parameters; the
// Bing builder adds the parameter name itself.
constexpr SRegionText kBingMarkets[] = {
    {"us", "en-US"}, {"fr", "fr-FR"}, {"de", "de-DE"}, {"it", "it-IT"},    {"es", "es-ES"},
    {"ie", "en-IE"}, {"uk", "en-GB"}, {"nl", "nl-NL"}, {"au", "en-AU"},    {"fi", "fi-FI"},
    {"ca", "en-CA"}, {"se", "sv-SE"}, {"in", "en-IN"}, {"no", "nb-NO"},    {"nz", "en-NZ"},
    {"cn", "zh-CN"}, {"za", "en-ZA"}, {"gr", "el-GR"}, {"be-nl", "nl-BE"}, {"be-fr", "fr-BE"},
};

// A region code up to its first ":", so a Language box text like "de:German" serves as "de".
QString CutRegionCode(const QString& code)
{
    const qsizetype colon = code.indexOf(QLatin1Char(':'));
    return colon >= 0 ? code.left(colon) : code;
}

// The array size is deduced, so a table can grow without a count to maintain. The result points
// into the static table and stays valid; it is null for an unknown or empty code.
template <typename Row, std::size_t N> const Row* FindRegion(const Row (&table)[N], const QString& code)
{
    for (const Row& row : table)
        if (EqualsNoCase(code, QString::fromLatin1(row.code)))
            return &row;
    return nullptr;
}
}

bool BuildGoogleSearchAddress(int kind, const QString& keyword, const QString& regionCode, int count, QString& address,
                              QString& kindName)
{
    QString name;
    QString query;
    const QString encoded = UrlEncode(keyword);
    switch (kind) {
    case kGoogleInTitle:
        name = QStringLiteral("GOOGLE:INTITLE");
        query = QStringLiteral("q=allintitle:") + encoded;
        break;
    case kGooglePhrase:
        name = QStringLiteral("GOOGLE:PHRASE");
        query = QStringLiteral("q=\"") + encoded + QLatin1Char('"');
        break;
    case kGoogleInAnchor:
        name = QStringLiteral("GOOGLE:INANCHOR");
        query = QStringLiteral("q=allinanchor:") + encoded;
        break;
    case kGoogleSearch:
        name = QStringLiteral("GOOGLE:SEARCH");
        query = QStringLiteral("q=") + encoded;
        break;
    default: return false;
    }

    const QString code = CutRegionCode(regionCode);
    const bool belgian = EqualsNoCase(code, QStringLiteral("be-fr")) || EqualsNoCase(code, QStringLiteral("be-nl"));
    // The tables split Belgium by language, but gl gets the country alone: "be-nl" sends gl=be,
    // and its language comes from the row as hl=nl.
    const QString gl = belgian ? code.left(2) : code;
    QString host = QLatin1String(kGoogleWebHostStem) + QStringLiteral("com");
    // Lower-casing happens before the language is added, because "zh-CN" must keep its capitals.
    QString tail = AsciiLower(QStringLiteral("&num=%1&gl=%2").arg(QString::number(count), gl));
    if (!code.isEmpty()) {
        const SGoogleRegion* region = FindRegion(kGoogleRegions, code);
        host = AsciiLower(QLatin1String(kGoogleWebHostStem) + (region ? QLatin1String(region->suffix) : code));
        if (region)
            tail += QLatin1String(region->language);
    }
    address = kScheme + host + QStringLiteral("/search?") + query + tail;
    kindName = name;
    return true;
}

QString BuildGoogleBrowserAddress(const QString& keyword, int count, const QString& regionCode)
{
    QString address;
    QString kindName;
    // The result can be ignored because this kind is one the switch handles. An empty code becomes
    // "us" here, which adds hl=en; passed on as it is, it would give the com host with an empty gl
    // and no language.
    BuildGoogleSearchAddress(kGoogleSearch, keyword, regionCode.isEmpty() ? QStringLiteral("us") : regionCode, count,
                             address, kindName);
    return address;
}

QString BuildYahooSearchAddress(const QString& keyword, int count, const QString& regionCode)
{
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls, a "%2B" in the encoded keyword would be taken for the marker %2.
    QString address = kScheme + QLatin1String(kYahooWebHost)
        + QStringLiteral("/search?p=%1&n=%2").arg(UrlEncode(keyword), QString::number(count));
    if (const SRegionText* region = FindRegion(kYahooRegions, CutRegionCode(regionCode)))
        address += QLatin1String(region->text);
    return address;
}

QString BuildBingSearchAddress(const QString& keyword, int count, const QString& regionCode)
{
    // The count has an upper limit only: 100 is sent as 50, 20 stays 20. The interface language is
    // en-US for every region; the region changes only the market.
    QString address = kScheme + QLatin1String(kBingWebHost)
        + QStringLiteral("/search?q=%1&count=%2&setlang=en-US&format=rss")
              .arg(UrlEncode(keyword), QString::number(qMin(count, 50)));
    if (const SRegionText* market = FindRegion(kBingMarkets, CutRegionCode(regionCode)))
        address += QStringLiteral("&setmkt=") + QLatin1String(market->text);
    address += QStringLiteral("&showResults=1");
    return address;
}
