#pragma once
#include <QStringList>

// The entries of the language and country boxes, for the window and
// quenbrook-cli alike; the first of each is the default. A language is
// "code:Name"; the country "-" sends none.
const QStringList& MarketLanguages();
const QStringList& MarketCountries();
