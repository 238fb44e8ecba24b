#pragma once
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <vector>

class CGenericHeadings;
class CGenericTableData;
class CKeywordFilter;
class CTableFileRows;
struct SWriteFailure;
enum class ETextEncoding;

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
QStringList OutputColumns(const CGenericHeadings& headings);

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

// The rows show and export choose: the sort, the filter's (nullptr or an inactive
// filter: every row), at most limit of them.
struct SRowChoice {
    std::optional<SOutputSort> sort;
    std::optional<qsizetype> limit;
    const CKeywordFilter* filter = nullptr;
};
enum class EPrintOutcome {
    kPrinted,
    kWriteFailed,
    kFilterTooComplex,   // the filter could not decide some row: nothing is printed
};

// Prints what WriteResults prints of the rows OrderRows and the filter choose of the
// whole table, reading the file a row at a time and never holding the table: without a
// sort or a filter each row is printed as it is read and reading ends at the limit;
// else each row keeps only its sort cell and its printed cells.
EPrintOutcome PrintResultsFile(std::FILE* out, CTableFileRows& file, const SRowChoice& choice, EOutputFormat format);

// Writes the bytes of "export csv-all" (AllColumnsCsvText in the encoding) of the file's
// first limit rows (all without one) to path, reading a row at a time. The number of
// rows written: 0 when there are none (the file is not touched), nothing when the write
// failed (failure says why).
std::optional<qsizetype> ExportAllColumnsCsv(CTableFileRows& file, std::optional<qsizetype> limit, const QString& path,
                                             ETextEncoding encoding, SWriteFailure* failure);
