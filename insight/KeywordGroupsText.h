#pragma once
#include <QString>

#include <functional>

struct SGroupingInput;
struct SGroupingResult;

// The groups as files and printouts; every form is text for UTF-8.

// One line per keyword under a header: Group, Keyword, then the group's figures
// (Size, Count, Strength, Sources, the best position per source, Modifier).
// RFC 4180 fields, CR LF line ends.
QString GroupsCsvText(const SGroupingInput& input, const SGroupingResult& groups);

// One array of the groups, each with its name, figures and keywords.
QString GroupsJsonText(const SGroupingInput& input, const SGroupingResult& groups);

// The same two texts a piece at a time, for a file written while it is made: sink is
// given each piece (whole lines, or whole groups' keywords) with the number of keywords
// written so far, and returns false to stop. False when sink stopped it.
using GroupsTextSink = std::function<bool(const QString& piece, qsizetype keywordsDone)>;
bool GroupsCsvPieces(const SGroupingInput& input, const SGroupingResult& groups, const GroupsTextSink& sink);
bool GroupsJsonPieces(const SGroupingInput& input, const SGroupingResult& groups, const GroupsTextSink& sink);

// A header line "Keyword", "Group", then one line per keyword in table order:
// TAB between the fields and LF (tsv), or RFC 4180 with CR LF (csv).
QString KeywordGroupLines(const SGroupingInput& input, const SGroupingResult& groups, bool csv);
