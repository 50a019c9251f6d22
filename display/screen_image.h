// The active screen as a 640x350 picture of RGB colours: the graphics surface in its palette,
// or the text screen drawn with the 8x14 font in the EGA colours. Hosts and tools that show or
// save the screen share it.
#pragma once

#include <span>

#include "runtime/video.h"

namespace brakmor {

inline constexpr size_t kScreenPixels = size_t{kScreenWidth} * kScreenHeight;

// Draws the active screen into `image`, which holds kScreenPixels colours, row by row. The text
// cursor is left to the host, which blinks it.
void DrawScreenImage(const Video& video, std::span<Rgb, kScreenPixels> image);

}  // namespace brakmor
