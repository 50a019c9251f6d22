// The text screen's blinking cursor as the windowed hosts draw it: the last two lines of its
// cell in the cell's foreground colour, on for 16 frames of a 60 Hz monitor, then off as long.
// Video memory has no cursor pixels (ScreenRowIndices leaves it out); a host adds it to a frame.
#pragma once

#include <cstdint>

#include "runtime/video.h"

namespace brakmor {

inline constexpr int kCursorFirstLine = kTextCellHeight - 2;  // the cell's last 2 lines
inline constexpr int64_t kCursorHalfPeriodMicros = 266'667;

// The cursor as a frame shows it.
struct CursorMark {
    bool on = false;
    int column = 0;  // 0-based cell
    int row = 0;
    uint8_t colour = 0;
    friend bool operator==(const CursorMark&, const CursorMark&) = default;
};

// Whether the cursor shows at all: a text screen with the cursor on one of its cells.
bool CursorMayBlink(const Video& video);
// The cursor at `nowMicros` on the host's clock: off in the dark half of the blink.
CursorMark CursorAt(const Video& video, int64_t nowMicros);
// The first time after `nowMicros` at which the blink turns.
int64_t NextCursorFlipMicros(int64_t nowMicros);
// The pixels a shown cursor covers; empty for one that is off.
ScreenRect CursorRect(const CursorMark& cursor);
// Paints the cursor into the colour indices of pixels x0 to x1 - 1 of row y, as
// ScreenRowIndices gave them; rows and pixels it does not cover stay as they are.
void PaintCursorRow(const CursorMark& cursor, int y, int x0, int x1, uint8_t* indices);

}  // namespace brakmor
