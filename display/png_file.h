// Pictures as PNG files: 8-bit RGB, written with libpng's simplified interface. Shared by the
// build's icon, the runner's screen pictures and the window's screenshot key. Not part of the
// game core's display library: the browser build has no libpng.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "runtime/video.h"

namespace brakmor {

// Writes `pixels` (width x height, row by row) as a PNG to an open file, or to a new file at
// `path` (replacing one that is there). On failure returns false and says why in `error`; a
// file at `path` it could not finish is removed.
bool WritePng(std::FILE* file, int width, int height, std::span<const Rgb> pixels,
              std::string& error);
bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error);

}  // namespace brakmor
