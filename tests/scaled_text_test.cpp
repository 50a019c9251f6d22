// Scaled text against the text screen's own drawing of the same characters: each pixel of a
// cell there is a square of scale x scale, at the place and in the picture width asked for, and
// nothing around the text changes.
#include "display/scaled_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen_image.h"
#include "runtime/video.h"

namespace brakmor {
namespace {

constexpr uint8_t kInk = 15;
constexpr int kLeft = 5;
constexpr int kTop = 3;
constexpr int kMargin = 7;  // right and below the text

template <typename Pixel>
void ExpectTheTextScreensCellsScaled(const std::string& text, int scale, Pixel ink,
                                     Pixel untouched) {
    Video screen;
    for (size_t i = 0; i < text.size(); ++i) {
        screen.text.At(static_cast<int>(i) + 1, 1) = {static_cast<uint8_t>(text[i]), kInk};
    }
    const int textWidth = static_cast<int>(text.size()) * kTextCellWidth;
    std::vector<std::vector<uint8_t>> cells(kTextCellHeight, std::vector<uint8_t>(textWidth));
    for (int y = 0; y < kTextCellHeight; ++y) {
        ScreenRowIndices(screen, y, 0, textWidth, cells[static_cast<size_t>(y)].data());
    }

    const int stride = kLeft + textWidth * scale + kMargin;
    const int height = kTop + kTextCellHeight * scale + kMargin;
    std::vector<Pixel> picture(static_cast<size_t>(stride * height), untouched);
    DrawScaledText(std::span<Pixel>(picture), stride, kLeft, kTop, text, scale, ink);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
            const int cellX = (x - kLeft) / scale;
            const int cellY = (y - kTop) / scale;
            const bool inText =
                x >= kLeft && y >= kTop && cellX < textWidth && cellY < kTextCellHeight;
            const bool inked =
                inText && cells[static_cast<size_t>(cellY)][static_cast<size_t>(cellX)] == kInk;
            if (picture[static_cast<size_t>(y * stride + x)] != (inked ? ink : untouched) &&
                ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ScaledText, IsTheTextScreensCellsScaledUpInPlace) {
    const std::string text = "PAUSE \x99l Panzerj\x84ger ~|_";
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        ExpectTheTextScreensCellsScaled<uint8_t>(text, scale, 14, 1);
        ExpectTheTextScreensCellsScaled<uint32_t>(text, scale, 0xFFFFFFFFu, 0xFF000000u);
    }
}

}  // namespace
}  // namespace brakmor
