// Pictures as PNG files: 8-bit RGB, written with libpng's simplified interface. Shared by the
// build's icon, the runner's screen pictures and the window's screenshot key. Not part of the
// game core's display library: the browser build has no libpng.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "runtime/video.h"

namespace brakmor {

// Writes `pixels` (width x height, row by row) as a PNG to an open file, or to the file at
// `path`. A regular file there (or the one a link there names) is replaced only once the new
// picture is whole, through a file beside it; anything else there (a device, a pipe) is written
// in place. On failure returns false and says why in `error`; nothing at `path` is removed.
bool WritePng(std::FILE* file, int width, int height, std::span<const Rgb> pixels,
              std::string& error);
bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error);

}  // namespace brakmor
