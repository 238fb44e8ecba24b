#include "data/TableExportTexts.h"

#include "data/ExportTexts.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"

namespace {
constexpr qsizetype kMaxShownChars = 255;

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
    if (heading == QLatin1String("#"))
        return QString::number(row + 1);
    const QString text = table.GetText(row, heading);
    if (heading == QLatin1String(ResultColumns::kGoogle) || heading == QLatin1String(ResultColumns::kBing))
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
            return ResultsListText(table, rows[i], column < CsvColumns().size() ? CsvColumns()[column] : modifier);
        },
        table.FindHeading(modifier) >= 0);
}
