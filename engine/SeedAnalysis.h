#pragma once
#include <QString>
#include <QStringList>

// The word count of a phrase: trimmed, at most its first 256 characters, words
// separated by spaces only (tabs do not separate).
int CountWords(const QString& text);

// The words of a text separated by runs of spaces; no empty words.
QStringList SplitAtSpaces(const QString& text);

// The stop words that the seed reduction drops.
const QStringList& StopWords();

// The base phrases of a seed: the seed itself, then (for more than one word) the
// seed without its stop words when that differs, then the two remaining words
// swapped when exactly two remain.
QStringList BasePhrasesFromSeed(const QString& seed);
