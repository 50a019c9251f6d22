// The active screen as a 640x350 picture of RGB colours: the graphics surface in its palette,
// or the text screen drawn with the 8x14 font in the EGA colours. Hosts and tools that show or
// save the screen share it.
#pragma once

#include <array>
#include <span>

#include "runtime/video.h"

namespace brakmor {

using ScreenImage = std::array<Rgb, kScreenWidth * kScreenHeight>;

// Draws the active screen into `image`; the text cursor is drawn when `showCursor` is set.
void DrawScreenImage(const Video& video, bool showCursor, ScreenImage& image);

}  // namespace brakmor
