/*
 * Turns a stored SLogFont into a QFont and back, and carries a font into and out of the font
 * chooser. kFamilies is read in both directions, from family bits to a style hint and from the
 * hint to the bits. FontChooserFont makes the font the chooser opens with, and LogFontAfterChooser
 * must get that same font as shown to tell what the user changed. Points and pixels are converted
 * through ScreenDpi both ways, so the two conversions fit each other.
 */
#include "controls/LogFontMapping.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxPixelSize = 400;
constexpr std::uint8_t kFixedPitch = 1;
// The low two bits of lfPitchAndFamily hold the pitch, the high four the family: 0x31 is fixed
// pitch and modern.
constexpr std::uint8_t kPitchMask = 0x03;
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kNonAntialiasedQuality = 3;
constexpr std::uint8_t kAntialiasedQuality = 4;
constexpr std::uint8_t kClearTypeQuality = 5;

struct SFamilyHint {
    std::uint8_t family;
    QFont::StyleHint hint;
};
constexpr SFamilyHint kFamilies[] = {
    {0x10, QFont::Serif},        // roman
    {0x20, QFont::SansSerif},    // swiss
    {0x30, QFont::TypeWriter},   // modern
    {0x40, QFont::Cursive},      // script
    {0x50, QFont::Decorative},   // decorative
};

void SetFace(SLogFont& logFont, const QString& face)
{
    logFont.SetFaceName(std::u16string_view(reinterpret_cast<const char16_t*>(face.utf16()), std::size_t(face.size())));
}

qreal ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fallback for a missing screen keeps the division in FontChooserFont defined.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}

QFont QFontFromLogFont(const SLogFont& logFont)
{
    QFont font;
    const QString face = QString::fromUtf16(logFont.FaceName().data(), qsizetype(logFont.FaceName().size()));
    if (!face.isEmpty())
        font.setFamily(face);
    // Heights 15 and -15 both give 15 pixels. Widening first keeps the lowest 32-bit value from
    // overflowing when its sign is dropped.
    const long long height = std::llabs((long long)logFont.lfHeight);
    if (height > 0)
        font.setPixelSize(int(std::min<long long>(height, kMaxPixelSize)));
    // A weight of 0 or less counts as not given; others are held to the range QFont accepts, so
    // 1200 becomes 1000.
    font.setWeight(logFont.lfWeight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(int(logFont.lfWeight), 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    const std::uint8_t family = logFont.lfPitchAndFamily & kFamilyMask;
    for (const SFamilyHint& f : kFamilies) {
        if (f.family == family)
            font.setStyleHint(f.hint);
    }
    if ((logFont.lfPitchAndFamily & kPitchMask) == kFixedPitch)
        font.setFixedPitch(true);
    if (logFont.lfQuality == kNonAntialiasedQuality)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (logFont.lfQuality == kAntialiasedQuality || logFont.lfQuality == kClearTypeQuality)
        font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

SLogFont LogFontFromQFont(const QFont& font, const SLogFont& base)
{
    SLogFont logFont = base;
    SetFace(logFont, font.family());
    // pixelSize() is -1 for a font set in points. 12 points at 96 dots per inch give 12 * 96 / 72
    // = 16 pixels, stored as -16.
    int pixels = font.pixelSize();
    if (pixels <= 0 && font.pointSizeF() > 0)
        pixels = int(std::lround(font.pointSizeF() * ScreenDpi() / 72.0));
    if (pixels > 0)
        logFont.lfHeight = -pixels;
    logFont.lfWeight = font.weight();
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    // A hint outside the table, such as AnyStyle, matches no row and leaves the family bits of
    // base alone.
    for (const SFamilyHint& f : kFamilies) {
        if (f.hint == font.styleHint())
            logFont.lfPitchAndFamily = std::uint8_t((logFont.lfPitchAndFamily & ~kFamilyMask) | f.family);
    }
    if (font.fixedPitch())
        logFont.lfPitchAndFamily = std::uint8_t((logFont.lfPitchAndFamily & ~kPitchMask) | kFixedPitch);
    else if ((logFont.lfPitchAndFamily & kPitchMask) == kFixedPitch)
        logFont.lfPitchAndFamily = std::uint8_t(logFont.lfPitchAndFamily & ~kPitchMask);
    if (font.styleStrategy() & QFont::NoAntialias)
        logFont.lfQuality = kNonAntialiasedQuality;
    else if (font.styleStrategy() & QFont::PreferAntialias)
        logFont.lfQuality = kAntialiasedQuality;
    return logFont;
}

QFont FontChooserFont(const SLogFont& logFont)
{
    const QFont drawn = QFontFromLogFont(logFont);
    // QFontInfo tells the family and size the system really found, which differ from those asked
    // for when the face is missing.
    const QFontInfo info(drawn);
    QFont font(info.family());
    font.setPointSizeF(info.pixelSize() * 72.0 / ScreenDpi());
    font.setItalic(drawn.italic());
    font.setUnderline(drawn.underline());
    font.setStrikeOut(drawn.strikeOut());
    // The chooser lists the face's own styles; the list draws with the nearest one.
    int weight = drawn.weight();
    int best = -1;
    // Among styles of the same slant the nearest weight wins: for 551 and a face with 400 and 700
    // the distances are 151 and 149, so 700 is taken. On a tie the earlier style stays.
    for (const QString& style : QFontDatabase::styles(info.family())) {
        if (QFontDatabase::italic(info.family(), style) != drawn.italic())
            continue;
        const int w = QFontDatabase::weight(info.family(), style);
        if (w > 0 && (best < 0 || std::abs(w - drawn.weight()) < std::abs(best - drawn.weight())))
            best = w;
    }
    if (best > 0)
        weight = best;
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The comparison is with shown, not current, because shown may already hold a substitute face or a
// nearest weight. A stored 551 shown as 700 stays 551 unless the user picks another weight.
SLogFont LogFontAfterChooser(const SLogFont& current, const QFont& shown, const QFont& chosen)
{
    SLogFont logFont = current;
    if (chosen.family() != shown.family())
        SetFace(logFont, chosen.family());
    if (chosen.pointSizeF() != shown.pointSizeF() || chosen.pixelSize() != shown.pixelSize()) {
        // Only the height is taken from the conversion; its other fields would overwrite ones the
        // user left alone.
        const SLogFont sized = LogFontFromQFont(chosen);
        logFont.lfHeight = sized.lfHeight;
    }
    if (chosen.weight() != shown.weight())
        logFont.lfWeight = chosen.weight();
    if (chosen.italic() != shown.italic())
        logFont.lfItalic = chosen.italic() ? 1 : 0;
    if (chosen.underline() != shown.underline())
        logFont.lfUnderline = chosen.underline() ? 1 : 0;
    if (chosen.strikeOut() != shown.strikeOut())
        logFont.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    return logFont;
}

SLogFont InitialListLogFont()
{
    SLogFont logFont;
    SetFace(logFont, QStringLiteral("Arial"));
    logFont.lfHeight = 15;
    logFont.lfWeight = 551;
    logFont.lfPitchAndFamily = 16;
    return logFont;
}
