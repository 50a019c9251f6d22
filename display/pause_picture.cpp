// The paused picture; see pause_picture.h.
#include "display/pause_picture.h"

#include <algorithm>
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
constexpr int kLinesGap = 24;  // between the banner's text and the first line
constexpr int kLineHeight = kTextFontHeight + 2;
constexpr size_t kMaxLines = 8;
constexpr size_t kMaxLineLength = 72;  // the sea at either side stays in sight

// A third of the brightness: the picture stays recognisable but plainly not alive.
uint32_t Dim(uint32_t pixel) {
    const uint32_t r = (pixel >> 16 & 0xFF) / 3;
    const uint32_t g = (pixel >> 8 & 0xFF) / 3;
    const uint32_t b = (pixel & 0xFF) / 3;
    // Alpha is forced to opaque whatever the pixel held; 0xFFFF8000 becomes 0xFF552A00.
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void DimForPause(std::span<uint32_t, kScreenWidth * kScreenHeight> picture,
                 std::span<const std::string_view> lines) {
    for (uint32_t& pixel : picture) {
        pixel = Dim(pixel);
    }
    const auto fill = [&](int left, int top, int right, int bottom) {
        for (int y = std::max(top, 0); y < std::min(bottom, kScreenHeight); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, kScreenWidth); ++x) {
                picture[static_cast<size_t>(y * kScreenWidth + x)] = kBannerBox;
            }
        }
    };
    // `text` centred with its top at `top`, each glyph pixel `scale` times as large.
    const auto write = [&](std::string_view text, int top, int scale) {
        const int left = (kScreenWidth - static_cast<int>(text.size()) * 8 * scale) / 2;
        DrawScaledText(picture, kScreenWidth, left, top, text, scale, kBannerInk);
    };
    const int cellWidth = 8 * kGlyphScale;
    const int cellHeight = kTextFontHeight * kGlyphScale;
    const int width = static_cast<int>(kBanner.size()) * cellWidth;
    const int left = (kScreenWidth - width) / 2;
    lines = lines.first(std::min(lines.size(), kMaxLines));
    // The banner and the lines under it, centred together.
    const int linesHeight = static_cast<int>(lines.size()) * kLineHeight;
    const int top =
        (kScreenHeight - cellHeight - (lines.empty() ? 0 : kLinesGap + linesHeight)) / 2;
    fill(left - kBannerPadding, top - kBannerPadding, left + width + kBannerPadding,
         top + cellHeight + kBannerPadding);
    write(kBanner, top, kGlyphScale);
    int lineTop = top + cellHeight + kLinesGap;
    for (std::string_view line : lines) {
        line = line.substr(0, std::min(line.size(), kMaxLineLength));
        const int lineWidth = static_cast<int>(line.size()) * 8;
        if (line.empty()) {
            lineTop += kLineHeight;
            continue;
        }
        fill((kScreenWidth - lineWidth) / 2 - 8, lineTop - 1, (kScreenWidth + lineWidth) / 2 + 8,
             lineTop + kLineHeight - 1);
        write(line, lineTop, 1);
        lineTop += kLineHeight;
    }
}

}  // namespace brakmor
