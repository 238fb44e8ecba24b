/*
 * Merges a keyword list or results table into another, adding only keywords the target lacks. Both
 * functions gather the target's keywords in a set, A to Z folded, then append each unknown one and
 * add it to the set. Existing entries keep their order.
 */
#include "data/KeywordListMerge.h"

#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "text/AsciiCase.h"

#include <QSet>

QStringList WithNewKeywords(QStringList mine, const QStringList& keywords, int* appended)
{
    QSet<QString> known;
    known.reserve(mine.size() + keywords.size());
    for (const QString& keyword : std::as_const(mine))
        known.insert(AsciiLower(keyword));
    int added = 0;
    for (const QString& keyword : keywords) {
        const QString folded = AsciiLower(keyword);
        if (known.contains(folded))
            continue;
        // Catches repeats within keywords too: if mine holds "tea", then "Tea", "Milk", "milk"
        // append just "Milk", and added is 1.
        known.insert(folded);
        mine.append(keyword);
        ++added;
    }
    if (appended)
        *appended = added;
    return mine;
}

int AppendNewRows(CGenericTableData& mine, const CGenericTableData& theirs)
{
    const QString keywordColumn = QString::fromLatin1(ResultColumns::kKeyword);
    const QString sidColumn = QString::fromLatin1(ResultColumns::kSid);
    QSet<QString> known;
    known.reserve(mine.GetRowCount() + theirs.GetRowCount());
    for (int row = 0; row < mine.GetRowCount(); ++row)
        known.insert(AsciiLower(mine.GetValue(row, keywordColumn).TextValue()));
    const int keywordIndex = theirs.FindHeading(keywordColumn);
    int added = 0;
    for (int from = 0; from < theirs.GetRowCount(); ++from) {
        const CVariant keyword = theirs.GetRow(from).GetCell(keywordIndex);
        const QString folded = AsciiLower(keyword.TextValue());
        if (keyword.IsEmpty() || known.contains(folded))
            continue;
        known.insert(folded);
        const int row = mine.AddRow();
        const CGenericDataRow& cells = theirs.GetRow(from);
        // Cells go over by column name, as the tables may order columns differently; SetValue
        // creates a missing column, but an empty cell creates none.
        for (int column = 0; column < cells.GetSize(); ++column) {
            const CVariant value = cells.GetCell(column);
            if (!value.IsEmpty())
                mine.SetValue(row, theirs.GetHeading(column), value);
        }
        // Must follow the copy, so the row's index here replaces the value from theirs; the check
        // avoids creating the column.
        if (mine.FindHeading(sidColumn) >= 0)
            mine.SetValue(row, sidColumn, CVariant::I4(row));
        ++added;
    }
    return added;
}
