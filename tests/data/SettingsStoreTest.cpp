/*
 * Checks settings entries at two levels: the profile and font functions work on the program's
 * store, while WriteSettingsFile and ReadSettingsFile work on a memory buffer. The store tests
 * share one store that nothing here clears, so an entry written by one test can be seen by a later
 * one. That is why the test of missing entries has to run before the round trip, which writes the
 * same WindowPlacement entry. The file tests have no such dependence.
 */
#include "data/SettingsStore.h"
#include "data/SettingsFile.h"
#include "text/VendorTexts.h"

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Flushes first, because the file is read directly and not through the store. A file that cannot
// be opened gives a null text, which then fails the caller's contains checks. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
QString StoreFileText()
{
    EXPECT_TRUE(FlushSettings());
    QFile file(TestConfigFolder() + u'/' + VendorName() + QStringLiteral("/Quenbrook.conf"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}

TEST(SettingsStoreTest, MissingEntriesGiveTheDefault)
{
    EXPECT_EQ(GetProfileInt(S("Settings"), S("HTTP Timeout"), 180), 180);
    EXPECT_EQ(GetProfileString(S("File Path"), S("txt"), S("/home/*.txt")), S("/home/*.txt"));
    EXPECT_TRUE(GetProfileBinary(S("CAppDialog"), S("WindowPlacement")).isEmpty());
}

TEST(SettingsStoreTest, EntriesRoundTripAndLandInTheVendorFolder)
{
    EXPECT_TRUE(WriteProfileInt(S("Settings"), S("Run Count"), 3));
    EXPECT_TRUE(WriteProfileInt(S("Analyse"), S("Font lfHeight"), -12));
    // Quotes, an equals sign, a backslash and a line break all have a meaning in the file's form,
    // so they must come back unchanged.
    EXPECT_TRUE(WriteProfileString(S("Settings"), S("AKA-Google"), S("G \"pos\" = 1\\2\nnext")));
    // The length is given because the second byte is zero; without it only the first byte would be
    // kept.
    const QByteArray placement("\x2c\x00\x00\x00\xff", 5);
    EXPECT_TRUE(WriteProfileBinary(S("CAppDialog"), S("WindowPlacement"), placement));
    EXPECT_TRUE(WriteProfileInt(S("suggest.example:8080"), S("Connection Min Wait"), 1));

    EXPECT_EQ(GetProfileInt(S("Settings"), S("Run Count"), 0), 3);
    EXPECT_EQ(GetProfileInt(S("Analyse"), S("Font lfHeight"), 0), -12);
    EXPECT_EQ(GetProfileString(S("Settings"), S("AKA-Google")), S("G \"pos\" = 1\\2\nnext"));
    EXPECT_EQ(GetProfileBinary(S("CAppDialog"), S("WindowPlacement")), placement);
    EXPECT_EQ(GetProfileInt(S("suggest.example:8080"), S("Connection Min Wait"), 5), 1);

    const QString file = StoreFileText();
    // Negative numbers are stored as 32-bit two's complement: 2^32 - 12 is fffffff4.
    EXPECT_TRUE(file.contains(S("\"Font lfHeight\"=dword:fffffff4"))) << file.toStdString();
    EXPECT_TRUE(file.contains(S("\"WindowPlacement\"=hex:2c,00,00,00,ff"))) << file.toStdString();
}

// The stored type decides, not whether the value could be converted: the text "12" is no number
// here, and the number 12 is no text.
TEST(SettingsStoreTest, AnEntryOfTheOtherTypeReadsAsTheDefault)
{
    WriteProfileString(S("Typed"), S("Number As Text"), S("12"));
    WriteProfileInt(S("Typed"), S("Text As Number"), 12);
    EXPECT_EQ(GetProfileInt(S("Typed"), S("Number As Text"), 7), 7);
    EXPECT_EQ(GetProfileString(S("Typed"), S("Text As Number"), S("none")), S("none"));
    EXPECT_TRUE(GetProfileBinary(S("Typed"), S("Text As Number")).isEmpty());
    // Asking for the wrong type leaves the entry as it was.
    EXPECT_EQ(GetProfileString(S("Typed"), S("Number As Text")), S("12"));
}

TEST(SettingsStoreTest, EmptyTextIsKeptNullTextDeletes)
{
    WriteProfileString(S("Base keywords"), S("1"), S("red shoes"));
    // QStringLiteral("") is empty but not null, so it is stored; the null QString() further down
    // removes its entry instead.
    WriteProfileString(S("Base keywords"), S("2"), QStringLiteral(""));
    // A null and an empty QString compare equal, so what this proves is that the default was not
    // returned.
    EXPECT_EQ(GetProfileString(S("Base keywords"), S("2"), S("default")), QString());
    EXPECT_TRUE(WriteProfileString(S("Base keywords"), S("1"), QString()));
    EXPECT_EQ(GetProfileString(S("Base keywords"), S("1"), S("gone")), S("gone"));
}

TEST(SettingsStoreTest, FontDefaultsAndRoundTrip)
{
    SLogFont font;
    // Starts away from zero, so that the later check shows the colour was really set.
    std::uint32_t color = 123;
    // No entry exists for this list, so the font and the colour come from the defaults alone.
    LoadFontSetting(font, S("Fresh List"), color);
    SLogFont expected;
    expected.lfHeight = -12;
    expected.lfWeight = 800;
    expected.SetFaceName(u"Arial");
    EXPECT_EQ(font, expected);
    EXPECT_EQ(color, 0u);

    SLogFont saved;
    saved.lfHeight = -12;
    saved.lfWidth = 3;
    // The negative escapement beside a positive orientation shows both that signs survive and that
    // the two fields are not swapped.
    saved.lfEscapement = -900;
    saved.lfOrientation = 900;
    saved.lfWeight = 400;
    saved.lfItalic = 1;
    saved.lfUnderline = 1;
    saved.lfStrikeOut = 0;
    saved.lfCharSet = 204;
    saved.lfOutPrecision = 3;
    saved.lfClipPrecision = 2;
    saved.lfQuality = 5;
    saved.lfPitchAndFamily = 0x22;
    saved.SetFaceName(u"DejaVu Sans Mono");
    SaveFontSetting(saved, S("My Keywords"), 0x00FF8000);
    // The font still holds the defaults loaded above, so a field that was not read back would show
    // wherever the saved value differs.
    LoadFontSetting(font, S("My Keywords"), color);
    EXPECT_EQ(font, saved);
    EXPECT_EQ(color, 0x00FF8000u);
}

TEST(SettingsStoreTest, FontFieldsAreCutToTheirSize)
{
    // 257 is 0x101; cut to one byte it leaves 1.
    WriteProfileInt(S("Odd Font"), S("Font lfItalic"), 257);
    WriteProfileString(S("Odd Font"), S("Font lfFaceName"), QString(40, u'x'));
    SLogFont font;
    std::uint32_t color = 0;
    LoadFontSetting(font, S("Odd Font"), color);
    EXPECT_EQ(font.lfItalic, 1);
    // Of 40 characters 31 remain, the most a Windows LOGFONT face name holds beside its ending
    // zero.
    EXPECT_EQ(font.FaceName(), std::u16string(31, u'x'));
}

// The file form alone: what a later run reads back from disk.
TEST(SettingsFileTest, TypesAndOddNamesSurviveTheFile)
{
    QSettings::SettingsMap map;
    map.insert(S("Settings/Run Count"), 12);
    // Beside the number 12 above, this checks that a text made of digits comes back as text.
    map.insert(S("Settings/Looks Like A Number"), S("12"));
    map.insert(S("Settings/Negative"), -12);
    // The key holds the characters that mark off sections and entries in the file, and the value
    // holds a semicolon that must not start a comment.
    map.insert(S("odd]section[/\"quoted\" = entry"), S("tab\there ; not a comment"));
    map.insert(S("Empty/Text"), QString(S("")));
    map.insert(S("Empty/Bytes"), QByteArray());
    map.insert(S("CAppDialog/WindowPlacement"), QByteArray("\x00\x01\xfe", 3));
    map.insert(S("Unicode/Caf\u00e9"), S("\u20ac \U0001F600"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteSettingsFile(buffer, map));
    // Writing leaves the position at the end, so reading would find nothing without this.
    buffer.seek(0);
    QSettings::SettingsMap read;
    ASSERT_TRUE(ReadSettingsFile(buffer, read));
    // The loop below goes through the written entries only; the equal size is what rules out extra
    // ones.
    ASSERT_EQ(read.size(), map.size()) << buffer.data().toStdString();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(read.contains(it.key()));
        // QVariant can call values of different numeric types equal, so the type is compared
        // separately.
        EXPECT_EQ(read[it.key()].typeId(), it.value().typeId());
        EXPECT_EQ(read[it.key()], it.value());
    }
    // QString compares null and empty alike, but a null text reads as "not set".
    EXPECT_FALSE(read[S("Empty/Text")].toString().isNull());
}

TEST(SettingsFileTest, DamagedLinesCostOnlyThemselves)
{
    QBuffer buffer;
    // Each bad line fails in its own way: too few digits, an unclosed name, no entry at all,
    // digits that are not hex, and an unclosed section header. "Lost" goes with its broken header
    // rather than landing in the section before it.
    buffer.setData("[Settings]\n"
                   "\"Good\"=dword:00000001\n"
                   "\"Short\"=dword:1\n"
                   "\"Unclosed=\"x\"\n"
                   "garbage line\n"
                   "\"Bad Hex\"=hex:zz\n"
                   "[Broken\n"
                   "\"Lost\"=dword:00000002\n"
                   "[Next]\n"
                   "\"Text\"=\"ok\"\n");
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap read;
    // Damage inside the text is not a failure of the read as a whole.
    ASSERT_TRUE(ReadSettingsFile(buffer, read));
    EXPECT_EQ(read.size(), 2);
    EXPECT_EQ(read.value(S("Settings/Good")), QVariant(1));
    EXPECT_EQ(read.value(S("Next/Text")), QVariant(S("ok")));
}
