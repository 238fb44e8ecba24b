#include "controls/LogFontMapping.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxPixelSize = 400;
constexpr std::uint8_t kFixedPitch = 1;
constexpr std::uint8_t kPitchMask = 0x03;
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kNonAntialiasedQuality = 3;
constexpr std::uint8_t kAntialiasedQuality = 4;
constexpr std::uint8_t kClearTypeQuality = 5;

struct FamilyHint {
    std::uint8_t family;
    QFont::StyleHint hint;
};
constexpr FamilyHint kFamilies[] = {
    {0x10, QFont::Serif},      // roman
    {0x20, QFont::SansSerif},  // swiss
    {0x30, QFont::TypeWriter}, // modern
    {0x40, QFont::Cursive},    // script
    {0x50, QFont::Decorative}, // decorative
};

void SetFace(CLogFont& logFont, const QString& face)
{
    logFont.SetFaceName(std::u16string_view(reinterpret_cast<const char16_t*>(face.utf16()), std::size_t(face.size())));
}

qreal ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}

QFont QFontFromLogFont(const CLogFont& logFont)
{
    QFont font;
    const QString face = QString::fromUtf16(logFont.FaceName().data(), qsizetype(logFont.FaceName().size()));
    if (!face.isEmpty())
        font.setFamily(face);
    const long long height = std::llabs((long long)logFont.lfHeight);
    if (height > 0)
        font.setPixelSize(int(std::min<long long>(height, kMaxPixelSize)));
    font.setWeight(logFont.lfWeight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(int(logFont.lfWeight), 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    const std::uint8_t family = logFont.lfPitchAndFamily & kFamilyMask;
    for (const FamilyHint& f : kFamilies) {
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

CLogFont LogFontFromQFont(const QFont& font, const CLogFont& base)
{
    CLogFont logFont = base;
    SetFace(logFont, font.family());
    int pixels = font.pixelSize();
    if (pixels <= 0 && font.pointSizeF() > 0)
        pixels = int(std::lround(font.pointSizeF() * ScreenDpi() / 72.0));
    if (pixels > 0)
        logFont.lfHeight = -pixels;
    logFont.lfWeight = font.weight();
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    for (const FamilyHint& f : kFamilies) {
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

CLogFont InitialListLogFont()
{
    CLogFont logFont;
    SetFace(logFont, QStringLiteral("Arial"));
    logFont.lfHeight = 15;
    logFont.lfWeight = 551;
    logFont.lfPitchAndFamily = 16;
    return logFont;
}
