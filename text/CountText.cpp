/*
 * Writes the number, a space and the noun; 1 and -1 take the singular, every other count the
 * plural, as in "0 rows".
 */
#include "text/CountText.h"

#include <QLocale>

QString CountText(qint64 count, const QString& singular, const QString& plural, const QLocale* locale)
{
    const QString number = locale ? locale->toString(count) : QString::number(count);
    const QString noun = count == 1 || count == -1 ? singular
        : plural.isEmpty()                        ? singular + QLatin1Char('s')
                                                  : plural;
    return number + QLatin1Char(' ') + noun;
}
