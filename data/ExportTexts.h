#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The text layouts in which keywords leave the program (clipboard, text and CSV
// files). Lines end in CR LF.

// The names of a column list: separated by runs of CR, LF, TAB, ";" and ",";
// names are not trimmed; "#" stands for the 1-based row number.
QStringList SplitColumnList(const QString& columnList);

// K1 CR LF K2 CR LF ... (the "Copy" button and "To Text File").
QString KeywordLinesText(const QStringList& keywords);

// K1|K2|...Kn| (a bar after every keyword, no line end).
QString BarListText(const QStringList& keywords);

// The first line of a CSV file, without its line end.
QString CsvHeaderLine();
// A CSV field: quoted (inner quotes doubled) when it holds a comma, a double
// quote or a line break, so such a keyword stays one field; otherwise as it is.
QString CsvField(const QString& text);
// Fields through CsvField joined with ",", without a line end (one record of RFC 4180).
QString CsvLine(const QStringList& fields);
// The header line and one line per row of fields, each line ending in CR LF.
QString CsvText(const QList<QStringList>& rows);
QString CsvText(const QList<QStringList>& rows, const QString& headerLine);
// The header line of a CSV file with a "Modifier" field after the positions.
QString CsvHeaderLineWithModifier();
// The CSV export of rows of a list: per row the shown texts of CsvColumns(),
// asked of `shown` by row and column index. An empty text is written "-"; a
// column the list does not have (no value) gives an empty field. withModifier
// adds the "Modifier" field (column index CsvColumns().size()), empty as it is.
const QStringList& CsvColumns();
QString CsvExportText(qsizetype rowCount,
                      const std::function<std::optional<QString>(qsizetype row, qsizetype column)>& shown,
                      bool withModifier = false);

// Rows of fields separated by TAB (table rows) or "," (list rows), each row ending in CR LF.
QString TableRowsText(const QList<QStringList>& rows);
QString ListRowsText(const QList<QStringList>& rows);

// A seed as a file name: characters that a path or the file system treats specially
// become "_", so that a seed never leads the file elsewhere.
QString FileNameOfSeed(const QString& seed);
