#pragma once
#include <QString>

class QLocale;

// A count with its noun in the right number: "1 row", "2 rows", "1 duplicate". The plural
// is the singular with an "s" unless given; with a locale the count is written in its
// digit groups ("4,200 lookups").
QString CountText(qint64 count, const QString& singular, const QString& plural = QString(),
                  const QLocale* locale = nullptr);
