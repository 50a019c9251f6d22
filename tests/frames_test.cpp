// The frame decisions: which cells and rows a frame draws again, and the display's beat.
#include "hosts/support/frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace brakmor {
namespace {

// --- Frames ---------------------------------------------------------------------------------

TEST(ShownPicture, DrawsTheChangesAndTheCursorsOldAndNewCells) {
    Video video;
    video.text.cursorColumn = 3;
    video.text.cursorRow = 2;
    ShownPicture shown;
    const CursorMark on = ShownPicture::CursorAt(&video, 0, false);
    ASSERT_TRUE(on.on);
    EXPECT_FALSE(ShownPicture::CursorAt(&video, 0, true).on) << "a pause hides the cursor";
    EXPECT_FALSE(ShownPicture::CursorAt(nullptr, 0, false).on);

    // The first frame is drawn whole.
    EXPECT_TRUE(shown.Changed(&video, on));
    ShownPicture::Frame frame = shown.Take(&video, on);
    EXPECT_TRUE(frame.whole);
    shown.Shown(on, true);
    EXPECT_FALSE(shown.Changed(&video, on));

    // A written cell: that cell alone.
    video.MarkText(5, 1, 5, 1);
    EXPECT_TRUE(shown.Changed(&video, on));
    frame = shown.Take(&video, on);
    EXPECT_FALSE(frame.whole);
    ASSERT_EQ(frame.region.rects().size(), 1u);
    EXPECT_EQ(frame.region.rects()[0], (ScreenRect{32, 0, 40, 14}));
    EXPECT_TRUE(video.dirty.empty()) << "the frame took the marks";
    shown.Shown(on, true);

    // The blink's dark half: the cursor's last two lines of its cell, 16 to 24 across.
    const CursorMark off = ShownPicture::CursorAt(&video, kCursorHalfPeriodMicros, false);
    EXPECT_FALSE(off.on);
    EXPECT_TRUE(shown.Changed(&video, off));
    frame = shown.Take(&video, off);
    ASSERT_EQ(frame.region.rects().size(), 1u);
    EXPECT_EQ(frame.region.rects()[0], (ScreenRect{16, 26, 24, 28}));
    // A frame that could not be drawn: the next one whole.
    shown.Shown(off, false);
    EXPECT_TRUE(shown.Take(&video, off).whole);
}

TEST(FrameCadence, KeepsTheDisplaysBeatAndFitsFramesIntoWaits) {
    FrameCadence cadence;
    cadence.SetPeriodMicros(10'000);
    EXPECT_TRUE(cadence.Due(0));
    cadence.Drawn(0, 1'000);
    EXPECT_FALSE(cadence.Due(9'999));
    EXPECT_TRUE(cadence.Due(10'000));
    cadence.Drawn(10'500, 11'000);  // keeping up: the beat stays at 20 ms
    EXPECT_TRUE(cadence.Due(20'000));
    cadence.Drawn(95'000, 96'000);  // after a gap it starts afresh from the frame
    EXPECT_FALSE(cadence.Due(104'999));
    EXPECT_TRUE(cadence.Due(105'000));
    const int64_t cost = cadence.drawCostMicros();
    EXPECT_GT(cost, 0);

    struct Case {
        int64_t now;
        bool changed;
        bool cursorBlinks;
        int64_t next;
    };
    for (const Case& c : std::vector<Case>{
             {100'000, true, false, 105'000},
             {110'000, true, true, 110'000},
             {100'000, false, true, 266'667},
             {300'000, false, true, 533'334},
             {100'000, false, false, kNoFrameDue},
         }) {
        EXPECT_EQ(cadence.NextFrameMicros(c.now, c.changed, c.cursorBlinks), c.next) << c.now;
    }

    // A frame fits a wait when it is done before the deadline, or when the picture has waited
    // longer than the longest gap since the last frame (which ended at 96 ms).
    struct Fit {
        int64_t at;
        int64_t deadline;
        bool fits;
    };
    for (const Fit& f : std::vector<Fit>{
             {100'000, 100'000 + cost + 1, true},
             {100'000, 100'000 + cost, false},
             {100'000, 90'000, false},
             {96'000 + kLongestFrameGapMicros, 0, false},
             {96'000 + kLongestFrameGapMicros + 1, 0, true},
             {kNoFrameDue, kNoFrameDue, false},
         }) {
        EXPECT_EQ(cadence.FitsBefore(f.at, f.deadline), f.fits) << f.at << " " << f.deadline;
    }
    EXPECT_FALSE(cadence.Overdue(96'000 + kLongestFrameGapMicros));
    EXPECT_TRUE(cadence.Overdue(96'000 + kLongestFrameGapMicros + 1));
}

}  // namespace
}  // namespace brakmor
