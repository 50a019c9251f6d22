// Video memory's record of what changed: the dirty region, and that every drawing call and
// every console write marks at least what it changed on the active screen.
#include "runtime/video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/image_block.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::HeadlessMachine;
using testing::ScratchFolder;

std::vector<ScreenRect> Rects(const DirtyRegion& region) {
    return {region.rects().begin(), region.rects().end()};
}

TEST(DirtyRegion, KeepsApartWhatIsApartAndMergesWhatTouches) {
    struct Case {
        const char* what;
        std::vector<ScreenRect> added;
        std::vector<ScreenRect> expected;
    };
    // The last two numbers of a rectangle lie just outside it, so {0, 0, 8, 14} and {8, 0, 16, 14}
    // share no pixel but meet at x = 8 and must become one. A merge gives the bounding box, even
    // where that takes in corners neither rectangle covered. The bridge is added last, so that one
    // addition has to join two rectangles already held apart.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"empty rectangles", {{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 9, 5, 5}}, {}},
        {"one", {{10, 20, 30, 40}}, {{10, 20, 30, 40}}},
        {"two apart", {{0, 0, 8, 8}, {20, 0, 28, 8}}, {{0, 0, 8, 8}, {20, 0, 28, 8}}},
        {"side by side", {{0, 0, 8, 14}, {8, 0, 16, 14}}, {{0, 0, 16, 14}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
        {"a bridge joins both", {{0, 0, 4, 4}, {10, 0, 14, 4}, {4, 0, 10, 2}}, {{0, 0, 14, 4}}},
        {"clipped to the screen",
         {{-5, -5, 3, 3}, {630, 340, 700, 400}},
         {{0, 0, 3, 3}, {630, 340, 640, 350}}},
        {"off the screen", {{-20, 0, -1, 10}, {0, 350, 10, 400}}, {}},
    };
    for (const Case& c : cases) {
        DirtyRegion region;
        for (const ScreenRect& rect : c.added) {
            region.Add(rect);
        }
        EXPECT_EQ(Rects(region), c.expected) << c.what;
        EXPECT_EQ(region.empty(), c.expected.empty()) << c.what;
    }
}

TEST(DirtyRegion, BeyondItsLimitBecomesOneBoundingBox) {
    DirtyRegion region;
    // Each square is 5 wide and starts 20 further right and 10 further down than the one before,
    // so none touch and each adds an entry.
    for (int i = 0; i < DirtyRegion::kMaxRects; ++i) {
        region.Add({i * 20, i * 10, i * 20 + 5, i * 10 + 5});
    }
    EXPECT_EQ(region.rects().size(), static_cast<size_t>(DirtyRegion::kMaxRects));
    // One more than the limit turns the list into a single box around everything. Its bottom, 155,
    // is 15 * 10 + 5, the lower edge of the sixteenth square, so the expected numbers hold for a
    // limit of 16 and must change with kMaxRects.
    region.Add({600, 0, 610, 5});
    EXPECT_EQ(Rects(region), (std::vector<ScreenRect>{{0, 0, 610, 155}}));
    region.Clear();
    EXPECT_TRUE(region.empty());
    region.AddAll();
    EXPECT_EQ(Rects(region), (std::vector<ScreenRect>{kWholeScreen}));
}

bool Covers(const DirtyRegion& region, int x, int y) {
    for (const ScreenRect& r : region.rects()) {
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
            return true;
        }
    }
    return false;
}

// The pixels of the active screen as a host would show them, cell attributes included.
std::vector<uint16_t> ActiveScreen(const Video& video) {
    std::vector<uint16_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            uint16_t value = video.graphics.At(x, y);
            // In text mode a pixel stands for its whole cell, so a new character, or only a new
            // attribute, requires the full cell to be marked and not just the dots that differ.
            // Cells count from 1: with cells 8 wide, pixel 8 falls in column 2.
            if (video.mode == VideoMode::Text) {
                const TextCell& cell =
                    video.text.At(x / kTextCellWidth + 1, y / kTextCellHeight + 1);
                value = static_cast<uint16_t>(cell.character << 8 | cell.attribute);
            }
            pixels[static_cast<size_t>(y * kScreenWidth + x)] = value;
        }
    }
    return pixels;
}

