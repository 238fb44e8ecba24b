#pragma once
#include <QColor>

#include <cstdint>

// Colours as the settings keep them: 0x00BBGGRR, red in the low byte.
inline QColor QColorFromColorRef(std::uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

inline std::uint32_t ColorRefFromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16);
}
