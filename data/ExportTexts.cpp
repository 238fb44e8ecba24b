#include "data/ExportTexts.h"

#include "data/ResultColumns.h"

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

bool IsColumnListSeparator(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char(';')
        || c == QLatin1Char(',');
}

// The last row gets a line end too, and a separator inside a field is left as it is, so it reads
// as an extra column.
QString JoinedRows(const QList<QStringList>& rows, QChar separator)
{
    QString text;
    for (const QStringList& fields : rows)
        text += fields.join(separator) + kLineEnd;
    return text;
}
}

QStringList SplitColumnList(const QString& columnList)
{
    QStringList names;
    qsizetype start = -1;
    // Runs one step past the end, which counts as a separator, so the last name is closed too.
    // Runs of separators give no empty names, but spaces stay: "a;;b, c" gives "a", "b" and " c".
    for (qsizetype i = 0; i <= columnList.size(); ++i) {
        const bool separator = i == columnList.size() || IsColumnListSeparator(columnList[i]);
        if (!separator && start < 0)
            start = i;
        else if (separator && start >= 0) {
            names.append(columnList.mid(start, i - start));
            start = -1;
        }
    }
    return names;
}

QString KeywordLinesText(const QStringList& keywords)
{
    QString text;
    for (const QString& k : keywords)
        text += k + kLineEnd;
    return text;
}

// The bar follows every keyword, the last included: "a" and "b" give "a|b|".
QString BarListText(const QStringList& keywords)
{
    QString text;
    for (const QString& k : keywords)
        text += k + QLatin1Char('|');
    return text;
}

QString CsvHeaderLine()
{
    return QStringLiteral("Keyword,Google #,Bing #");
}

// Inner quotes are doubled before the outer pair is added, so the outer pair stays single: 5"
// pipe, red becomes "5"" pipe, red".
QString CsvField(const QString& text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvHeaderLineWithModifier()
{
    return CsvHeaderLine() + QStringLiteral(",Modifier");
}

QString CsvText(const QList<QStringList>& rows)
{
    return CsvText(rows, CsvHeaderLine());
}

QString CsvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += CsvField(fields[i]);
    }
    return line;
}

QString CsvText(const QList<QStringList>& rows, const QString& headerLine)
{
    QString text = headerLine + kLineEnd;
    for (const QStringList& fields : rows)
        text += CsvLine(fields) + kLineEnd;
    return text;
}

// The order must match CsvHeaderLine, as fields are placed by position alone. The size, 3, is also
// the column number under which CsvExportText asks for the modifier.
const QStringList& CsvColumns()
{
    static const QStringList columns{QString::fromLatin1(ResultColumns::kKeyword),
                                     QString::fromLatin1(ResultColumns::kGoogle),
                                     QString::fromLatin1(ResultColumns::kBing)};
    return columns;
}

QString CsvExportText(qsizetype rowCount,
                      const std::function<std::optional<QString>(qsizetype row, qsizetype column)>& shown,
                      bool withModifier)
{
    QList<QStringList> fieldRows;
    fieldRows.reserve(rowCount);
    for (qsizetype r = 0; r < rowCount; ++r) {
        QStringList fields;
        for (qsizetype c = 0; c < CsvColumns().size(); ++c) {
            const std::optional<QString> text = shown(r, c);
            // A missing cell gives an empty field, while a cell that is present but empty gives a
            // dash.
            fields.append(!text ? QString() : text->isEmpty() ? QStringLiteral("-") : *text);
        }
        // A row the letter walk found has no modifier: the field stays empty.
        if (withModifier)
            fields.append(shown(r, CsvColumns().size()).value_or(QString()));
        fieldRows.append(fields);
    }
    // The header must be chosen by the same flag as the fourth field, or rows and header would
    // differ in width.
    return withModifier ? CsvText(fieldRows, CsvHeaderLineWithModifier()) : CsvText(fieldRows);
}

QString TableRowsText(const QList<QStringList>& rows)
{
    return JoinedRows(rows, QLatin1Char('\t'));
}

QString ListRowsText(const QList<QStringList>& rows)
{
    return JoinedRows(rows, QLatin1Char(','));
}

QString FileNameOfSeed(const QString& seed)
{
    QString name = seed.trimmed();
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // No hidden file and no "." or "..".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.left(200);
}
