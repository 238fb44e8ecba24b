#include "text/TextServices.h"
#include "text/CodePageDecoder.h"
#include "text/ControlCharacters.h"

#include <gtest/gtest.h>

#include <random>

TEST(CodePageFromText, MarkersInTableOrder)
{
    struct SCase {
        const char* text;
        int codePage;
    };
    const SCase cases[] = {
        {"Content-Type: text/xml; charset=ISO-8859-15", 28605},
        {"content-type: text/html; charset=iso-8859-1", 28591},
        {"charset=ISO-8859-1\r\ncharset=utf-8", 65001},
        {"charset=utf-8 then charset=ISO-8859-1", 65001},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 65001},
        {"charset=ISO-8859-16", 28591},
        {"charset=ISO-8859-13", 28603},
        {"charset=X-ISCII-PA", 57011},
        {"charset=\"UTF-8\"", 0},
        {"Content-Type: text/html; charset=windows-1252", 1252},
        {"charset=WINDOWS-1250", 1250},
        {"charset=windows-1258", 1258},
        {"charset=windows-1259", 0},
        {"", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CodePageFromText(QString::fromLatin1(c.text)), c.codePage) << c.text;
}

TEST(MultiByteToText, DecodesWithCodePageAndFallsBackToUtf8)
{
    QString text;
    ASSERT_TRUE(MultiByteToText(28591, "gr\xFC\xDF", text));
    EXPECT_EQ(text, QString::fromUtf8("grüß"));
    ASSERT_TRUE(MultiByteToText(65001, "gr\xC3\xBC\xC3\x9F", text));
    EXPECT_EQ(text, QString::fromUtf8("grüß"));
    // An unknown code page reads as UTF-8.
    ASSERT_TRUE(MultiByteToText(12345, "gr\xC3\xBC\xC3\x9F", text));
    EXPECT_EQ(text, QString::fromUtf8("grüß"));
    ASSERT_TRUE(MultiByteToText(0, "abc", text));
    EXPECT_EQ(text, QStringLiteral("abc"));
    // Stops at the first zero byte.
    ASSERT_TRUE(MultiByteToText(65001, QByteArrayView("ab\0cd", 5), text));
    EXPECT_EQ(text, QStringLiteral("ab"));
    // A null pointer is a failure that leaves the text alone.
    text = QStringLiteral("kept");
    EXPECT_FALSE(MultiByteToText(65001, static_cast<const char*>(nullptr), text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(MultiByteToText, EveryDeclaredCodePageHasAConverter)
{
    // Each code page that an answer may declare opens its own converter, none falls back.
    for (int cp :
         {65001, 20127, 20936, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 51936,
          52936, 50227, 50225, 57002, 57003, 57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011, 1250, 1251,
          1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        CCodePageDecoder decoder(cp);
        EXPECT_EQ(decoder.CodePage(), cp) << cp;
    }
}

TEST(MultiByteToText, InvalidBytesAndGarbageDoNotFail)
{
    std::mt19937 rng(7);
    QByteArray garbage(1 << 20, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng() % 255 + 1);
    for (int cp : {65001, 20936, 50225, 50227, 52936, 57002, 28591}) {
        QString text;
        EXPECT_TRUE(MultiByteToText(cp, garbage, text)) << cp;
        EXPECT_FALSE(text.isEmpty()) << cp;
    }
    QString text;
    ASSERT_TRUE(MultiByteToText(65001,
                                "a\xFF"
                                "b\xC3",
                                text));
    EXPECT_TRUE(text.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(text.contains(QLatin1Char('b')));
}

TEST(CodePageDecoder, KeepsACharacterSplitBetweenBlocks)
{
    const QByteArray bytes = QString::fromUtf8("schuhe größe €").toUtf8();
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        CCodePageDecoder decoder(65001);
        QString text = decoder.Decode(QByteArrayView(bytes).first(cut));
        text += decoder.Decode(QByteArrayView(bytes).sliced(cut), true);
        EXPECT_EQ(text, QString::fromUtf8("schuhe größe €")) << cut;
    }
}

TEST(ReplaceEntities, RowsApplyInOrder)
{
    struct SCase {
        const char16_t* in;
        const char16_t* out;
    };
    const SCase cases[] = {
        {u"red\tshoes\r\nnow", u"red shoes  now"},
        {u"&lt;b&gt;", u"<b>"},
        {u"&amp;lt;", u"&lt;"},
        {u"&amp;#39;s", u"'s"},
        {u"a&nbsp;b &reg; &euro; &mdash; &#8217;", u"a b \u00AE \u20AC \u2014 '"},
        {u"caf&#233; \u00C2\u00A0x", u"caf\u00E9 \u00A0x"},
        // Only the "Â" of a character that UTF-8 read as Latin-1 split in two goes.
        {u"CH\u00C2TEAU \u00C2ge \u00C2\u00AE \u00C2", u"CH\u00C2TEAU \u00C2ge \u00AE \u00C2"},
        {u"&hellip; &#1234;", u"&hellip; &#1234;"},
        {u"&AMP; &Amp;", u"&AMP; &Amp;"},
        {u"", u""},
    };
    for (const SCase& c : cases) {
        QString text = QString::fromUtf16(c.in);
        ReplaceEntities(text);
        EXPECT_EQ(text, QString::fromUtf16(c.out)) << text.toStdString();
    }
}

TEST(UrlEncode, KeepsUrlCharactersAndEncodesTheRest)
{
    EXPECT_EQ(UrlEncode(QString()), QString());
    EXPECT_EQ(UrlEncode(QStringLiteral("red shoes")), QStringLiteral("red%20shoes"));
    EXPECT_EQ(UrlEncode(QStringLiteral("a\"b")), QStringLiteral("a%22b"));
    EXPECT_EQ(UrlEncode(QString::fromUtf8("grün")), QStringLiteral("gr%C3%BCn"));
    EXPECT_EQ(UrlEncode(QStringLiteral("a+b&c=d/e?f%20g$,.:;@-_!*()'")),
              QStringLiteral("a+b&c=d/e?f%20g$,.:;@-_!*()'"));
    EXPECT_EQ(UrlEncode(QStringLiteral("<>#[]{}|\\^~`")), QStringLiteral("%3C%3E%23%5B%5D%7B%7D%7C%5C%5E%7E%60"));
    // A character beyond the BMP is two units, each converted alone.
    EXPECT_EQ(UrlEncode(QString::fromUtf8("\xF0\x9F\x98\x80")), QStringLiteral("%EF%BF%BD%EF%BF%BD"));
}

TEST(MultiByteToText, WindowsCodePagesDecodeTheirOwnLetters)
{
    // One byte each whose meaning differs from code page to code page.
    const struct {
        int codePage;
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {1250, "\x9C\xB9", "śą"}, {1251, "\xEF\xF0", "пр"}, {1252, "\x80\x93", "€“"}, {1253, "\xE1\xE2", "αβ"},
        {1254, "\xF0\xFD", "ğı"}, {1255, "\xE0\xE1", "אב"}, {1256, "\xC7\xC8", "اب"}, {1257, "\xE0\xE8", "ąč"},
        {1258, "\xD2\xF5", "\xCC\x89\xC6\xA1"},
    };
    for (const auto& c : cases) {
        QString text;
        ASSERT_TRUE(MultiByteToText(c.codePage, c.bytes, text));
        EXPECT_EQ(text, QString::fromUtf8(c.utf8)) << c.codePage;
    }
}

TEST(QueryEncode, EveryByteButTheUnreservedOnes)
{
    const char* cases[][2] = {
        {"h&m", "h%26m"},
        {"c# course", "c%23%20course"},
        {"100% cotton", "100%25%20cotton"},
        {"a+b", "a%2Bb"},
        {"what is 1/2?", "what%20is%201%2F2%3F"},
        {"naïve café", "na%C3%AFve%20caf%C3%A9"},
        {"東京", "%E6%9D%B1%E4%BA%AC"},
        {"A-Z_a.z~09", "A-Z_a.z~09"},
        {"=;'\"<>", "%3D%3B%27%22%3C%3E"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryEncode(QString::fromUtf8(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST(PercentByte, UpperCaseHex)
{
    EXPECT_EQ(PercentByte(0x00), QStringLiteral("%00"));
    EXPECT_EQ(PercentByte(0xAB), QStringLiteral("%AB"));
    EXPECT_EQ(PercentByte(0x2F), QStringLiteral("%2F"));
}

// Only what would move a terminal or forge a column is written out; with lineEnds false the
// format's own quoting carries TAB and the line ends.
TEST(EscapeControls, WritesControlsOutAndKeepsLineEndsOnlyWhenAsked)
{
    struct SCase {
        const char16_t* text;
        const char16_t* escaped;
        const char16_t* lineEndsKept;
    };
    const SCase cases[] = {
        {u"plain \u00e9", u"plain \u00e9", u"plain \u00e9"},
        {u"a\tb\nc\rd", u"a\\tb\\nc\\rd", u"a\tb\nc\rd"},
        {u"\x1b[2J\u0085\x7f", u"\\x1b[2J\\x85\\x7f", u"\\x1b[2J\\x85\\x7f"},
    };
    for (const SCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(EscapeControls(text), QString::fromUtf16(c.escaped)) << text.toStdString();
        EXPECT_EQ(EscapeControls(text, false), QString::fromUtf16(c.lineEndsKept)) << text.toStdString();
        EXPECT_EQ(HoldsControlCharacter(text), text != QString::fromUtf16(c.escaped));
    }
}
