// The paused picture; see pause_picture.h.
#include "display/pause_picture.h"

#include <string_view>

#include "display/font.h"
#include "display/scaled_text.h"

namespace brakmor {
namespace {

constexpr std::string_view kBanner = "PAUSE";
constexpr int kGlyphScale = 3;  // the text font's 8x14 cells, three times as large
constexpr int kBannerPadding = 12;
constexpr uint32_t kBannerInk = 0xFFFFFFFFu;
constexpr uint32_t kBannerBox = 0xFF000000u;

// A third of the brightness: the picture stays recognisable but plainly not alive.
uint32_t Dim(uint32_t pixel) {
    const uint32_t r = (pixel >> 16 & 0xFF) / 3;
    const uint32_t g = (pixel >> 8 & 0xFF) / 3;
    const uint32_t b = (pixel & 0xFF) / 3;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void DimForPause(std::span<uint32_t, kScreenWidth * kScreenHeight> picture) {
    for (uint32_t& pixel : picture) {
        pixel = Dim(pixel);
    }
    const int cellWidth = 8 * kGlyphScale;
    const int cellHeight = kTextFontHeight * kGlyphScale;
    const int width = static_cast<int>(kBanner.size()) * cellWidth;
    const int left = (kScreenWidth - width) / 2;
    const int top = (kScreenHeight - cellHeight) / 2;
    for (int y = top - kBannerPadding; y < top + cellHeight + kBannerPadding; ++y) {
        for (int x = left - kBannerPadding; x < left + width + kBannerPadding; ++x) {
            picture[static_cast<size_t>(y * kScreenWidth + x)] = kBannerBox;
        }
    }
    DrawScaledText(picture, kScreenWidth, left, top, kBanner, kGlyphScale, kBannerInk);
}

}  // namespace brakmor
