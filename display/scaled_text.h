// A line of text in the text screen's 8x14 font, drawn larger than the screen draws it: for what
// a host lays over its copy of the picture (the pause banner, the notes).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brakmor {

// Sets every ink pixel of `text` (code page 437) to `ink`, each pixel of the font a square of
// `scale` x `scale`, in a picture `stride` pixels wide whose cell of the first character has its
// top left corner at (left, top); the cells' other pixels stay as they were. The text must fit.
void DrawScaledText(std::span<uint32_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint32_t ink);
void DrawScaledText(std::span<uint8_t> picture, int stride, int left, int top,
                    std::string_view text, int scale, uint8_t ink);

}  // namespace brakmor
