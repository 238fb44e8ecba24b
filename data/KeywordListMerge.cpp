/*
 * Appends the keywords a list lacks, compared with A to Z folded, in their given order and
 * spelling.
 */
#include "data/KeywordListMerge.h"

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
        // Recorded at once, so "Car" followed by "car" in keywords adds only "Car".
        known.insert(folded);
        mine.append(keyword);
        ++added;
    }
    if (appended)
        *appended = added;
    return mine;
}
