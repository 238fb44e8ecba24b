/*
 * Derives a seed's base phrases by dropping stop words and swapping a remaining pair.
 * BasePhrasesFromSeed lets CountWords pass single words through untouched, then splits, filters
 * and rejoins the others. Stop words match whole words regardless of case, against a list that is
 * split from one text on first use and then kept.
 */
#include "engine/SeedAnalysis.h"

#include "text/AsciiCase.h"

namespace {
// 137 words (135 different). Begins with a space and ends with ",", as the list always has.
const QString kStopWordText = QStringLiteral(
    " while more said similar cached per _ co inc edu including I'm than says reported based com net org 000 why llc "
    "us into let's 's s' 't 00 don't their his them they have ltd doesn't does its too im en und la de at where how "
    "can from so will was any did be has that this my you with our your get want we up if all not as also do no me "
    "only in an is for are the but i or to and of it he she her his on \u2022 by 0 1 2 3 4 5 6 7 8 9 a b c d e f g h "
    "i j k l m n o p q r s t u v w x y z $ #183 nbsp ,");

bool IsStopWord(const QString& word)
{
    for (const QString& stop : StopWords()) {
        if (EqualsNoCase(word, stop))
            return true;
    }
    return false;
}
}

int CountWords(const QString& text)
{
    const QString t = text.trimmed().left(256);
    if (t.isEmpty())
        return 0;
    int count = 1;
    // Counts word starts, a space followed by another character, so two spaces in a row count
    // once. Ending one short ignores a space left last by the cut at 256.
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ') && t[i + 1] != QLatin1Char(' '))
            ++count;
    }
    return count;
}

QStringList SplitAtSpaces(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QStringList& StopWords()
{
    static const QStringList words = SplitAtSpaces(kStopWordText);
    return words;
}

QStringList BasePhrasesFromSeed(const QString& seed)
{
    QStringList phrases{seed};
    if (CountWords(seed) <= 1)
        return phrases;
    QStringList words = SplitAtSpaces(seed);
    // Backwards, so that a removal does not shift the words still to be checked.
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        if (IsStopWord(words[i]))
            words.removeAt(i);
    }
    QString reduced;
    for (const QString& w : words)
        reduced += w + QLatin1Char(' ');
    reduced = reduced.trimmed();
    if (!EqualsNoCase(reduced, seed))
        phrases.append(reduced);
    // "the red shoes" gives itself, "red shoes" and "shoes red"; "red shoes" equals its reduced
    // form, so only "shoes red" is added.
    if (words.size() == 2)
        phrases.append(words[1] + QLatin1Char(' ') + words[0]);
    return phrases;
}
