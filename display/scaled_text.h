// A line of text in the text screen's 8x14 font (or the status line's 8x8), drawn as large as the
// screen draws it or larger: for what a host lays over its copy of the picture (the pause
// banner, the notes).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brakmor {

// The font to draw in: the text screen's 8x14, or the graphics library's 8x8 (the status line's).
enum class GlyphFont { Text, Graphics };

// Sets every ink pixel of `text` (code page 437) to `ink`, each pixel of the font a square of
// `scale` x `scale`, in a picture `stride` pixels wide whose cell of the first character has its
// top left corner at (left, top); the cells' other pixels stay as they were. The text must fit.
void DrawScaledText(std::span<uint32_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint32_t ink,
                    GlyphFont font = GlyphFont::Text);
void DrawScaledText(std::span<uint8_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint8_t ink,
                    GlyphFont font = GlyphFont::Text);

}  // namespace brakmor
