#include "engine/HarvestOptions.h"

#include "data/SettingsStore.h"

#include <QStringList>

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kLanguageLetters = QStringLiteral("Language Letters");
const QString kDigits = QStringLiteral("Digits");
}

SHarvestOptions SHarvestOptions::FromSettings()
{
    SHarvestOptions options;
    options.languageLetters = GetProfileInt(kSettings, kLanguageLetters, 0) != 0;
    options.digits = GetProfileInt(kSettings, kDigits, 0) != 0;
    return options;
}

void SHarvestOptions::WriteToSettings() const
{
    WriteProfileInt(kSettings, kLanguageLetters, languageLetters ? 1 : 0);
    WriteProfileInt(kSettings, kDigits, digits ? 1 : 0);
}

bool SHarvestOptions::ParseLetters(const QString& list, QString& problem)
{
    languageLetters = false;
    digits = false;
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        if (word == QLatin1String("language")) {
            languageLetters = true;
        } else if (word == QLatin1String("digits")) {
            digits = true;
        } else if (word != QLatin1String("none")) {
            problem = QStringLiteral("unknown letters \"%1\" (language, digits or none)").arg(word);
            return false;
        }
    }
    return true;
}
