// The graphics driver file "EGAVGA.BGI" of this project: what the build writes and what
// InitGraph accepts. The file describes the one mode the game uses and its palette:
//
//   offset  size  content
//   0       12    "BRAKMOR-BGI" and a format version byte, 1
//   12      2     mode number, 16-bit little endian: 1
//   14      2     width in pixels, 640
//   16      2     height in pixels, 350
//   18      1     number of colours, 16
//   19      48    the palette: 16 entries of red, green, blue, one byte each
//
// A file of any other size, or with any other value in the fixed fields, is not a driver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/video.h"

namespace brakmor {

inline constexpr char kDriverFileName[] = "EGAVGA.BGI";
inline constexpr std::array<uint8_t, 12> kDriverMagic = {'B', 'R', 'A', 'K', 'M', 'O',
                                                         'R', '-', 'B', 'G', 'I', 1};
inline constexpr int kDriverMode = 1;
inline constexpr size_t kDriverFileSize = 12 + 2 + 2 + 2 + 1 + 3 * kPaletteSize;

std::vector<uint8_t> EncodeDriverFile(const std::array<Rgb, kPaletteSize>& palette);

// The palette of a valid driver file, or nothing.
std::optional<std::array<Rgb, kPaletteSize>> DecodeDriverFile(std::span<const uint8_t> bytes);

}  // namespace brakmor
