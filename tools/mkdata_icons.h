// The menu icon that mkdata draws from one of the game's pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mkdata {

// Writes a square RGBA PNG of `size` pixels (8 to 1024): the picture's shape, cropped to what is
// not plain sea (colour 1), in its own colours and at the screen's pixel shape, on a rounded tile
// of light sea with a dark rim, so that it stands out on a dark panel and on a light one alike.
// `colours` holds width x height EGA colour numbers row by row. Throws std::runtime_error on a
// size out of range, a picture that is all sea, or a file that cannot be written.
void WriteMenuIcon(int width, int height, std::span<const uint8_t> colours, const std::string& path,
                   int size);

}  // namespace mkdata
