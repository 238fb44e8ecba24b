#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class CColumnSnapshot;
class CGenericTableData;

// The export texts of the results table (see ExportTexts.h for the layouts).

// The text that the results list shows in the column headed heading: "#" the
// 1-based row number; a source's position column ("Google", "Bing",
// "DuckDuckGo"...) an "x" for a position (empty stays empty), or the position
// itself with showPositions; any other column the table's text cut to 255
// characters.
QString ResultsListText(const CGenericTableData& table, int row, const QString& heading, bool showPositions = false);

// Table rows of the named columns (a column list; "#" the row number, other
// names the table's texts, letter case ignored), for every row in table order
// or for the given rows in their order.
QString TableRowsText(const CGenericTableData& table, const QString& columnList);
QString TableRowsText(const CGenericTableData& table, const QString& columnList, const QList<int>& rows);

// The "Keyword" texts that the results list shows, for every row or the given rows.
QStringList ResultsKeywords(const CGenericTableData& table);
QStringList ResultsKeywords(const CGenericTableData& table, const QList<int>& rows);
// The same of the given rows of a copy of the "Keyword" column (rows past it give empty texts).
QStringList ResultsKeywords(const CColumnSnapshot& keywords, const std::vector<int>& rows);

// The CSV text of the results list: the header line, then per row the shown
// "Keyword", "Google" and "Bing" texts, "-" for an empty one, and the
// "Modifier" text when the table has that column.
QString ResultsCsvText(const CGenericTableData& table);
QString ResultsCsvText(const CGenericTableData& table, const QList<int>& rows);

// The "All Columns To CSV File" text: a header record of every column name of the
// table, in the table's order, then per row every column's text as the table words
// it (an empty cell stays empty); RFC 4180 quoting, records ending in CR LF.
QString AllColumnsCsvText(const CGenericTableData& table);
QString AllColumnsCsvText(const CGenericTableData& table, const QList<int>& rows);
// The same with the columns named first (the ones a list shows, in its order) leading;
// the others follow in the table's order. Names the table does not have are left out.
QString AllColumnsCsvText(const CGenericTableData& table, const QList<int>& rows, const QStringList& first);