// Runs `change` and lists the pixels it changed that the dirty region leaves out.
std::vector<std::pair<int, int>> Unmarked(Video& video, const std::function<void()>& change) {
    const auto before = ActiveScreen(video);
    // Cleared right before the change, so that marks left by earlier calls cannot stand in for
    // ones this call does not make.
    video.dirty.Clear();
    change();
    const auto after = ActiveScreen(video);
    std::vector<std::pair<int, int>> missed;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto at = static_cast<size_t>(y * kScreenWidth + x);
            if (before[at] != after[at] && !Covers(video.dirty, x, y) && missed.size() < 5) {
                missed.push_back({x, y});
            }
        }
    }
    return missed;
}

class MarkingTest : public ::testing::Test {
protected:
    void OpenGraphics() {
        int16_t driver = m->graph.InstallUserDriver("EGAVGA", nullptr);
        int16_t mode = kEgaHiMode;
        m->graph.InitGraph(driver, mode, "");
        ASSERT_TRUE(m->graph.state().screenOpen);
    }

    // Declared before the machine, so the scratch folder is already the current one when the
    // machine is built, and is removed only after the machine is gone.
    ScratchFolder folder;
    HeadlessMachine m;
};

TEST_F(MarkingTest, EveryDrawingCallMarksWhatItChanged) {
    m->crt.Start();
    OpenGraphics();
    Graph& g = m->graph;
    std::vector<uint8_t> colours(37 * 9);
    // 7 and 16 share no factor, so the colours run through all 16 values (0, 7, 14, 5, ...) and
    // neighbours in a row differ.
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i * 7 % 16);
    }
    const auto block = EncodeImageBlock(37, 9, colours);
    // The calls run in this order on one screen that is not cleared in between. The xor image at y
    // = 25 therefore lands partly on the 9 rows put at y = 21.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"Bar", [&] { g.Bar(100, 50, 20, 10); }},
        {"Bar off the edges", [&] { g.Bar(-30, 340, 700, 400); }},
        {"Line", [&] { g.Line(300, 10, 250, 200); }},
        {"Line off the screen", [&] { g.Line(-50, -20, 700, 360); }},
        {"Circle", [&] { g.Circle(320, 175, 40); }},
        {"Circle at a corner", [&] { g.Circle(0, 349, 12); }},
        {"flat Circle", [&] { g.Circle(50, 50, 1); }},
        {"OutTextXY", [&] { g.OutTextXY(40, 1, "\xDB\xDB\xDB 1000"); }},
        {"OutTextXY off the right", [&] { g.OutTextXY(620, 345, "\xDB\xDB\xDB\xDB"); }},
        {"PutImage", [&] { g.PutImage(13, 21, block, 0); }},
        {"PutImage xor", [&] { g.PutImage(13, 25, block, 1); }},
        {"PutImage cut at the bottom", [&] { g.PutImage(600, 345, block, 0); }},
    };
    for (const auto& [name, call] : calls) {
        // The name's length picks the colours, so they vary but repeat from run to run: "Bar"
        // gives 4 for lines and 5 for fills. Neither can be 0, which would change nothing on
        // pixels that are still 0.
        g.SetColor(static_cast<uint16_t>(name.size() % 15 + 1));
        g.SetFillStyle(kSolidFill, static_cast<uint16_t>(name.size() % 14 + 2));
        EXPECT_EQ(Unmarked(m->video, call), (std::vector<std::pair<int, int>>{})) << name;
    }
}

TEST_F(MarkingTest, ConsoleOutputMarksItsCellsAndOnlyWhileTheTextScreenShows) {
    m->crt.Start();
    Crt& crt = m->crt;
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"ClrScr", [&] { crt.ClrScr(); }},
        {"a line", [&] { crt.WriteLn("Bitte Beschleuniger eingeben"); }},
        {"a wrapped line", [&] { crt.Write(std::string(100, 'x')); }},
        {"at a position",
         [&] {
             crt.GotoXY(70, 12);
             crt.Write(-1234567);
         }},
        {"scrolling",
         [&] {
             // Row 25 is the last, so the line end scrolls the screen: the rows that move up
             // change too and need marks, not only the row written to.
             crt.GotoXY(1, 25);
             crt.WriteLn("last row");
         }},
        {"backspace", [&] { crt.Write("ab\b\bcd"); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(Unmarked(m->video, call), (std::vector<std::pair<int, int>>{})) << name;
    }

    OpenGraphics();
    // Drops the marks made so far, opening the graphics screen included, so that what the region
    // holds afterwards can only come from the two console calls.
    m->video.dirty.Clear();
    crt.GotoXY(5, 1);
    crt.Write("1000");
    EXPECT_TRUE(m->video.dirty.empty()) << "the hidden text screen marked the graphics screen";
}

}  // namespace
}  // namespace brakmor
