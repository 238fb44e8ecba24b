/*
 * Turns table rows into text: single list cells, keyword lists, column-list text and two kinds of
 * CSV. The overloads without rows pass every row, in table order, to the ones that take a row
 * list. Keywords and the results CSV built from a table get their cells through ResultsListText,
 * and so share its shortening and its position marks; TableRowsText and AllColumnsCsvText take the
 * full cell text.
 */
#include "data/TableExportTexts.h"

#include "data/ColumnSnapshot.h"
#include "data/ExportTexts.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"

namespace {
constexpr qsizetype kMaxShownChars = 255;

bool IsPositionColumn(const QString& heading)
{
    for (const char* name : ResultColumns::kPositionColumns)
        if (heading == QLatin1String(name))
            return true;
    return false;
}

QList<int> AllRows(const CGenericTableData& table)
{
    QList<int> rows;
    rows.reserve(table.GetRowCount());
    for (int r = 0; r < table.GetRowCount(); ++r)
        rows.append(r);
    return rows;
}
}

QString ResultsListText(const CGenericTableData& table, int row, const QString& heading, bool showPositions)
{
    if (row < 0 || row >= table.GetRowCount())
        return QString();
    // The number is worked out from the row, not looked up in the table: row 0 reads "1".
    if (heading == QLatin1String("#"))
        return QString::number(row + 1);
    const QString text = table.GetText(row, heading);
    // With showPositions off, a filled position cell shows only "x" and an empty one stays empty.
    // Position texts are returned before the cut below, so they keep their full length.
    if (IsPositionColumn(heading))
        return text.isEmpty() || showPositions ? text : QStringLiteral("x");
    return text.left(kMaxShownChars);
}

QString TableRowsText(const CGenericTableData& table, const QString& columnList)
{
    return TableRowsText(table, columnList, AllRows(table));
}

QString TableRowsText(const CGenericTableData& table, const QString& columnList, const QList<int>& rows)
{
    const QStringList names = SplitColumnList(columnList);
    QList<QStringList> fieldRows;
    fieldRows.reserve(rows.size());
    for (const int r : rows) {
        QStringList fields;
        // "#" counts from the row's place in the table, not in rows: row 7 gives "8" even when it
        // is the first one asked for.
        for (const QString& name : names)
            fields.append(name == QLatin1String("#") ? QString::number(r + 1) : table.GetText(r, name));
        fieldRows.append(fields);
    }
    return TableRowsText(fieldRows);
}

QStringList ResultsKeywords(const CGenericTableData& table)
{
    return ResultsKeywords(table, AllRows(table));
}

QStringList ResultsKeywords(const CGenericTableData& table, const QList<int>& rows)
{
    QStringList keywords;
    keywords.reserve(rows.size());
    for (const int r : rows)
        keywords.append(ResultsListText(table, r, QString::fromLatin1(ResultColumns::kKeyword)));
    return keywords;
}

QStringList ResultsKeywords(const CColumnSnapshot& keywords, const std::vector<int>& rows)
{
    QStringList texts;
    texts.reserve(qsizetype(rows.size()));
    for (const int r : rows) {
        // A row outside the snapshot or without a cell still adds an empty text, so texts[i]
        // belongs to rows[i]. The cut is the one ResultsListText makes.
        const CGenericData* cell = r >= 0 && r < keywords.RowCount() ? keywords.Cell(r) : nullptr;
        texts.append(cell ? cell->Value().ToDisplayText().left(kMaxShownChars) : QString());
    }
    return texts;
}

QString ResultsCsvText(const CGenericTableData& table)
{
    return ResultsCsvText(table, AllRows(table));
}

QString ResultsCsvText(const CGenericTableData& table, const QList<int>& rows)
{
    const QString modifier = QString::fromLatin1(ResultColumns::kModifier);
    return CsvExportText(
        rows.size(),
        [&](qsizetype i, qsizetype column) -> std::optional<QString> {
            // An index past the end of CsvColumns() stands for the modifier column; the last
            // argument tells whether the table has one.
            return ResultsListText(table, rows[i], column < CsvColumns().size() ? CsvColumns()[column] : modifier);
        },
        table.FindHeading(modifier) >= 0);
}

QString AllColumnsCsvText(const CGenericTableData& table)
{
    return AllColumnsCsvText(table, AllRows(table));
}

QString AllColumnsCsvText(const CGenericTableData& table, const QList<int>& rows)
{
    return AllColumnsCsvText(table, rows, QStringList());
}

// The columns named in first lead, in that order, and the others follow in table order. Unknown
// and repeated names are dropped: with columns A, B, C, a first of C, X, C gives C, A, B.
QString AllColumnsCsvText(const CGenericTableData& table, const QList<int>& rows, const QStringList& first)
{
    QList<int> columns;
    for (const QString& name : first) {
        const int c = table.FindHeading(name);
        if (c >= 0 && !columns.contains(c))
            columns.append(c);
    }
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        if (!columns.contains(c))
            columns.append(c);
    }
    QStringList names;
    for (const int c : columns)
        names.append(table.GetHeading(c));
    const QLatin1String lineEnd("\r\n");
    QString text = CsvLine(names) + lineEnd;
    QStringList fields;
    for (const int r : rows) {
        // A row outside the table gets no line at all, so there may be fewer lines than rows.
        if (r < 0 || r >= table.GetRowCount())
            continue;
        // Cells by their index: a million rows do not look every column up by its name.
        const CGenericDataRow& row = table.GetRow(r);
        fields.clear();
        for (const int c : columns) {
            const CGenericData* cell = row.CellAt(c);
            // A missing cell still takes up a field, or the later ones would slip under the wrong
            // headings.
            fields.append(cell ? cell->Value().ToDisplayText() : QString());
        }
        text += CsvLine(fields) + lineEnd;
    }
    return text;
}
