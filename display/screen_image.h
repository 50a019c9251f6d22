// The active screen as pictures are made of it: colour indices row by row, in the palette the
// screen shows (the graphics surface's, or the EGA colours of the text screen drawn with the 8x14
// font). Hosts and tools that show or save the screen share it.
#pragma once

#include <array>
#include <span>

#include "runtime/video.h"

namespace brakmor {

inline constexpr size_t kScreenPixels = size_t{kScreenWidth} * kScreenHeight;

// The colours the indices of the active screen stand for.
const std::array<Rgb, kPaletteSize>& ActivePalette(const Video& video);

// The colour indices of pixels x0 to x1 - 1 of row y of the active screen, into `indices`
// (x1 - x0 entries); 0 <= x0 <= x1 <= kScreenWidth and 0 <= y < kScreenHeight. The text cursor
// is left to the host, which blinks it.
void ScreenRowIndices(const Video& video, int y, int x0, int x1, uint8_t* indices);

// The whole active screen as RGB, row by row.
void DrawScreenImage(const Video& video, std::span<Rgb, kScreenPixels> image);

}  // namespace brakmor
