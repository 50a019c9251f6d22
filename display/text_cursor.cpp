// The blinking text cursor; see text_cursor.h.
#include "display/text_cursor.h"

#include <algorithm>

namespace brakmor {

// Works out from the video state and the host's time whether the cursor shows, and paints it into
// a row of indices. CursorAt gives a mark, CursorRect its pixels, and PaintCursorRow clips those
// to the span asked for. No blink state is kept between calls.
bool CursorMayBlink(const Video& video) {
    const TextScreen& text = video.text;
    return video.mode != VideoMode::Graphics && text.cursorColumn >= 1 &&
           text.cursorColumn <= kTextColumns && text.cursorRow >= 1 && text.cursorRow <= kTextRows;
}

CursorMark CursorAt(const Video& video, int64_t nowMicros) {
    if (!CursorMayBlink(video) || (nowMicros / kCursorHalfPeriodMicros) % 2 != 0) {
        return {};
    }
    const TextScreen& text = video.text;
    const TextCell& cell = text.At(text.cursorColumn, text.cursorRow);
    return {true, text.cursorColumn - 1, text.cursorRow - 1,
            static_cast<uint8_t>(cell.attribute & 0x0F)};
}

int64_t NextCursorFlipMicros(int64_t nowMicros) {
    // A time exactly on a turn gives the following one: 266,667 leads to 533,334.
    return (nowMicros / kCursorHalfPeriodMicros + 1) * kCursorHalfPeriodMicros;
}

ScreenRect CursorRect(const CursorMark& cursor) {
    if (!cursor.on) {
        return {};
    }
    const int x = cursor.column * kTextCellWidth;
    const int y = cursor.row * kTextCellHeight;
    return {x, y + kCursorFirstLine, x + kTextCellWidth, y + kTextCellHeight};
}

void PaintCursorRow(const CursorMark& cursor, int y, int x0, int x1, uint8_t* indices) {
    const ScreenRect rect = CursorRect(cursor);
    if (y < rect.y0 || y >= rect.y1) {
        return;
    }
    // `indices` starts at pixel x0, not at the screen's edge, hence the subtraction; a span that
    // misses the cursor runs no pass.
    for (int x = std::max(x0, rect.x0); x < std::min(x1, rect.x1); ++x) {
        indices[x - x0] = cursor.colour;
    }
}

}  // namespace brakmor
