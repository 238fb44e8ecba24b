#pragma once
#include <QList>
#include <QString>

#include <cstdint>

// Every entry of the settings store, with its section, type and default: the
// one place that spells their names. Readers and writers go through these
// constants. An entry whose section is chosen at run time (a list's, a host's,
// a history box's) leaves `section` empty and the caller names it.
struct SIntSetting {
    const char* section;
    const char* entry;
    int defaultValue;

    QString Section() const { return QString::fromLatin1(section); }
    QString Entry() const { return QString::fromLatin1(entry); }
};

struct STextSetting {
    const char* section;
    const char* entry;
    const char* defaultValue;

    QString Section() const { return QString::fromLatin1(section); }
    QString Entry() const { return QString::fromLatin1(entry); }
    // An empty default reads as a null text, as an entry that is not there.
    QString Default() const { return *defaultValue ? QString::fromLatin1(defaultValue) : QString(); }
};

struct SBinarySetting {
    const char* section;
    const char* entry;

    QString Section() const { return QString::fromLatin1(section); }
    QString Entry() const { return QString::fromLatin1(entry); }
};

namespace Settings {
inline constexpr const char* kSection = "Settings";

// How often the program has started; the first two starts show the about box.
inline constexpr SIntSetting kRunCount{kSection, "Run Count", 0};
// A harvest stops starting lookups once the results hold this many rows; 0: never.
inline constexpr SIntSetting kStopLookupsAtCount{kSection, "Stop Lookups At Count", 0};
// Seconds before a lookup that has not finished is ended.
inline constexpr SIntSetting kHttpTimeout{kSection, "HTTP Timeout", 180};
inline constexpr SIntSetting kMaxSimulHttpConnections{kSection, "Max Simul Http Connections", 4};
// A host with an optional ":port"; empty means the default.
inline constexpr STextSetting kGoogleSuggestHost{kSection, "Google Suggest Host", "suggestqueries.google.com"};
inline constexpr STextSetting kBingSuggestHost{kSection, "Bing Suggest Host", "api.bing.com"};
inline constexpr STextSetting kDuckDuckGoSuggestHost{kSection, "DuckDuckGo Suggest Host", "duckduckgo.com"};
inline constexpr STextSetting kYouTubeSuggestHost{kSection, "YouTube Suggest Host", "suggestqueries.google.com"};
inline constexpr STextSetting kAmazonSuggestHost{kSection, "Amazon Suggest Host", "completion.amazon.com"};
// The default stands for "<language>.wikipedia.org" of the run's language.
inline constexpr STextSetting kWikipediaSuggestHost{kSection, "Wikipedia Suggest Host", "wikipedia.org"};
inline constexpr STextSetting kBraveSuggestHost{kSection, "Brave Suggest Host", "search.brave.com"};
inline constexpr STextSetting kYandexSuggestHost{kSection, "Yandex Suggest Host", "suggest.yandex.com"};
inline constexpr STextSetting kEcosiaSuggestHost{kSection, "Ecosia Suggest Host", "ac.ecosia.org"};
inline constexpr STextSetting kQwantSuggestHost{kSection, "Qwant Suggest Host", "api.qwant.com"};
inline constexpr STextSetting kStartpageSuggestHost{kSection, "Startpage Suggest Host", "www.startpage.com"};
inline constexpr STextSetting kYahooSuggestHost{kSection, "Yahoo Suggest Host", "search.yahoo.com"};
inline constexpr STextSetting kEbaySuggestHost{kSection, "eBay Suggest Host", "autosug.ebay.com"};
inline constexpr STextSetting kBaiduSuggestHost{kSection, "Baidu Suggest Host", "www.baidu.com"};
inline constexpr STextSetting kNaverSuggestHost{kSection, "Naver Suggest Host", "ac.search.naver.com"};
// The least time from the answer of a service's lookup to the next lookup sent to it, in
// milliseconds, with a random part of up to a quarter on top. Sources that share their own
// host (YouTube is on Google's) share one pace, the longest of theirs. Google's own pacing
// (the pause before each phrase, the deferred lookups) needs nothing more.
inline constexpr SIntSetting kGoogleMinInterval{kSection, "Google Min Interval", 0};
inline constexpr SIntSetting kBingMinInterval{kSection, "Bing Min Interval", 300};
inline constexpr SIntSetting kDuckDuckGoMinInterval{kSection, "DuckDuckGo Min Interval", 1000};
inline constexpr SIntSetting kYouTubeMinInterval{kSection, "YouTube Min Interval", 300};
inline constexpr SIntSetting kAmazonMinInterval{kSection, "Amazon Min Interval", 300};
inline constexpr SIntSetting kWikipediaMinInterval{kSection, "Wikipedia Min Interval", 1000};
inline constexpr SIntSetting kBraveMinInterval{kSection, "Brave Min Interval", 300};
inline constexpr SIntSetting kYandexMinInterval{kSection, "Yandex Min Interval", 300};
inline constexpr SIntSetting kEcosiaMinInterval{kSection, "Ecosia Min Interval", 300};
inline constexpr SIntSetting kQwantMinInterval{kSection, "Qwant Min Interval", 1000};
inline constexpr SIntSetting kStartpageMinInterval{kSection, "Startpage Min Interval", 300};
inline constexpr SIntSetting kYahooMinInterval{kSection, "Yahoo Min Interval", 300};
inline constexpr SIntSetting kEbayMinInterval{kSection, "eBay Min Interval", 300};
inline constexpr SIntSetting kBaiduMinInterval{kSection, "Baidu Min Interval", 300};
inline constexpr SIntSetting kNaverMinInterval{kSection, "Naver Min Interval", 300};
// The User-Agent of every lookup but Wikipedia's: services answer an outdated or missing
// browser with old or no suggestions, so the default is a current desktop browser.
inline constexpr STextSetting kUserAgent{
    kSection, "User Agent",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:140.0) Gecko/20100101 Firefox/140.0"};
// Where Wikipedia can reach whoever runs the program; its API refuses agents that name no contact.
inline constexpr STextSetting kContact{kSection, "Contact", "https://quenbrook.example/"};
// The sources a run asks, a comma list of their names.
inline constexpr STextSetting kSources{kSection, "Sources", "Google,Bing"};
// The answer format each service is asked in: "auto" tries its formats in turn, a
// format's name ("toolbar", "firefox"; "qsml", "as", "osjson") asks in that one only.
inline constexpr STextSetting kGoogleSuggestFormat{kSection, "Google Suggest Format", "auto"};
inline constexpr STextSetting kBingSuggestFormat{kSection, "Bing Suggest Format", "auto"};
// The caption a column heading is shown under: the entry is this prefix and the
// heading; the default is the heading itself.
inline constexpr STextSetting kHeadingAlias{kSection, "AKA-", ""};

// How deep a run goes (0 off, 1 on): the letters of the run's language instead of
// "a" to "z", the digits after them, and the modifier sets asked around the seed.
inline constexpr SIntSetting kLanguageLetters{kSection, "Language Letters", 0};
inline constexpr SIntSetting kDigits{kSection, "Digits", 0};
inline constexpr SIntSetting kExpandQuestions{kSection, "Expand Questions", 0};
inline constexpr SIntSetting kExpandPrepositions{kSection, "Expand Prepositions", 0};
inline constexpr SIntSetting kExpandComparisons{kSection, "Expand Comparisons", 0};
// The words of each modifier set and language, separated by commas: the entry is
// the set's name and the language code ("Questions en", "Prepositions de"); the
// default is the program's own list of that set and language.
inline constexpr const char* kModifiersSection = "Modifiers";
// The words keyword groups set aside, per language: the entry is the language code
// ("en", "de"), the words separated by commas; the default is the program's own list.
inline constexpr const char* kStopWordsSection = "Stop Words";

// A host's pacing: the section is the host name; seconds between two lookups.
inline constexpr SIntSetting kConnectionMinWait{"", "Connection Min Wait", 5};
inline constexpr SIntSetting kConnectionMaxWait{"", "Connection Max Wait", 20};

// The Language and Country boxes as the user left them.
inline constexpr STextSetting kLanguage{kSection, "Language", "en:English"};
inline constexpr STextSetting kCountry{kSection, "Country", "US"};

// The main window's place, a 44-byte placement record.
inline constexpr SBinarySetting kWindowPlacement{"CAppDialog", "WindowPlacement"};

// The folder last used for a kind of file: the entry is the file's extension
// ("txt", "csv"); the default is the user's documents folder and the wildcard.
inline constexpr const char* kFilePathSection = "File Path";

// The history of a keyword box, in a section of its own: "Count" items under
// the entries "1" to "Count", and the text shown.
inline constexpr const char* kKeywordHistorySection = "Base keywords";
inline constexpr SIntSetting kHistoryCount{"", "Count", 0};
inline constexpr STextSetting kHistorySelection{"", "Selection", ""};

// A list's look, in the list's section.
inline constexpr const char* kListSection = "List Ctrls";
inline constexpr const char* kResultsListSection = "Analyse";
inline constexpr const char* kMyKeywordsListSection = "My Keywords";
// The results list shows the positions as numbers instead of "x".
inline constexpr SIntSetting kShowPositions{"", "Show Positions", 0};
// The column layout (see ColumnSpec); empty means the list's own.
inline constexpr STextSetting kColumns{"", "Columns", ""};
// What the user made of the columns: their order with the widths he dragged (a column spec),
// and the columns he showed or hid by hand (column lists); the others follow the list's defaults.
inline constexpr STextSetting kColumnOrder{"", "Column Order", ""};
inline constexpr STextSetting kShownColumns{"", "Shown Columns", ""};
inline constexpr STextSetting kHiddenColumns{"", "Hidden Columns", ""};
// Row colours, 0x00BBGGRR.
inline constexpr SIntSetting kRowTextOdd{"", "Row Text Odd", 0};
inline constexpr SIntSetting kRowTextEven{"", "Row Text Even", 0};
inline constexpr SIntSetting kRowTextSpecial{"", "Row Text Special", 0};
inline constexpr SIntSetting kRowBackOdd{"", "Row Back Odd", 0xD0FFD0};
inline constexpr SIntSetting kRowBackEven{"", "Row Back Even", 0xFFFFFF};
inline constexpr SIntSetting kRowBackSpecial{"", "Row Back Special", 0xEBEBFF};
// The list's font, field by field, and its text colour.
inline constexpr STextSetting kFontFaceName{"", "Font lfFaceName", "Arial"};
inline constexpr SIntSetting kFontHeight{"", "Font lfHeight", -12};
inline constexpr SIntSetting kFontWidth{"", "Font lfWidth", 0};
inline constexpr SIntSetting kFontEscapement{"", "Font lfEscapement", 0};
inline constexpr SIntSetting kFontOrientation{"", "Font lfOrientation", 0};
inline constexpr SIntSetting kFontWeight{"", "Font lfWeight", 800};
inline constexpr SIntSetting kFontItalic{"", "Font lfItalic", 0};
inline constexpr SIntSetting kFontUnderline{"", "Font lfUnderline", 0};
inline constexpr SIntSetting kFontStrikeOut{"", "Font lfStrikeOut", 0};
inline constexpr SIntSetting kFontCharSet{"", "Font lfCharSet", 0};
inline constexpr SIntSetting kFontOutPrecision{"", "Font lfOutPrecision", 0};
inline constexpr SIntSetting kFontClipPrecision{"", "Font lfClipPrecision", 0};
inline constexpr SIntSetting kFontQuality{"", "Font lfQuality", 0};
inline constexpr SIntSetting kFontPitchAndFamily{"", "Font lfPitchAndFamily", 0};
inline constexpr SIntSetting kFontColor{"", "Font Color", 0};
}

