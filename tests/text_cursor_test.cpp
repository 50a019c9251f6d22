// The blinking text cursor both windowed hosts draw: where and when it shows, and the pixels it
// paints into a frame.
#include "display/text_cursor.h"

#include <gtest/gtest.h>

#include <array>

namespace brakmor {
namespace {

TEST(TextCursor, ShowsInTheLitHalfOfTheBlinkOnlyOnATextScreenCell) {
    Video video;
    video.text.cursorColumn = 80;
    video.text.cursorRow = 25;
    video.text.At(80, 25).attribute = 0x1E;  // yellow on blue: the cursor is yellow
    const CursorMark shown = CursorAt(video, 0);
    EXPECT_EQ(shown, (CursorMark{true, 79, 24, 0x0E}));
    EXPECT_EQ(CursorAt(video, kCursorHalfPeriodMicros - 1), shown);
    EXPECT_FALSE(CursorAt(video, kCursorHalfPeriodMicros).on);
    EXPECT_EQ(CursorAt(video, 2 * kCursorHalfPeriodMicros), shown);
    EXPECT_EQ(NextCursorFlipMicros(0), kCursorHalfPeriodMicros);
    EXPECT_EQ(NextCursorFlipMicros(kCursorHalfPeriodMicros), 2 * kCursorHalfPeriodMicros);

    struct Case {
        VideoMode mode;
        int column;
        int row;
    };
    // The graphics screen has no cursor, and one moved off the screen shows nowhere.
    for (const Case& c : {Case{VideoMode::Graphics, 1, 1}, Case{VideoMode::Text, 0, 1},
                          Case{VideoMode::Text, 81, 1}, Case{VideoMode::Text, 1, 0},
                          Case{VideoMode::Text, 1, 26}}) {
        video.mode = c.mode;
        video.text.cursorColumn = c.column;
        video.text.cursorRow = c.row;
        EXPECT_FALSE(CursorMayBlink(video)) << c.column << "," << c.row;
        EXPECT_EQ(CursorAt(video, 0), CursorMark{}) << c.column << "," << c.row;
    }
}

TEST(TextCursor, PaintsTheLastTwoLinesOfItsCellAndNothingElse) {
    const CursorMark cursor{true, 2, 1, 0x0C};
    EXPECT_EQ(CursorRect(cursor), (ScreenRect{16, 26, 24, 28}));
    EXPECT_TRUE(CursorRect(CursorMark{}).empty());

    // A row segment that starts inside the cell: only the covered pixels change.
    for (int y = 24; y < 30; ++y) {
        std::array<uint8_t, 12> indices{};
        indices.fill(1);
        PaintCursorRow(cursor, y, 20, 32, indices.data());
        for (int x = 20; x < 32; ++x) {
            const bool covered = y >= 26 && y < 28 && x < 24;
            EXPECT_EQ(indices[static_cast<size_t>(x - 20)], covered ? 0x0C : 1) << x << "," << y;
        }
    }
    std::array<uint8_t, 8> untouched{};
    PaintCursorRow(CursorMark{}, 26, 16, 24, untouched.data());
    EXPECT_EQ(untouched, (std::array<uint8_t, 8>{}));
}

}  // namespace
}  // namespace brakmor
