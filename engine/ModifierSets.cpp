/*
 * Holds the words that a run puts around its seed, per modifier set and language, with a built-in
 * table behind the settings. A read builds the entry name, takes the stored text or the defaults
 * joined by commas, and passes either through SplitModifiers, so both are cleaned by the same
 * rules. A write joins the words as they are and leaves the cleaning to the next read.
 */
#include "engine/ModifierSets.h"

#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QHash>

namespace {
const QString kSection = QString::fromLatin1(Settings::kModifiersSection);

struct SDefaults {
    const char* questions;
    const char* prepositions;
    const char* comparisons;
};

// Words people put around a topic when they search, per language of the language box.
const QHash<QString, SDefaults>& DefaultTable()
{
    // Built on the first call and kept until the program ends. The words are plain char literals
    // with letters such as "ü" in them, so DefaultModifiers decodes them as UTF-8.
    static const QHash<QString, SDefaults> table{
        {QStringLiteral("en"),
         {"how,what,why,where,when,which,who,will,are,can,is", "for,with,without,to,near",
          "vs,versus,or,and,like"}},
        {QStringLiteral("de"),
         {"wie,was,warum,wo,wann,welche,wer,wird,sind,kann,ist", "für,mit,ohne,zu,in der nähe",
          "vs,versus,oder,und,wie"}},
        {QStringLiteral("it"),
         {"come,cosa,perché,dove,quando,quale,chi,sarà,sono,può,è", "per,con,senza,a,vicino",
          "vs,contro,o,e,come"}},
        {QStringLiteral("fr"),
         {"comment,quoi,pourquoi,où,quand,quel,qui,sera,sont,peut,est", "pour,avec,sans,à,près de",
          "vs,contre,ou,et,comme"}},
        {QStringLiteral("es"),
         {"cómo,qué,por qué,dónde,cuándo,cuál,quién,será,son,puede,es", "para,con,sin,a,cerca de",
          "vs,contra,o,y,como"}},
        {QStringLiteral("nl"),
         {"hoe,wat,waarom,waar,wanneer,welke,wie,zal,zijn,kan,is", "voor,met,zonder,naar,bij",
          "vs,versus,of,en,zoals"}},
    };
    return table;
}
}

QString ModifierSetName(EModifierSet set)
{
    switch (set) {
    case EModifierSet::kQuestions: return QStringLiteral("questions");
    case EModifierSet::kPrepositions: return QStringLiteral("prepositions");
    case EModifierSet::kComparisons: return QStringLiteral("comparisons");
    }
    return QString();
}

bool ModifierSetGoesBefore(EModifierSet set)
{
    return set == EModifierSet::kQuestions;
}

QString ModifierEntryName(EModifierSet set, const QString& languageCode)
{
    // The result is the key of a stored entry: with another spelling or capital, words saved
    // earlier would no longer be found.
    QString name = ModifierSetName(set);
    name[0] = name[0].toUpper();
    return name + QLatin1Char(' ') + languageCode;
}

QStringList SplitModifiers(const QString& text)
{
    QStringList words;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // simplified() also reduces inner white space to one space, so "in  der nähe" stays one
        // entry, "in der nähe". Repeats are compared with letter case: "How" and "how" are both
        // kept.
        const QString word = part.simplified();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

QStringList DefaultModifiers(EModifierSet set, const QString& languageCode)
{
    const auto found = DefaultTable().constFind(languageCode);
    if (found == DefaultTable().constEnd())
        return {};
    const char* words = set == EModifierSet::kQuestions ? found->questions
        : set == EModifierSet::kPrepositions            ? found->prepositions
                                                        : found->comparisons;
    return SplitModifiers(QString::fromUtf8(words));
}

QStringList Modifiers(EModifierSet set, const QString& languageCode)
{
    return SplitModifiers(GetProfileString(kSection, ModifierEntryName(set, languageCode),
                                           DefaultModifiers(set, languageCode).join(QLatin1Char(','))));
}

void WriteModifiers(EModifierSet set, const QString& languageCode, const QStringList& words)
{
    // A word must not hold a comma itself: "a,b" would come back as two words.
    WriteProfileString(kSection, ModifierEntryName(set, languageCode), words.join(QLatin1Char(',')));
}
