// The web host's screen; see web_screen.h.
#include "hosts/web/web_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "display/pause_picture.h"
#include "display/screen_image.h"
#include "hosts/support/screen_text.h"
#include "hosts/web/web_page.h"

namespace brakmor {
namespace {

// Red 0x12, green 0x34 and blue 0x56 give 0xFF563412, which lies in memory as 12 34 56 FF; alpha
// is always opaque.
uint32_t ToRgba(Rgb colour) {
    // Little-endian memory order R, G, B, A: what ImageData holds.
    return 0xFF000000u | (uint32_t{colour.b} << 16) | (uint32_t{colour.g} << 8) | colour.r;
}

}  // namespace

WebScreen::WebScreen() : picture_(kScreenPixels), shown_(kScreenPixels) {}

// Only the address is kept, so `video` must outlive its use here.
void WebScreen::Attach(const Video& video) {
    video_ = &video;
    shownPicture_.Invalidate();
}

void WebScreen::RequestFrameIfWanted(int64_t nowMicros) {
    // The flag stays set until FrameCame, so changes in between share the one frame already asked
    // for.
    if (!frameRequested_ && FrameWanted(nowMicros)) {
        frameRequested_ = true;
        page_request_frame();
    }
}

bool WebScreen::FrameWanted(int64_t nowMicros) const {
    return video_ != nullptr &&
           shownPicture_.Changed(video_, ShownPicture::CursorAt(video_, nowMicros, false));
}

void WebScreen::ShowDimmed() {
    // The dimming works on a copy: picture_ keeps its full colours for later frames that redraw
    // only parts of it. shown_ is left alone too and no longer matches the canvas, hence the
    // Invalidate below.
    std::vector<uint32_t> dimmed = picture_;
    DimForPause(std::span<uint32_t, kScreenPixels>(dimmed.data(), kScreenPixels));
    page_put_rows(dimmed.data(), 0, kScreenHeight);
    shownPicture_.Invalidate();  // the whole picture again after the pause
}

void WebScreen::DrawRows(const ScreenRect& rect, const CursorMark& cursor,
                         const std::array<uint32_t, kPaletteSize>& colours) {
    std::array<uint8_t, kScreenWidth> indices{};
    const int width = rect.x1 - rect.x0;
    for (int y = rect.y0; y < rect.y1; ++y) {
        ScreenRowIndices(*video_, y, rect.x0, rect.x1, indices.data());
        PaintCursorRow(cursor, y, rect.x0, rect.x1, indices.data());
        // Both `row` and `indices` begin at column x0, not at column 0: for y = 2 and x0 = 8 the
        // row starts at pixel 2 * 640 + 8 = 1288.
        uint32_t* row = &picture_[static_cast<size_t>(y) * kScreenWidth + rect.x0];
        for (int x = 0; x < width; ++x) {
            // The remainder keeps the lookup inside the palette whatever the index.
            row[x] = colours[indices[x] % kPaletteSize];
        }
    }
}

// Needs an attached video, which is dereferenced here without a check; FrameWanted answers false
// without one.
void WebScreen::Draw(int64_t nowMicros) {
    const double started = emscripten_get_now();
    const CursorMark cursor = ShownPicture::CursorAt(video_, nowMicros, false);
    const ShownPicture::Frame frame = shownPicture_.Take(video_, cursor);
    std::array<uint32_t, kPaletteSize> colours{};
    std::transform(ActivePalette(*video_).begin(), ActivePalette(*video_).end(), colours.begin(),
                   ToRgba);
    std::array<bool, kScreenHeight> drawn{};
    for (const ScreenRect& rect : frame.region.rects()) {
        DrawRows(rect, cursor, colours);
        std::fill(drawn.begin() + rect.y0, drawn.begin() + rect.y1, true);
    }
    // Only the rows that changed go to the canvas, in runs of neighbouring rows; a whole frame
    // puts every row, for the canvas may hold another picture (the paused one).
    int rowsPut = 0;
    int row = 0;
    while (row < kScreenHeight) {
        auto same = [&](int y) {
            const size_t offset = static_cast<size_t>(y) * kScreenWidth;
            // A row no rectangle touched counts as unchanged, even in a whole frame. A touched row
            // is compared over its full width, since picture_ still holds its other pixels from
            // earlier frames.
            return !drawn[static_cast<size_t>(y)] ||
                   (!frame.whole && std::memcmp(&picture_[offset], &shown_[offset],
                                                kScreenWidth * sizeof(uint32_t)) == 0);
        };
        if (same(row)) {
            ++row;
            continue;
        }
        // If rows 10 to 12 differ and 13 does not, `end` stops at 13, three rows go out from row
        // 10, and the search goes on at 13.
        int end = row + 1;
        while (end < kScreenHeight && !same(end)) {
            ++end;
        }
        const size_t offset = static_cast<size_t>(row) * kScreenWidth;
        const size_t count = static_cast<size_t>(end - row) * kScreenWidth;
        // shown_ must follow what is put on the canvas, or the next frame's comparison would be
        // against an old picture.
        std::copy_n(&picture_[offset], count, &shown_[offset]);
        page_put_rows(&shown_[offset], row, end - row);
        rowsPut += end - row;
        row = end;
    }
    shownPicture_.Shown(cursor, true);
    cadence_.Drawn(nowMicros, nowMicros);

    const double finished = emscripten_get_now();
    // The cost covers the drawing, the comparison and the calls into the page.
    const double cost = finished - started;
    ++frameStats_.frames;
    frameStats_.rowsPut += rowsPut;
    frameStats_.totalMillis += cost;
    frameStats_.maxMillis = std::max(frameStats_.maxMillis, cost);
    // Negative means no frame yet, so only the first one sets it.
    if (frameStats_.firstFrameMillis < 0.0) {
        frameStats_.firstFrameMillis = finished;
    }
}

std::string WebScreen::ScreenText() const {
    return video_ != nullptr ? TextScreenUtf8(*video_) : std::string();
}

}  // namespace brakmor
