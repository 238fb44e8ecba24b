#include "engine/Markets.h"

const QStringList& MarketLanguages()
{
    static const QStringList languages{QStringLiteral("en:English"), QStringLiteral("de:German"),
                                       QStringLiteral("it:Italian"), QStringLiteral("fr:French"),
                                       QStringLiteral("es:Spanish"), QStringLiteral("nl:Dutch")};
    return languages;
}

const QStringList& MarketCountries()
{
    static const QStringList countries{QStringLiteral("US"), QStringLiteral("UK"), QStringLiteral("DE"),
                                       QStringLiteral("FR"), QStringLiteral("IT"), QStringLiteral("AU"),
                                       QStringLiteral("CA"), QStringLiteral("ES"), QStringLiteral("NL"),
                                       QStringLiteral("IN"), QStringLiteral("-")};
    return countries;
}
