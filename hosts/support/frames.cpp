// Frame decisions; see frames.h.
#include "hosts/support/frames.h"

#include <algorithm>

namespace brakmor {

// Turns dirty video memory and cursor changes into a region to draw, and clock times into the
// moment to draw it. Take empties the video's dirty region, so the changes live on only in the
// returned Frame until Shown records how the drawing went. FrameCadence shares no state with
// ShownPicture; Drawn sets the times and the cost its other methods read.
CursorMark ShownPicture::CursorAt(const Video* video, int64_t nowMicros, bool hidden) {
    if (video == nullptr || hidden) {
        return {};
    }
    return brakmor::CursorAt(*video, nowMicros);
}

bool ShownPicture::Changed(const Video* video, const CursorMark& cursor) const {
    return wholeNeeded_ || (video != nullptr && !video->dirty.empty()) || cursor != shownCursor_;
}

ShownPicture::Frame ShownPicture::Take(const Video* video, const CursorMark& cursor) const {
    Frame frame;
    frame.cursor = cursor;
    frame.whole = wholeNeeded_;
    if (video != nullptr) {
        frame.region = video->dirty;
        video->dirty.Clear();
    }
    if (cursor != shownCursor_) {
        // The old cell is drawn again to wipe the cursor, the new one to paint it.
        for (const CursorMark& mark : {shownCursor_, cursor}) {
            if (mark.on) {
                frame.region.Add(CursorRect(mark));
            }
        }
    }
    if (frame.whole) {
        frame.region.AddAll();
    }
    return frame;
}

void ShownPicture::Shown(const CursorMark& cursor, bool drawn) {
    shownCursor_ = cursor;
    // The marks of a failed frame are already cleared, so only a whole picture brings its changes
    // back.
    wholeNeeded_ = !drawn;
}

int64_t FrameCadence::NextFrameMicros(int64_t nowMicros, bool changed, bool cursorBlinks) const {
    if (changed) {
        return std::max(nowMicros, nextFrameMicros_);
    }
    if (cursorBlinks) {
        return std::max(NextCursorFlipMicros(nowMicros), nextFrameMicros_);
    }
    return kNoFrameDue;
}

bool FrameCadence::FitsBefore(int64_t atMicros, int64_t deadlineMicros) const {
    // (Times from a clock are never negative; the deadline may be anything.)
    if (atMicros == kNoFrameDue) {
        return false;
    }
    // The comparison comes before the subtraction, which a hugely negative deadline could
    // overflow. At a cost of 2000, a frame at 10000 fits a deadline of 12001 but not 12000.
    return atMicros - lastFrameMicros_ > kLongestFrameGapMicros ||
           (atMicros < deadlineMicros && deadlineMicros - atMicros > drawCostMicros_);
}

void FrameCadence::Drawn(int64_t startedMicros, int64_t finishedMicros) {
    lastFrameMicros_ = finishedMicros;
    // A new frame weighs one eighth: 2000 followed by a frame of 10000 gives 3000.
    drawCostMicros_ = (drawCostMicros_ * 7 + (finishedMicros - startedMicros)) / 8;
    // Stepping from the planned time keeps small delays from adding up: with period 16666 and plan
    // 50000, a start at 51000 gives 66666, one at 70000 gives 86666.
    nextFrameMicros_ = nextFrameMicros_ + periodMicros_ > startedMicros
                           ? nextFrameMicros_ + periodMicros_
                           : startedMicros + periodMicros_;
}

}  // namespace brakmor
