// The active screen as colour indices and as RGB.
#include "display/screen_image.h"

#include <algorithm>

#include "display/font.h"

namespace brakmor {

// Turns the active screen into colour indices a row at a time, and those into RGB through the
// palette that goes with the mode. Graphics rows come straight from the stored pixels, while text
// rows are built from cells and font bits on each call. Indices mean nothing without the palette
// of the same mode, so take both before the video state changes.
static_assert(kTextCellWidth == 8 && kTextCellHeight == kTextFontHeight,
              "the text screen is drawn with the 8x14 font");

const std::array<Rgb, kPaletteSize>& ActivePalette(const Video& video) {
    return video.mode == VideoMode::Graphics ? video.graphics.palette : kEgaPalette;
}

void ScreenRowIndices(const Video& video, int y, int x0, int x1, uint8_t* indices) {
    if (video.mode == VideoMode::Graphics) {
        const uint8_t* row = &video.graphics.pixels[static_cast<size_t>(y * kScreenWidth)];
        for (int x = x0; x < x1; ++x) {
            *indices++ = row[x] & 0x0F;
        }
        return;
    }
    const int row = y / kTextCellHeight + 1;
    const int line = y % kTextCellHeight;
    // The inner loop advances x, one cell per pass, so a span may start or end inside a cell: 5 to
    // 20 is drawn as 5-7, 8-15 and 16-19.
    for (int x = x0; x < x1;) {
        const int column = x / kTextCellWidth;
        const TextCell& cell = video.text.At(column + 1, row);
        // Sixteen background colours: the attribute's top bit is brightness, not blinking.
        const auto foreground = static_cast<uint8_t>(cell.attribute & 0x0F);
        // Attribute 0x1E gives colour 14 on colour 1.
        const auto background = static_cast<uint8_t>(cell.attribute >> 4);
        const uint8_t bits = kTextFont[static_cast<size_t>(cell.character) * kTextFontHeight +
                                       static_cast<size_t>(line)];
        const int end = std::min(x1, (column + 1) * kTextCellWidth);
        for (; x < end; ++x) {
            *indices++ = (bits & (0x80 >> (x % kTextCellWidth))) ? foreground : background;
        }
    }
}

void DrawScreenImage(const Video& video, std::span<Rgb, kScreenPixels> image) {
    const auto& palette = ActivePalette(video);
    std::array<uint8_t, kScreenWidth> indices;
    for (int y = 0; y < kScreenHeight; ++y) {
        ScreenRowIndices(video, y, 0, kScreenWidth, indices.data());
        for (int x = 0; x < kScreenWidth; ++x) {
            image[static_cast<size_t>(y * kScreenWidth + x)] =
                palette[indices[static_cast<size_t>(x)]];
        }
    }
}

}  // namespace brakmor
