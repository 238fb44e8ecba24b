#pragma once
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <vector>

class CGenericTableData;

// The results table on standard output, for people and for scripts.
enum class EOutputFormat {
    kTsv,    // a header line, then fields separated by TAB, lines ending in LF
    kCsv,    // RFC 4180: fields quoted where needed, lines ending in CR LF
    kJson,   // one array of objects keyed by column name; empty cells are null
};
std::optional<EOutputFormat> ParseOutputFormat(const QString& name);

// The printed columns in order: "#" (the row's place in the output, from 1),
// "Keyword", "Google", "Bing", then the further sources' positions and
// "Sources" when the table has them, "Count", "Strength", and "Modifier" when
// the table has it.
QStringList OutputColumns(const CGenericTableData& table);

// "COLUMN", "COLUMN:asc" or "COLUMN:desc" (a column that can be printed, other
// than "#", letter case ignored).
struct SOutputSort {
    QString column;
    bool ascending = true;
};
std::optional<SOutputSort> ParseOutputSort(const QString& text, QString* problem);

// Sorts the table as asked and returns the rows to print, at most limit of
// them. Ascending lists texts A to Z and numbers smallest first; rows without
// a value come last either way. A column that the table does not hold yet
// leaves the order alone.
std::vector<int> OrderRows(CGenericTableData& table, const std::optional<SOutputSort>& sort,
                           std::optional<qsizetype> limit = std::nullopt);

// Writes the given rows (all UTF-8); false when a write failed. Texts and
// numbers of the TSV and CSV forms read as the window shows them (the user's
// decimal separator), JSON numbers always take a point.
bool WriteResults(std::FILE* out, const CGenericTableData& table, const std::vector<int>& rows, EOutputFormat format);
