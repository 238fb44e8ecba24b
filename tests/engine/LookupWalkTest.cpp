/*
 * Checks which letters a lookup walk goes through for a language and its options, and how the
 * command line's text sets those options. Both tests run a table of cases, each on fresh objects,
 * so no case inherits a flag or a letter list from the one before.
 */
#include "engine/LookupWalk.h"
#include "engine/HarvestOptions.h"

#include <gtest/gtest.h>

namespace {
// Decodes UTF-8 before splitting, as many of the letters are not ASCII. Entries need exactly one
// space between them, because a second one would add an empty letter.
QStringList Split(const char* utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char(' '));
}

TEST(LookupWalk, LettersOfTheLanguageInItsOrderThenDigits)
{
    const QStringList az = Split("a b c d e f g h i j k l m n o p q r s t u v w x y z");
    const struct {
        const char* language;
        bool languageLetters, digits;
        QStringList letters;
    } cases[] = {
        {"en:English", false, false, az},
        {"de:German", false, false, az},   // the option off: "a" to "z" whatever the language
        {"en:English", true, false, az},
        {"de:German", true, false, Split("a ä b c d e f g h i j k l m n o ö p q r s ß t u ü v w x y z")},
        {"fr:French", true, false,
         Split("a à â æ b c ç d e é è ê ë f g h i î ï j k l m n o ô œ p q r s t u ù û ü v w x y ÿ z")},
        {"es:Spanish", true, false, Split("a á b c d e é f g h i í j k l m n ñ o ó p q r s t u ú ü v w x y z")},
        {"es:Spanish", true, true,
         Split("a á b c d e é f g h i í j k l m n ñ o ó p q r s t u ú ü v w x y z 0 1 2 3 4 5 6 7 8 9")},
        {"en:English", false, true, az + Split("0 1 2 3 4 5 6 7 8 9")},
        {"xx:Nowhere", true, false, az},   // ICU knows no letters: "a" to "z"
    };
    for (const auto& c : cases) {
        CLookupWalk walk;
        SHarvestOptions options;
        options.languageLetters = c.languageLetters;
        options.digits = c.digits;
        walk.SetUp(QString::fromUtf8(c.language), options);
        // The whole list is compared, so order counts: an accented letter must follow its base
        // letter, and digits must come last.
        EXPECT_EQ(walk.Letters(), c.letters) << c.language << c.languageLetters << c.digits;
        // Letter counts from 1, so the last valid position equals LetterCount. One step further
        // gives an empty string: with "a" to "z", position 27.
        EXPECT_EQ(walk.Letter(1), c.letters.first());
        EXPECT_EQ(walk.Letter(walk.LetterCount() + 1), QString());
    }
    // Dutch letter sequences stay one step of the walk.
    EXPECT_TRUE(CLookupWalk::LanguageLetters(QStringLiteral("nl")).contains(QStringLiteral("ij")));
}

// "none" is a valid choice that turns both options off, while an unknown word is refused.
TEST(HarvestOptions, LettersOfTheCommandLine)
{
    const struct {
        const char* list;
        bool ok, languageLetters, digits;
    } cases[] = {
        {"language,digits", true, true, true}, {"digits", true, false, true},  {"language", true, true, false},
        {"none", true, false, false},          {"latin", false, false, false},
    };
    for (const auto& c : cases) {
        SHarvestOptions options;
        QString problem;
        EXPECT_EQ(options.ParseLetters(QString::fromUtf8(c.list), problem), c.ok) << c.list;
        // The flags are compared only after a successful parse; nothing is expected of them after
        // a refusal.
        if (c.ok) {
            EXPECT_EQ(options.languageLetters, c.languageLetters) << c.list;
            EXPECT_EQ(options.digits, c.digits) << c.list;
        } else {
            // A refusal must quote the offending word. "latin" is the only refused case in the
            // table, so it is written out here.
            EXPECT_TRUE(problem.contains(QStringLiteral("latin")));
        }
    }
}
}
