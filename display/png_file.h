// Pictures as PNG files: 8-bit RGB (or RGBA), made with libpng's simplified interface and
// written through the file service. Shared by the build's icons, the runner's screen pictures
// and the window's screenshot key. Not part of the game core's display library: the browser
// build has no libpng.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "runtime/video.h"

namespace brakmor {

// The bytes of a PNG file of `pixels` (width x height, row by row), or nothing with the reason
// in `error`.
std::optional<std::string> EncodePng(int width, int height, std::span<const Rgb> pixels,
                                     std::string& error);
// The same from red, green, blue and alpha bytes, four a pixel.
std::optional<std::string> EncodePngWithAlpha(int width, int height, std::span<const uint8_t> rgba,
                                              std::string& error);

// Writes the picture to the file at `path`: a whole replace (ReplaceWholeFile), so a file there,
// or the one a link there names, is replaced only once the new picture is whole; a device or a
// pipe there is written in place. The folder must be there. On failure returns false and says
// why in `error`; nothing at `path` is removed.
bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error);

}  // namespace brakmor