// Reads and writes of a table entry, in its own section or in the one named.
int ReadSetting(const SIntSetting& setting);
int ReadSetting(const SIntSetting& setting, const QString& section);
QString ReadSetting(const STextSetting& setting);
QString ReadSetting(const STextSetting& setting, const QString& section);
QByteArray ReadSetting(const SBinarySetting& setting);
bool WriteSetting(const SIntSetting& setting, int value);
bool WriteSetting(const SIntSetting& setting, const QString& section, int value);
bool WriteSetting(const STextSetting& setting, const QString& value);
bool WriteSetting(const STextSetting& setting, const QString& section, const QString& value);
bool WriteSetting(const SBinarySetting& setting, const QByteArray& bytes);

// What `config` knows of a section whose entry names are all the program's own ("Settings"
// and the lists' sections): each entry with its default as text. Entries named by a prefix
// ("AKA-<heading>") count as known. Empty for a section of free names (hosts, modifiers, histories).
struct SKnownEntry {
    QString entry;
    QString defaultText;   // null when the entry has no default worth printing
};
QList<SKnownEntry> KnownEntries(const QString& section);
// Whether the section's entry names are all known (so an unknown one is a mistake).
bool IsFixedSection(const QString& section);
bool IsKnownEntry(const QString& section, const QString& entry);
// The known entry of the section nearest to entry in spelling (letter case ignored); empty when none.
QString ClosestKnownEntry(const QString& section, const QString& entry);
