// Drawing the active screen as RGB.
#include "display/screen_image.h"

#include "display/font.h"

namespace brakmor {

void DrawScreenImage(const Video& video, std::span<Rgb, kScreenPixels> image) {
    if (video.mode == VideoMode::Graphics) {
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = video.graphics.palette[video.graphics.pixels[i] & 0x0F];
        }
        return;
    }
    const TextScreen& text = video.text;
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            const TextCell& cell = text.At(column, row);
            // Sixteen background colours: the attribute's top bit is brightness, not blinking.
            const Rgb foreground = kEgaPalette[cell.attribute & 0x0F];
            const Rgb background = kEgaPalette[cell.attribute >> 4];
            for (int y = 0; y < kTextFontHeight; ++y) {
                const uint8_t bits =
                    kTextFont[static_cast<size_t>(cell.character) * kTextFontHeight + y];
                Rgb* out = &image[static_cast<size_t>(
                    ((row - 1) * kTextFontHeight + y) * kScreenWidth + (column - 1) * 8)];
                for (int x = 0; x < 8; ++x) {
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
                }
            }
        }
    }
}

}  // namespace brakmor
