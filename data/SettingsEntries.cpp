/*
 * Moves values between the settings table and the profile store, and tells which entry names a
 * section may hold. The overloads without a section argument pass the setting's own section on to
 * those with one, which make the store call; binary settings go to the store directly.
 * KnownEntries is the base of the name checks: IsFixedSection, IsKnownEntry and ClosestKnownEntry
 * work from its lists, so a change there shows in all three.
 */
#include "data/SettingsEntries.h"

#include "data/SettingsStore.h"

#include <algorithm>

int ReadSetting(const SIntSetting& setting)
{
    // Fits only settings that name their section; for one whose section is empty, such as
    // kHistoryCount, the caller has to name it through the overload below.
    return ReadSetting(setting, setting.Section());
}

int ReadSetting(const SIntSetting& setting, const QString& section)
{
    return GetProfileInt(section, setting.Entry(), setting.defaultValue);
}

QString ReadSetting(const STextSetting& setting)
{
    return ReadSetting(setting, setting.Section());
}

QString ReadSetting(const STextSetting& setting, const QString& section)
{
    // Default() rather than the raw defaultValue, so that an empty default is handed over as a
    // null text.
    return GetProfileString(section, setting.Entry(), setting.Default());
}

QByteArray ReadSetting(const SBinarySetting& setting)
{
    return GetProfileBinary(setting.Section(), setting.Entry());
}

bool WriteSetting(const SIntSetting& setting, int value)
{
    return WriteSetting(setting, setting.Section(), value);
}

bool WriteSetting(const SIntSetting& setting, const QString& section, int value)
{
    return WriteProfileInt(section, setting.Entry(), value);
}

bool WriteSetting(const STextSetting& setting, const QString& value)
{
    return WriteSetting(setting, setting.Section(), value);
}

bool WriteSetting(const STextSetting& setting, const QString& section, const QString& value)
{
    return WriteProfileString(section, setting.Entry(), value);
}

bool WriteSetting(const SBinarySetting& setting, const QByteArray& bytes)
{
    return WriteProfileBinary(setting.Section(), setting.Entry(), bytes);
}

namespace {
SKnownEntry Known(const SIntSetting& setting)
{
    // Plain decimal, also for colours: 0xD0FFD0 becomes "13696976".
    return {setting.Entry(), QString::number(setting.defaultValue)};
}

SKnownEntry Known(const STextSetting& setting)
{
    return {setting.Entry(), QString::fromLatin1(setting.defaultValue)};
}

bool IsListSection(const QString& section)
{
    return section == QLatin1String(Settings::kListSection) || section == QLatin1String(Settings::kResultsListSection)
        || section == QLatin1String(Settings::kMyKeywordsListSection);
}

// Edits (insert, delete, replace) from one name to the other, letter case ignored.
qsizetype EditDistance(const QString& a, const QString& b)
{
    const QString x = a.toLower();
    const QString y = b.toLower();
    // After round i, row[j] is the number of edits between the first i letters of x and the first
    // j of y; one row is enough because a round needs only the round before. It starts as round 0,
    // where j letters have to be inserted.
    QList<qsizetype> row(y.size() + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= x.size(); ++i) {
        // Keeps the previous round's value at j - 1, which row[j - 1] has already lost.
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const qsizetype above = row[j];
            // The cheapest of deleting, inserting and replacing, the last free when the letters
            // match. For x "ab" and y "b", row goes from 0 1 to 1 1 to 2 1, so the distance is 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}
}

QList<SKnownEntry> KnownEntries(const QString& section)
{
    using namespace Settings;
    // Each entry of a fixed section belongs here, or `config` refuses it.
    if (section == QLatin1String(kSection))
        return {Known(kRunCount),
                Known(kStopLookupsAtCount),
                Known(kHttpTimeout),
                Known(kMaxSimulHttpConnections),
                Known(kGoogleSuggestHost),
                Known(kBingSuggestHost),
                Known(kDuckDuckGoSuggestHost),
                Known(kYouTubeSuggestHost),
                Known(kAmazonSuggestHost),
                Known(kWikipediaSuggestHost),
                Known(kBraveSuggestHost),
                Known(kYandexSuggestHost),
                Known(kEcosiaSuggestHost),
                Known(kQwantSuggestHost),
                Known(kStartpageSuggestHost),
                Known(kYahooSuggestHost),
                Known(kEbaySuggestHost),
                Known(kBaiduSuggestHost),
                Known(kNaverSuggestHost),
                Known(kGoogleMinInterval),
                Known(kBingMinInterval),
                Known(kDuckDuckGoMinInterval),
                Known(kYouTubeMinInterval),
                Known(kAmazonMinInterval),
                Known(kWikipediaMinInterval),
                Known(kBraveMinInterval),
                Known(kYandexMinInterval),
                Known(kEcosiaMinInterval),
                Known(kQwantMinInterval),
                Known(kStartpageMinInterval),
                Known(kYahooMinInterval),
                Known(kEbayMinInterval),
                Known(kBaiduMinInterval),
                Known(kNaverMinInterval),
                Known(kUserAgent),
                Known(kContact),
                Known(kSources),
                Known(kGoogleSuggestFormat),
                Known(kBingSuggestFormat),
                Known(kLanguageLetters),
                Known(kDigits),
                Known(kExpandQuestions),
                Known(kExpandPrepositions),
                Known(kExpandComparisons),
                Known(kLanguage),
                Known(kCountry)};
    // The lists share one set of names, so an entry added here becomes known in each list section.
    if (IsListSection(section))
        return {Known(kShowPositions), Known(kColumns),      Known(kColumnOrder), Known(kShownColumns),
                Known(kHiddenColumns),  Known(kRowTextOdd),       Known(kRowTextEven),
                Known(kRowTextSpecial), Known(kRowBackOdd),  Known(kRowBackEven),      Known(kRowBackSpecial),
                Known(kFontFaceName),   Known(kFontHeight),  Known(kFontWidth),        Known(kFontEscapement),
                Known(kFontOrientation), Known(kFontWeight), Known(kFontItalic),       Known(kFontUnderline),
                Known(kFontStrikeOut),  Known(kFontCharSet), Known(kFontOutPrecision), Known(kFontClipPrecision),
                Known(kFontQuality),    Known(kFontPitchAndFamily), Known(kFontColor)};
    // The empty result marks a section of free names; IsFixedSection relies on it.
    return {};
}

bool IsFixedSection(const QString& section)
{
    return !KnownEntries(section).isEmpty();
}

bool IsKnownEntry(const QString& section, const QString& entry)
{
    // KnownEntries does not list the heading aliases, so the prefix alone decides: "AKA-" with
    // anything after it is known, in this section only.
    if (section == QLatin1String(Settings::kSection) && entry.startsWith(Settings::kHeadingAlias.Entry()))
        return true;
    // Letter case counts here, unlike in ClosestKnownEntry: "http timeout" is unknown, yet its
    // closest entry is "HTTP Timeout" at distance 0.
    for (const SKnownEntry& known : KnownEntries(section))
        if (known.entry == entry)
            return true;
    return false;
}

QString ClosestKnownEntry(const QString& section, const QString& entry)
{
    QString closest;
    qsizetype best = -1;
    for (const SKnownEntry& known : KnownEntries(section)) {
        const qsizetype distance = EditDistance(known.entry, entry);
        // The strict comparison keeps the earlier entry on a tie, so the order in KnownEntries
        // decides. No distance is too large: a fixed section gives some name for whatever was
        // typed.
        if (best < 0 || distance < best) {
            best = distance;
            closest = known.entry;
        }
    }
    return closest;
}
