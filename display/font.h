// The two bitmap fonts of code page 437, converted at build time from a console font that the
// system's console-setup package ships. Each glyph is one byte per row, the leftmost pixel in
// the highest bit; glyph n of a font starts at n * height.
#pragma once

#include <array>
#include <cstdint>

namespace brakmor {

inline constexpr int kGraphicsFontHeight = 8;  // the graphics library's text font, 8x8
inline constexpr int kTextFontHeight = 14;     // the text screen's font, 8x14

extern const std::array<uint8_t, 256 * kGraphicsFontHeight> kGraphicsFont;
extern const std::array<uint8_t, 256 * kTextFontHeight> kTextFont;

}  // namespace brakmor
