/*
 * Checks the conversion between the stored font record and QFont in both directions, the limits
 * put on extreme stored values, and a list that loads its font from its section. Heights are
 * negative pixel counts in the record and positive pixel sizes in QFont. What a QFont cannot hold
 * survives a round trip only through the base record passed along.
 */
#include "controls/LogFontMapping.h"
#include "ListSettingsTest.h"
#include "controls/XTListCtrlEx.h"
#include "data/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {
SLogFont StoredDefault()
{
    SLogFont font = LogFontFromQFont(QFont(QStringLiteral("Arial")));   // the face, as the store gives it
    font.lfHeight = -12;
    font.lfWeight = 800;
    font.lfPitchAndFamily = 0;
    font.lfQuality = 0;
    return font;
}
}

class LogFontMappingTest : public ListSettingsTest { };

TEST_F(LogFontMappingTest, StoredFontBecomesTheDrawnFontAndBack)
{
    SLogFont stored = StoredDefault();
    stored.lfItalic = 1;
    stored.lfUnderline = 1;
    stored.lfEscapement = 900;   // no part of a QFont: kept from the base
    const QFont font = QFontFromLogFont(stored);
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.weight(), QFont::ExtraBold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // The stored record is passed as the base; without it the escapement of 900 would be lost and
    // the comparison would fail.
    EXPECT_EQ(LogFontFromQFont(font, stored), stored);

    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPointSize(12);
    chosen.setWeight(QFont::Normal);
    const SLogFont fromPoints = LogFontFromQFont(chosen);
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // A size in points becomes pixels through the screen's resolution: at 96 dots per inch, 12 *
    // 96 / 72 = 16, stored as -16.
    EXPECT_EQ(fromPoints.lfHeight, -qRound(12 * dpi / 72));
    EXPECT_EQ(fromPoints.lfWeight, 400);
    EXPECT_EQ(QString::fromUtf16(fromPoints.FaceName().data(), qsizetype(fromPoints.FaceName().size())),
              QStringLiteral("Courier New"));
}

TEST_F(LogFontMappingTest, OutlandishStoredValuesStayDrawable)
{
    SLogFont wild = StoredDefault();
    // The smallest 32-bit integer has no positive counterpart, so a plain change of sign would
    // overflow. The size is expected to stop at 400 instead.
    wild.lfHeight = std::numeric_limits<std::int32_t>::min();
    // QFont takes weights from 1 to 1000, so 5000 is cut to 1000, while the -3 further down falls
    // back to normal.
    wild.lfWeight = 5000;
    QFont font = QFontFromLogFont(wild);
    EXPECT_EQ(font.pixelSize(), 400);
    EXPECT_EQ(font.weight(), 1000);
    wild.lfHeight = 0;
    wild.lfWeight = -3;
    font = QFontFromLogFont(wild);
    EXPECT_EQ(font.pixelSize(), -1);   // the default size
    EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST_F(LogFontMappingTest, ListTakesTheFontOfItsSection)
{
    CXTListCtrlEx list;
    EXPECT_EQ(list.font().pixelSize(), 15);   // before the section is read
    list.SetSectionName(QStringLiteral("Test List"));
    list.LoadColorsAndFont(false);
    EXPECT_EQ(list.font().pixelSize(), 12);   // the store's default font
    EXPECT_EQ(list.font().weight(), QFont::ExtraBold);

    SLogFont stored = StoredDefault();
    stored.lfHeight = -20;
    stored.lfWeight = 400;
    // The font colour is not black here, so that the last check can tell it apart from the row
    // text colour, which stays 0.
    SaveFontSetting(stored, QStringLiteral("Test List"), 0x123456);
    list.LoadColorsAndFont(true);
    EXPECT_EQ(list.font().pixelSize(), 20);
    EXPECT_EQ(list.font().weight(), QFont::Normal);
    EXPECT_EQ(list.GetOddRowColors().text, 0u);   // the font colour is not a row colour
}
