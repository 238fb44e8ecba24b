#pragma once
#include <QString>
#include <QStringList>

// What follows a base phrase in a service's chain after the phrase alone: the
// letters of the walk, "a" to "z" unless the run asks for the letters of its
// language and for the digits.
class CLookupWalk {
public:
    // "a" to "z".
    CLookupWalk();

    // languageText is the entry of the language box ("de:German"); with
    // languageLetters the walk takes that language's lower-case letters in its
    // collation order, with digits "0" to "9" follow the letters.
    void SetUp(const QString& languageText, bool languageLetters, bool digits);

    int LetterCount() const { return int(m_letters.size()); }
    // Letter number index, 1-based; empty outside 1..LetterCount().
    QString Letter(int index) const { return m_letters.value(index - 1); }
    const QStringList& Letters() const { return m_letters; }

    static QStringList AsciiLetters();
    // The lower-case letters of a language (ICU's standard exemplar characters,
    // letter sequences such as Dutch "ij" included) in its collation order;
    // "a" to "z" when ICU knows no letters for the code.
    static QStringList LanguageLetters(const QString& languageCode);
    // The code of a language box entry: the text before ":", or the whole text; "en" when empty.
    static QString LanguageCode(const QString& languageText);

private:
    QStringList m_letters;
};
