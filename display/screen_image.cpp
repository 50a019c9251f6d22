// Drawing the active screen as RGB.
#include "display/screen_image.h"

#include "display/font.h"

namespace brakmor {

void DrawScreenImage(const Video& video, bool showCursor, ScreenImage& image) {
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
            const Rgb foreground = kEgaPalette[cell.attribute & 0x0F];
            const Rgb background = kEgaPalette[(cell.attribute >> 4) & 0x07];
            const bool cursorHere =
                showCursor && column == text.cursorColumn && row == text.cursorRow;
            for (int y = 0; y < kTextFontHeight; ++y) {
                uint8_t bits = kTextFont[static_cast<size_t>(cell.character) * kTextFontHeight + y];
                // The PC's cursor is an underline in the two lowest rows of the cell.
                if (cursorHere && y >= kTextFontHeight - 2) {
                    bits = 0xFF;
                }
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
