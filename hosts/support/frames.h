// When a windowed host draws a frame and what it draws: the video memory's changed region and
// the blinking cursor's cells (display/text_cursor.h), at the display's cadence, never leaving
// a changed picture unshown for longer than kLongestFrameGapMicros. The hosts keep the pixels;
// these keep the decisions, so that every host draws by the same rules.
//
// One thread: the one that presents.
#pragma once

#include <cstdint>
#include <limits>

#include "display/text_cursor.h"
#include "runtime/video.h"

namespace brakmor {

// However a host's frames are paced, a changed picture goes out at least this often (a wait
// that a frame would make late, a page that gets no animation frames).
inline constexpr int64_t kLongestFrameGapMicros = 100'000;
inline constexpr int64_t kNoFrameDue = std::numeric_limits<int64_t>::max();

// What the host shows against what the video memory holds.
class ShownPicture {
public:
    struct Frame {
        DirtyRegion region;  // what to draw again: the changes, the cursor's old and new cells
        CursorMark cursor;   // the cursor to paint into it
        bool whole = false;  // the whole picture instead
    };

    // The cursor as a frame at `nowMicros` shows it: none without a video, none while `hidden`.
    static CursorMark CursorAt(const Video* video, int64_t nowMicros, bool hidden);

    // The shown picture no longer stands: a new video, a resize, an expose, a frame that failed.
    void Invalidate() { wholeNeeded_ = true; }
    bool wholeNeeded() const { return wholeNeeded_; }
    // Whether a frame with `cursor` would show anything new.
    bool Changed(const Video* video, const CursorMark& cursor) const;
    // Takes the video memory's changes (clearing its marks) for a frame with `cursor`.
    Frame Take(const Video* video, const CursorMark& cursor) const;
    // The frame went out; `drawn` false: it could not be drawn, so the next is drawn whole.
    void Shown(const CursorMark& cursor, bool drawn);

private:
    bool wholeNeeded_ = true;
    CursorMark shownCursor_;
};

// The cadence of a host that paces its own frames (one a display refresh), with the cost of a
// frame measured as it goes, so that a wait draws one only where it does not make it late.
class FrameCadence {
public:
    void SetPeriodMicros(int64_t periodMicros) { periodMicros_ = periodMicros; }
    int64_t periodMicros() const { return periodMicros_; }
    // The next frame may go out at once, whatever the cadence says (a change of mode, a capture).
    void DueNow() { nextFrameMicros_ = 0; }
    // Whether the display's cadence lets a frame go out now.
    bool Due(int64_t nowMicros) const { return nowMicros >= nextFrameMicros_; }
    // When a frame has work next: now or later for a changed picture, the cursor's next turn
    // while it blinks, otherwise kNoFrameDue.
    int64_t NextFrameMicros(int64_t nowMicros, bool changed, bool cursorBlinks) const;
    // Whether a frame started at `atMicros` belongs in a wait until `deadlineMicros`: when it is
    // done before the deadline, or when the picture has waited too long already.
    bool FitsBefore(int64_t atMicros, int64_t deadlineMicros) const;
    bool Overdue(int64_t nowMicros) const {
        return nowMicros - lastFrameMicros_ > kLongestFrameGapMicros;
    }
    // A frame drawn from `startedMicros` to `finishedMicros`: the next one a period on while
    // frames keep up, a period from now after a gap.
    void Drawn(int64_t startedMicros, int64_t finishedMicros);

    int64_t lastFrameMicros() const { return lastFrameMicros_; }
    int64_t drawCostMicros() const { return drawCostMicros_; }

private:
    int64_t periodMicros_ = 1'000'000 / 60;
    int64_t nextFrameMicros_ = 0;
    int64_t lastFrameMicros_ = 0;
    int64_t drawCostMicros_ = 2'000;  // a running average
};

}  // namespace brakmor
