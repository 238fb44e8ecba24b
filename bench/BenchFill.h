#pragma once
// The results table the benchmarks of the lists, the window and the sorts share.
#include "data/GenericTableData.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

// Keywords as a harvest gives them: the seed, then one to three words of a
// vocabulary and sometimes a number, in random order; "SID" is the merge
// order. With sharedStems the words after the seed come from only six, so
// most keywords share long beginnings (the hard case for a text sort).
inline void Fill(CGenericTableData& table, int rows, bool sharedStems = false)
{
    QRandomGenerator random(7);
    QStringList vocabulary;
    if (sharedStems) {
        vocabulary = {QStringLiteral("red"),   QStringLiteral("shoes"),   QStringLiteral("sale"),
                      QStringLiteral("cheap"), QStringLiteral("Running"), QStringLiteral("women")};
    } else {
        for (int w = 0; w < 5000; ++w) {
            QString word;
            const int length = 3 + random.bounded(7);
            for (int i = 0; i < length; ++i)
                word += QChar(char16_t(u'a' + random.bounded(26)));
            vocabulary.append(word);
        }
    }
    QSet<QString> seen;
    for (int r = 0; r < rows; ++r) {
        QString keyword = QStringLiteral("red shoes");
        const int words = sharedStems ? 4 : 1 + random.bounded(3);
        for (int w = 0; w < words; ++w)
            keyword += QLatin1Char(' ') + vocabulary[random.bounded(int(vocabulary.size()))];
        if (sharedStems || random.bounded(4) == 0)
            keyword += QLatin1Char(' ') + QString::number(random.generate() % 100000);
        // A results table holds each keyword once (merging finds it), so a repeat gets a number.
        if (seen.contains(keyword))
            keyword += QLatin1Char(' ') + QString::number(r);
        seen.insert(keyword);
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(keyword));
        if (r % 3 != 0)
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(1 + r % 10)));
        if (r % 2 == 0)
            table.SetValue(r, QStringLiteral("Bing"), CVariant::UI1(std::uint8_t(1 + r % 8)));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(1 + r % 4));
        table.SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
        // Four runs, the latest found every tenth row.
        table.SetValue(r, QStringLiteral("Last Seen"), CVariant::Date(46000.0 + (r % 10 == 0 ? 3 : r % 3)));
    }
}
