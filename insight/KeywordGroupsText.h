#pragma once
#include <QString>

struct SGroupingInput;
struct SGroupingResult;

// The groups as files and printouts; every form is text for UTF-8.

// One line per keyword under a header: Group, Keyword, then the group's figures
// (Size, Count, Strength, Sources, the best position per source, Modifier).
// RFC 4180 fields, CR LF line ends.
QString GroupsCsvText(const SGroupingInput& input, const SGroupingResult& groups);

// One array of the groups, each with its name, figures and keywords.
QString GroupsJsonText(const SGroupingInput& input, const SGroupingResult& groups);

// A header line "Keyword", "Group", then one line per keyword in table order:
// TAB between the fields and LF (tsv), or RFC 4180 with CR LF (csv).
QString KeywordGroupLines(const SGroupingInput& input, const SGroupingResult& groups, bool csv);
