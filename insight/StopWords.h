#pragma once
#include <QString>
#include <QStringList>

// Words that never name a keyword group: articles, pronouns, question words and
// the like. The settings store keeps one entry per language in the section
// "Stop Words" (the entry is the language code: "en", "de"), the words separated
// by commas; these defaults when the entry is missing.
QStringList DefaultStopWords(const QString& languageCode);
QStringList StopWords(const QString& languageCode);
void WriteStopWords(const QString& languageCode, const QStringList& words);

// The Snowball stemmer's name for a language code ("english" for "en"); empty
// for a language without one, whose words are then grouped as written.
const char* StemmerName(const QString& languageCode);
