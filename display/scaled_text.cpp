// Scaled text; see scaled_text.h.
#include "display/scaled_text.h"

#include "display/font.h"

namespace brakmor {
namespace {

// Paints bitmap-font text into pictures of 32-bit or 8-bit pixels. Both overloads forward to the
// Draw template, which goes through the characters, their enlarged rows and columns, and writes
// ink only where a glyph bit is set. Nothing is clipped, so text that does not fit would write to
// wrong pixels or outside the picture.
constexpr int kGlyphWidth = 8;  // one byte a row

template <typename Pixel>
void Draw(std::span<Pixel> picture, int stride, int left, int top, std::string_view text, int scale,
          Pixel ink, GlyphFont font) {
    const bool graphics = font == GlyphFont::Graphics;
    const int height = graphics ? kGraphicsFontHeight : kTextFontHeight;
    const uint8_t* glyphs = graphics ? kGraphicsFont.data() : kTextFont.data();
    const int cellWidth = kGlyphWidth * scale;
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the uint8_t cast, codes from 128 up would be negative where char is signed. Code
        // 65 in the 14-row font starts at byte 910.
        const size_t glyph =
            static_cast<size_t>(static_cast<uint8_t>(text[i])) * static_cast<size_t>(height);
        for (int row = 0; row < height * scale; ++row) {
            const uint8_t bits = glyphs[glyph + static_cast<size_t>(row / scale)];
            for (int column = 0; column < cellWidth; ++column) {
                // At scale 3, columns 0 to 2 test 0x80, the leftmost pixel.
                if ((bits & (0x80 >> (column / scale))) != 0) {
                    const int x = left + static_cast<int>(i) * cellWidth + column;
                    picture[static_cast<size_t>((top + row) * stride + x)] = ink;
                }
            }
        }
    }
}

}  // namespace

void DrawScaledText(std::span<uint32_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint32_t ink, GlyphFont font) {
    Draw(picture, stride, left, top, text, scale, ink, font);
}

void DrawScaledText(std::span<uint8_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint8_t ink, GlyphFont font) {
    Draw(picture, stride, left, top, text, scale, ink, font);
}

}  // namespace brakmor
