#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

// A list's text font as the settings keep it: the fields of the platform's
// font description. A negative height selects the character height.
struct SLogFont {
    static constexpr std::size_t kFaceSize = 32;   // the face name holds at most 31 characters

    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[kFaceSize] = {};

    std::u16string_view FaceName() const
    {
        return std::u16string_view(lfFaceName, std::find(lfFaceName, lfFaceName + kFaceSize, u'\0') - lfFaceName);
    }
    // Cut to 31 characters.
    void SetFaceName(std::u16string_view name)
    {
        const std::size_t n = std::min(name.size(), kFaceSize - 1);
        std::fill(std::copy_n(name.begin(), n, lfFaceName), lfFaceName + kFaceSize, u'\0');
    }

    bool operator==(const SLogFont&) const = default;
};
