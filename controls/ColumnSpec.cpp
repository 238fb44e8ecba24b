/*
 * Translates between column entries and their text form, "Keyword:w120f" being heading "Keyword",
 * width 120, fixed. ParseColumnSpec leaves the splitting to SplitColumnList and the number to
 * LeadingInteger. ColumnLayoutText writes the same form back, but drops widths of 0 or less
 * together with their fixed mark.
 */
#include "controls/ColumnSpec.h"

#include "data/ExportTexts.h"

#include <limits>

namespace {
const QString kWidthMark = QStringLiteral(":w");
constexpr qsizetype kMaxHeadingLength = 255;

bool IsCSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}
}

int LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so value stays far below the long long limit however many
        // digits follow. "-2147483648" also ends here and still gets its exact value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

QList<SColumnSpecEntry> ParseColumnSpec(const QString& spec)
{
    QList<SColumnSpecEntry> columns;
    // A column spec shares its separators with a column list.
    for (const QString& entry : SplitColumnList(spec)) {
        SColumnSpecEntry column;
        const qsizetype mark = entry.indexOf(kWidthMark);
        if (mark < 0) {
            column.heading = entry;
        } else {
            column.heading = entry.left(mark);
            QStringView width = QStringView(entry).mid(mark + kWidthMark.size());
            const qsizetype fixedMark = width.indexOf(QLatin1Char('f'));
            if (fixedMark >= 0) {
                column.fixed = true;
                width = width.left(fixedMark);
            }
            // Nothing readable after ":w" gives 0, not the default of 100.
            column.width = LeadingInteger(width);
        }
        columns.append(column);
    }
    return columns;
}

QString ColumnLayoutText(const QList<SColumnSpecEntry>& columns)
{
    QString text;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const SColumnSpecEntry& column = columns[i];
        if (i > 0)
            text += QLatin1Char(',');
        text += column.heading.left(kMaxHeadingLength);
        if (column.width > 0) {
            text += kWidthMark + QString::number(column.width);
            if (column.fixed)
                text += QLatin1Char('f');
        }
    }
    // Columns at the end with neither heading nor width leave bare commas, which go here; such
    // columns in the middle keep theirs.
    while (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}
