#pragma once
#include "data/GenericTableData.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The results table of a run that asked further sources, the way a merge leaves it
// (the plain run's columns first, the further ones after them), with a keyword that
// needs quoting, a modifier and non-ASCII text; and the texts it is expected to give.
inline void FillSourcesTable(CGenericTableData& table)
{
    for (const char* name : {"Keyword", "Google", "Bing", "Count", "Strength", "DuckDuckGo", "YouTube", "Amazon",
                             "Wikipedia", "Sources", "Modifier"})
        table.AddColumn(QString::fromLatin1(name));
    struct SRow {
        const char* keyword;
        int google, bing, duckDuckGo, youTube, amazon, wikipedia;   // 0: no position
        int sources, count;
        float strength;   // below 0: none
        const char16_t* modifier;
    };
    const SRow rows[] = {
        {"red shoes", 1, 0, 3, 2, 0, 0, 3, 4, 1.5f, nullptr},
        {"red, \"big\" shoes", 0, 2, 0, 0, 1, 0, 2, 1, 0.5f, u"for"},
        {"rote Schuhe gr\u00f6\u00dfe \U0001F600", 0, 0, 0, 0, 0, 5, 1, 1, -1, nullptr},
    };
    for (const SRow& row : rows) {
        const int r = table.AddRow();
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QString::fromUtf8(row.keyword)));
        const std::pair<const char*, int> positions[]
            = {{"Google", row.google},   {"Bing", row.bing},     {"DuckDuckGo", row.duckDuckGo},
               {"YouTube", row.youTube}, {"Amazon", row.amazon}, {"Wikipedia", row.wikipedia}};
        for (const auto& [name, position] : positions)
            if (position)
                table.SetValue(r, QString::fromLatin1(name), CVariant::UI1(std::uint8_t(position)));
        table.SetValue(r, QStringLiteral("Sources"), CVariant::UI1(std::uint8_t(row.sources)));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(row.count));
        if (row.strength >= 0)
            table.SetValue(r, QStringLiteral("Strength"), CVariant::R4(row.strength));
        if (row.modifier)
            table.SetValue(r, QStringLiteral("Modifier"), CVariant::Text(row.modifier));
    }
}

// "All Columns To CSV File" of the whole table: every column in the table's order.
inline QString SourcesTableCsv()
{
    return QString::fromUtf8(
        "Keyword,Google,Bing,Count,Strength,DuckDuckGo,YouTube,Amazon,Wikipedia,Sources,Modifier\r\n"
        "red shoes,1,,4,1.5,3,2,,,3,\r\n"
        "\"red, \"\"big\"\" shoes\",,2,1,0.5,,,1,,2,for\r\n"
        "rote Schuhe gr\u00f6\u00dfe \U0001F600,,,1,,,,,5,1,\r\n");
}
