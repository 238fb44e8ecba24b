#include "engine/SuggestServices.h"

#include "text/AsciiCase.h"
#include "text/TextServices.h"

namespace {
const QString kDroppedSuggestion = QStringLiteral("See how Live Search has evolved");
}

QString GoogleLanguageAndCountry(const QString& language, const QString& country)
{
    QString part;
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        part += QStringLiteral("&hl=") + language.left(colon);
    else if (language.size() == 2)
        part += QStringLiteral("&hl=") + language;
    const QString lowerCountry = country.toLower();
    if (lowerCountry != QLatin1String("-"))
        part += QStringLiteral("&gl=") + lowerCountry;
    return part;
}

QString BingMarket(const QString& language, const QString& country)
{
    if (country == QLatin1String("-"))
        return QString();
    QString code = ShortLanguageCode(language);
    if (code.isEmpty())
        code = QStringLiteral("en");
    return code + QLatin1Char('-') + country;
}

QString BuildGoogleAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return QStringLiteral("http://") + host + QStringLiteral("/complete/search?output=toolbar&q=") + query
        + GoogleLanguageAndCountry(language, country);
}

QString BuildBingPathAddress(const QString& host, const QString& path, const QString& query, const QString& language,
                             const QString& country)
{
    QString address = QStringLiteral("http://") + host + path + query;
    const QString market = BingMarket(language, country);
    if (!market.isEmpty())
        address += QStringLiteral("&market=") + market;
    return address;
}

QString BuildBingAddress(const QString& host, const QString& query, const QString& language, const QString& country)
{
    return BuildBingPathAddress(host, QStringLiteral("/qsml.aspx?query="), query, language, country);
}

QString ShortLanguageCode(const QString& language)
{
    const qsizetype colon = language.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString code = language.left(colon);
        return code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QString() : code;
    }
    return language.size() == 2 ? language : QString();
}

int ExtractBetween(const QString& answer, const QString& startMarker, const QString& endMarker, QStringList& items)
{
    // Walks the answer with a position instead of cutting copies, so a huge answer stays linear.
    int count = 0;
    qsizetype pos = 0;
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return 0;
    for (;;) {
        const qsizetype start = answer.indexOf(startMarker, pos);
        if (start < 0)
            break;
        const qsizetype itemStart = start + startMarker.size();
        const qsizetype end = answer.indexOf(endMarker, itemStart);
        if (end < 0)
            break;
        QString item = answer.mid(itemStart, end - itemStart);
        ReplaceEntities(item);
        if (!EqualsNoCase(item, kDroppedSuggestion)) {
            items.append(item);
            ++count;
        }
        pos = end + endMarker.size();
    }
    return count;
}

bool IsGoogleBlockPage(const QString& answer)
{
    return ContainsNoCase(answer, QStringLiteral("<title>Sorry...</title>"));
}
