#pragma once

// The columns of the results table, as the table, the list files, the lists and
// the exports name them.
namespace ResultColumns {
inline constexpr char kKeyword[] = "Keyword";
inline constexpr char kGoogle[] = "Google";
inline constexpr char kBing[] = "Bing";
inline constexpr char kYahoo[] = "Yahoo";
// The positions of the sources beyond Google and Bing, each named after its source.
inline constexpr char kDuckDuckGo[] = "DuckDuckGo";
inline constexpr char kYouTube[] = "YouTube";
inline constexpr char kAmazon[] = "Amazon";
inline constexpr char kWikipedia[] = "Wikipedia";
// Every source's position column, in the order of the sources.
inline constexpr const char* kPositionColumns[] = {kGoogle, kBing, kDuckDuckGo, kYouTube, kAmazon, kWikipedia};
// How many sources listed the row; made by the first run that asks a source beyond Google
// and Bing, and kept up to date by every merge into a table that has it.
inline constexpr char kSources[] = "Sources";
inline constexpr char kCount[] = "Count";
// The order of the latest merge.
inline constexpr char kSid[] = "SID";
inline constexpr char kStrength[] = "Strength";
// The modifier of the lookup that first found the row; empty for the letter walk.
inline constexpr char kModifier[] = "Modifier";
// The seed of the run that first found the row, and the start (an OLE date, local time) of the
// first and the latest run that found it; a table from before they were kept has them empty.
inline constexpr char kSeed[] = "Seed";
inline constexpr char kFirstSeen[] = "First Seen";
inline constexpr char kLastSeen[] = "Last Seen";
// The columns a plain run never makes: the lists and printouts show each only once the table has it.
inline constexpr const char* kOptionalColumns[] = {kDuckDuckGo, kYouTube, kAmazon, kWikipedia, kSources, kModifier};
}
