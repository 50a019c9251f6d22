// The graphics surface: opening, the error stop without a screen, and every figure's pixels.
#include "display/graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "display/driver_file.h"
#include "display/image_block.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::HeadlessMachine;
using testing::ScratchFolder;

// A machine whose graphics screen is open, with the driver file from the build.
class GraphTest : public ::testing::Test {
protected:
    // The order matters: the text screen starts first, then the driver is looked up by name, and
    // its number goes to InitGraph. The ASSERT at the end keeps a test body from running when no
    // screen opened, as each drawing call would then stop the program.
    void SetUp() override {
        m->crt.Start();
        int16_t driver = m->graph.InstallUserDriver("egaVGA", nullptr);
        int16_t mode = kEgaHiMode;
        m->graph.InitGraph(driver, mode, "");
        ASSERT_TRUE(m->graph.state().screenOpen);
    }

    Graph& graph() { return m->graph; }
    // Reads the pixel store directly, not through GetPixel, so the checks on drawing don't lean on
    // another method under test.
    uint8_t At(int x, int y) const { return m.machine->video.graphics.At(x, y); }
    // Counts over the whole screen, so a stray pixel far from the figure shows up too.
    int Count(uint8_t colour) const {
        int count = 0;
        for (const uint8_t p : m.machine->video.graphics.pixels)
            count += p == colour;
        return count;
    }
    // The places of one colour as a set, which makes two drawings comparable whatever order their
    // pixels were set in.
    std::set<std::pair<int, int>> PixelsOf(uint8_t colour) const {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (At(x, y) == colour)
                    found.insert({x, y});
        return found;
    }
    // Covers all 640 x 350 pixels, as Bar includes both corners. It leaves the solid fill style in
    // this colour behind, so a test that draws a bar afterwards must set its own style first; the
    // line colour is set separately with SetColor.
    void Fill(uint8_t colour) {
        graph().SetFillStyle(kSolidFill, colour);
        graph().Bar(0, 0, 639, 349);
    }

    // Declared before the machine, so it is made first and removed last: the driver file is there
    // for as long as the machine lives.
    ScratchFolder folder;
    HeadlessMachine m;
};

TEST_F(GraphTest, OpensWithTheDefaultsOnABlackScreen) {
    EXPECT_EQ(m->video.mode, VideoMode::Graphics);
    EXPECT_EQ(graph().GetMaxX(), 639);
    EXPECT_EQ(graph().GetMaxY(), 349);
    EXPECT_EQ(graph().state().color, 15);
    EXPECT_EQ(graph().state().fillColor, 15);
    EXPECT_EQ(graph().state().fillPattern, kSolidFill);
    // Colour 0 on all 224000 pixels: opening clears the screen.
    EXPECT_EQ(Count(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(m->video.graphics.palette, kEgaPalette);
}

TEST_F(GraphTest, BarFillsCornersIncludedAndClipsToTheScreen) {
    struct Case {
        int16_t x1, y1, x2, y2;
        int left, top, right, bottom;  // the expected filled rectangle; right < left: none
    };
    // Corners may come in either order, and a bar partly off the screen is cut to it: -10,-10 to
    // 3,4 leaves columns 0 to 3 and rows 0 to 4, which is 20 pixels. The widest case spans the
    // full 16-bit range, so a width worked out in 16 bits would overflow.
    const Case cases[] = {
        {10, 20, 30, 40, 10, 20, 30, 40},
        {30, 40, 10, 20, 10, 20, 30, 40},
        {5, 5, 5, 5, 5, 5, 5, 5},
        {-10, -10, 3, 4, 0, 0, 3, 4},
        {630, 340, 700, 400, 630, 340, 639, 349},
        {0, 299, 639, 321, 0, 299, 639, 321},
        {-32768, -32768, 32767, 32767, 0, 0, 639, 349},
        {700, 10, 800, 20, 1, 0, 0, 0},
        {10, -50, 20, -1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // Wipes the bar of the case before, which would otherwise be counted again.
        Fill(1);
        graph().SetFillStyle(kSolidFill, 4);
        graph().Bar(c.x1, c.y1, c.x2, c.y2);
        const int expected = c.right < c.left ? 0 : (c.right - c.left + 1) * (c.bottom - c.top + 1);
        EXPECT_EQ(Count(4), expected);
        // The area alone would also fit a bar in the wrong place, so two opposite corners are
        // looked at as well.
        if (expected > 0) {
            EXPECT_EQ(At(c.left, c.top), 4);
            EXPECT_EQ(At(c.right, c.bottom), 4);
        }
    }
}

// With pattern 0 the colour given, 7, plays no part: the 10 x 10 pixels turn to colour 0.
TEST_F(GraphTest, FillPatternZeroFillsWithTheBackground) {
    Fill(1);
    graph().SetFillStyle(0, 7);
    graph().Bar(0, 0, 9, 9);
    EXPECT_EQ(Count(0), 100);
}

// Each figure drawn in one colour, again in another, then a third time in the sea colour: the
// second drawing must cover exactly the first one's pixels and the third leave no trace.
TEST_F(GraphTest, AFigureDrawnTwiceCoversTheSamePixels) {
    const std::vector<std::pair<std::string, std::function<void(Graph&)>>> figures = {
        {"vertical line", [](Graph& g) { g.Line(348, 275, 348, 265); }},
        {"steep line", [](Graph& g) { g.Line(10, 300, 37, 3); }},
        {"flat line", [](Graph& g) { g.Line(600, 7, 3, 100); }},
        {"clipped line", [](Graph& g) { g.Line(-500, -20, 900, 400); }},
        {"line at the edge", [](Graph& g) { g.Line(0, 349, 639, 349); }},
        {"charge circle", [](Graph& g) { g.Circle(340, 240, 4); }},
        {"large circle", [](Graph& g) { g.Circle(320, 175, 150); }},
        {"clipped circle", [](Graph& g) { g.Circle(2, 1, 9); }},
        {"text", [](Graph& g) { g.OutTextXY(40, 1, "1000 Zeit \xDB"); }},
    };
    for (const auto& [name, draw] : figures) {
        SCOPED_TRACE(name);
        Fill(1);
        graph().SetColor(0);
        draw(graph());
        const auto first = PixelsOf(0);
        // A figure that drew nothing would pass all the checks that follow.
        EXPECT_FALSE(first.empty());
        graph().SetColor(15);
        draw(graph());
        // Two checks make the match exact: nothing of the first colour is left, and the second
        // colour lies on the same places and no others.
        EXPECT_EQ(Count(0), 0) << "a stray pixel of the first drawing is left";
        EXPECT_EQ(PixelsOf(15), first);
        graph().SetColor(1);
        draw(graph());
        EXPECT_EQ(Count(1), kScreenWidth * kScreenHeight);
    }
}

TEST_F(GraphTest, CircleIsSquashedByTheAspect) {
    Fill(1);
    graph().SetColor(0);
    graph().Circle(100, 100, 4);
    // Radius 4 across, 4 * 7291 / 10000 = 2 up and down.
    int left = 999, right = -1, top = 999, bottom = -1;
    // The starting values lie outside the screen, so the first pixel found replaces them; if the
    // circle drew nothing they would remain and fail the checks below.
    for (const auto& [x, y] : PixelsOf(0)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_EQ(left, 96);
    EXPECT_EQ(right, 104);
    // 4 * 7291 = 29164, and dividing by 10000 cuts 2.9164 down to 2 instead of rounding it to 3.
    // The rows therefore run from 98 to 102, while the columns keep the full radius, 96 to 104.
    EXPECT_EQ(top, 98);
    EXPECT_EQ(bottom, 102);
    EXPECT_EQ(At(100, 100), 1) << "an outline only";
    EXPECT_EQ(At(100, 105), 1) << "nothing five rows below the centre";
}

TEST_F(GraphTest, LineEndsAreIncluded) {
    Fill(1);
    graph().SetColor(15);
    graph().Line(348, 275, 348, 265);
    // Both ends count: 275 - 265 + 1 = 11 pixels. The line is drawn upwards, from the larger row
    // to the smaller.
    EXPECT_EQ(Count(15), 11);
    EXPECT_EQ(At(348, 265), 15);
    EXPECT_EQ(At(348, 275), 15);
}

TEST_F(GraphTest, OutTextPaintsOnlySetPixelsAndTheFullBlockFillsItsCell) {
    Fill(1);
    graph().SetColor(15);
    graph().OutTextXY(40, 1, "\xDB");
    // A character cell is 8 x 8 pixels, and the full block sets all 64. The position given is the
    // cell's top left corner, so it covers columns 40 to 47 and rows 1 to 8.
    EXPECT_EQ(Count(15), 64);
    for (int y = 1; y < 9; ++y)
        for (int x = 40; x < 48; ++x)
            EXPECT_EQ(At(x, y), 15);
    graph().SetColor(4);
    graph().OutTextXY(100, 1, "i");
    const int red = Count(4);
    EXPECT_GT(red, 0);
    EXPECT_LT(red, 64);
    // The three colours add up to the whole screen, so the unset pixels of the "i" kept the sea
    // colour and no background was painted behind it.
    EXPECT_EQ(Count(1) + Count(4) + Count(15), kScreenWidth * kScreenHeight);
    EXPECT_EQ(At(40, 0), 1) << "the cell starts at its row";
}

TEST_F(GraphTest, GetPixelReadsTheSurfaceAndBlueOffIt) {
    // A black screen, as the lane band is: only what lies on the screen reads black.
    Fill(0);
    EXPECT_EQ(graph().GetPixel(0, 0), 0);
    EXPECT_EQ(graph().GetPixel(639, 349), 0);
    // Places just past each edge and far from it. With the rows stored one after another, 640,0
    // would land on pixel 0,1 if it were not checked, and that one is black here, so the wrong
    // answer would show.
    for (auto [x, y] :
         {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 350}, {300, -11}, {300, 32767}, {-32768, 310}}) {
        EXPECT_EQ(graph().GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)),
                  kOffScreenColour);
    }
    EXPECT_EQ(kOffScreenColour, 1);
}

// A block of a single colour, encoded from one byte per pixel. With a colour that is not on the
// screen, counting that colour tells how much of the block was drawn.
std::vector<uint8_t> Block(int width, int height, uint8_t colour) {
    return EncodeImageBlock(width, height,
                            std::vector<uint8_t>(static_cast<size_t>(width * height), colour));
}

TEST_F(GraphTest, PutImageCopiesTheBlockAtItsCorner) {
    Fill(1);
    // The colours run on from row to row, so the rows start with 0, 10 and 4. A wrong row length
    // would therefore give a different picture.
    std::vector<uint8_t> colours;
    for (int i = 0; i < 10 * 3; ++i)
        colours.push_back(static_cast<uint8_t>(i % 16));
    graph().PutImage(5, 7, EncodeImageBlock(10, 3, colours), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(5 + x, 7 + y), colours[static_cast<size_t>(y * 10 + x)]);
    // The neighbours on the left, on the right and below. Ten pixels take two bytes in each plane,
    // so six bits of padding follow each row, and the pixel at 15 would change if they were drawn.
    EXPECT_EQ(At(4, 7), 1);
    EXPECT_EQ(At(15, 7), 1);
    EXPECT_EQ(At(5, 10), 1);
}

TEST_F(GraphTest, PutImageCombinesEveryPixelByItsModeAtEveryWidth) {
    // Widths around whole plane bytes, the widest ships, and the whole screen; every mode over a
    // background of all sixteen colours, against the picture read back pixel by pixel.
    for (const int width : {1, 7, 8, 9, 15, 16, 17, 100, 640}) {
        for (uint16_t mode = 0; mode <= 5; ++mode) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", mode " << mode);
            const int height = 3;
            std::vector<uint8_t> colours(static_cast<size_t>(width * height));
            for (size_t i = 0; i < colours.size(); ++i)
                colours[i] = static_cast<uint8_t>((i * 5 + i / 3) % 16);
            const auto block = EncodeImageBlock(width, height, colours);
            // Column 3 is no multiple of 8, so the block's bytes don't line up with eighths of the
            // screen. The full width has to start at 0, because a block that passes the right edge
            // isn't drawn at all.
            const int16_t left = width == 640 ? 0 : 3;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < kScreenWidth; ++x)
                    m->video.graphics.At(x, y) = static_cast<uint8_t>((x + 3 * y) % 16);
            // Taken before the drawing, since most modes combine the block with what was there.
            const auto before = m->video.graphics.pixels;
            graph().PutImage(left, 2, block, mode);
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < kScreenWidth; ++x) {
                    const uint8_t old = before[static_cast<size_t>(y * kScreenWidth + x)];
                    uint8_t expected = old;
                    // Outside this rectangle the old pixel must remain, so columns beside the
                    // block and rows above and below it are checked too.
                    if (y >= 2 && y < 2 + height && x >= left && x < left + width) {
                        const uint8_t source =
                            colours[static_cast<size_t>((y - 2) * width + x - left)];
                        // Copy, exclusive or, or, and, inverted copy; mode 5 is expected to copy
                        // like mode 0. With 12 on the screen and 10 in the block this gives 10, 6,
                        // 14, 8, 5 and 10. The inverted value is masked because ~ works on an int
                        // and would set the bits above the fourth.
                        const uint8_t byMode[] = {source,
                                                  static_cast<uint8_t>(old ^ source),
                                                  static_cast<uint8_t>(old | source),
                                                  static_cast<uint8_t>(old & source),
                                                  static_cast<uint8_t>(~source & 0x0F),
                                                  source};
                        expected = byMode[mode];
                    }
                    // ASSERT stops at the first wrong pixel; otherwise one fault could fill the
                    // output with thousands of lines.
                    ASSERT_EQ(At(x, y), expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(GraphTest, PutImageDrawsNothingOutsideTheScreenAndCutsRowsBelowIt) {
    struct Case {
        int16_t x, y;
        int width, height;
        int drawn;
    };
    // A block that passes the left, top or right edge is dropped whole, while one that passes the
    // bottom loses only the rows below it. At 630 the last column is 639 and all 100 pixels
    // appear; at 631 it would be 640 and none do. From row 345 five rows fit, giving 50.
    const Case cases[] = {
        {0, 0, 10, 10, 100},         {-1, 0, 10, 10, 0},  {0, -1, 10, 10, 0},
        {630, 0, 10, 10, 100},       {631, 0, 10, 10, 0}, {0, 345, 10, 10, 50},
        {0, 349, 10, 10, 10},        {0, 350, 10, 10, 0}, {0, 32767, 10, 10, 0},
        {545, 270, 95, 29, 95 * 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Fill(1);
        graph().PutImage(c.x, c.y, Block(c.width, c.height, 14), 0);
        EXPECT_EQ(Count(14), c.drawn);
    }
}

TEST_F(GraphTest, PutImageNeverReadsBeyondTheBlock) {
    const auto full = Block(20, 10, 14);
    // 20 pixels need 3 bytes in each of 4 planes, so a row takes 12 bytes. A header of 4 bytes
    // stands before the rows, holding width and height less one, low byte first: 0x13 is 19 for a
    // width of 20.
    const size_t rowBytes = 3 * 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        int drawn;
    };
    // Only rows that are there in full are drawn. Three rows are 4 + 36 bytes and give 60 pixels;
    // with 4 + 12 + 6 bytes the second row is incomplete, so only the first one's 20 pixels
    // appear.
    std::vector<Case> cases = {
        {"empty", {}, 0},
        {"half a header", {0x13, 0x00}, 0},
        {"header only", {0x13, 0x00, 0x09, 0x00}, 0},
        {"three whole rows", std::vector<uint8_t>(full.begin(), full.begin() + 4 + 3 * rowBytes),
         60},
        {"a row and a half", std::vector<uint8_t>(full.begin(), full.begin() + 4 + rowBytes + 6),
         20},
        {"huge header, few bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"tall header, one row",
         {0x13, 0x00, 0xFF, 0xFF, 0, 0, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(1);
        // A copy of exactly the block's size, so that a read past it is caught by the sanitizer.
        auto exact = std::make_unique<uint8_t[]>(c.block.size() + (c.block.empty() ? 1 : 0));
        std::copy(c.block.begin(), c.block.end(), exact.get());
        // The span carries the true length, so the empty case hands over zero bytes although its
        // buffer holds one.
        graph().PutImage(0, 0, std::span<const uint8_t>(exact.get(), c.block.size()), 0);
        EXPECT_EQ(Count(14), c.drawn);
    }
}

TEST_F(GraphTest, CloseGraphReturnsToABlankTextScreen) {
    // Written while graphics are showing; the first row must nevertheless be blank after closing.
    m->crt.Write("text");
    graph().CloseGraph();
    EXPECT_EQ(m->video.mode, VideoMode::Text);
    EXPECT_EQ(m.Row(1), "");
    EXPECT_EQ(m->video.text.cursorColumn, 1);
    EXPECT_EQ(m->video.text.cursorRow, 1);
    EXPECT_FALSE(graph().state().screenOpen);
}

TEST(GraphWithoutScreen, EveryDrawingCallStopsWithStatus1) {
    const std::vector<std::pair<std::string, std::function<void(Graph&)>>> calls = {
        {"SetColor", [](Graph& g) { g.SetColor(1); }},
        {"SetFillStyle", [](Graph& g) { g.SetFillStyle(1, 1); }},
        {"Bar", [](Graph& g) { g.Bar(0, 0, 1, 1); }},
        {"Line", [](Graph& g) { g.Line(0, 0, 1, 1); }},
        {"Circle", [](Graph& g) { g.Circle(5, 5, 4); }},
        {"GetPixel", [](Graph& g) { g.GetPixel(0, 0); }},
        {"OutTextXY", [](Graph& g) { g.OutTextXY(1, 1, "Zeit"); }},
        {"PutImage", [](Graph& g) { g.PutImage(0, 0, Block(4, 4, 3), 0); }},
        {"after CloseGraph",
         [](Graph& g) {
             // Opens a screen and closes it again, to show that closing brings the error back and
             // not just a missing first opening.
             int16_t driver = kEgaVgaDriver, mode = kEgaHiMode;
             g.InitGraph(driver, mode, "");
             g.CloseGraph();
             g.SetColor(15);
         }},
    };
    // Supplies the driver file, which the last case needs for its InitGraph to open a screen.
    ScratchFolder folder;
    for (const auto& entry : calls) {
        SCOPED_TRACE(entry.first);
        HeadlessMachine m;
        // Tells a call that ended the program from one that came back: the flag is set only if the
        // drawing call returns, and Run hands back the exit status.
        bool returned = false;
        EXPECT_EQ(m.Run([&] {
            entry.second(m->graph);
            returned = true;
        }),
                  1);
        EXPECT_FALSE(returned);
        // The message goes to the first row of the text screen and, with a line end, to the error
        // output; the standard output stays empty.
        EXPECT_EQ(m.Row(1), kNotInitializedMessage);
        EXPECT_EQ(m.host.stderrText(), std::string(kNotInitializedMessage) + "\n");
        EXPECT_EQ(m.host.stdoutText(), "");
    }
}

TEST(GraphWithoutScreen, ASkippedPutImageAndTheSizeQueriesAreNoError) {
    HeadlessMachine m;
    EXPECT_EQ(m.Run([&] {
        // Where the block would lie is looked at before whether a screen is open. Column -1 is off
        // the left edge, and 639 + 4 passes the right one, so both calls return quietly; the same
        // block at 0,0 ends the program, as the test above shows.
        m->graph.PutImage(-1, 0, Block(4, 4, 3), 0);
        m->graph.PutImage(639, 0, Block(4, 4, 3), 0);
        EXPECT_EQ(m->graph.GetMaxX(), 639);
        EXPECT_EQ(m->graph.GetMaxY(), 349);
        m->graph.CloseGraph();
    }),
              0);
}

TEST(InitGraph, OpensNoScreenWithoutAValidDriverFile) {
    const auto valid = EncodeDriverFile(kEgaPalette);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: no file at all
        bool opens;
    };
    // Each faulty file differs from the valid one in a single point, so a refusal can be put down
    // to that point alone.
    std::vector<uint8_t> wrongMagic = valid;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> wrongMode = valid;
    wrongMode[12] = 2;
    std::vector<uint8_t> longer = valid;
    longer.push_back(0);
    std::vector<uint8_t> shorter(valid.begin(), valid.end() - 1);
    const Case cases[] = {
        {"valid", valid, true},
        {"missing", {}, false},
        {"wrong magic", wrongMagic, false},
        {"wrong mode", wrongMode, false},
        {"one byte longer", longer, false},
        {"one byte shorter", shorter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With false the folder starts without a driver file, so only the one written below can be
        // found, and in the "missing" case there is none.
        ScratchFolder folder(false);
        if (!c.file.empty()) {
            // The stream is a temporary and is closed at the end of this statement, so the file is
            // complete before InitGraph reads it.
            std::ofstream(kDriverFileName, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.file.data()),
                       static_cast<std::streamsize>(c.file.size()));
        }
        HeadlessMachine m;
        int16_t driver = m->graph.InstallUserDriver("Egavga", nullptr);
        int16_t mode = kEgaHiMode;
        // Holds in every case, even without a file: the lookup goes by name, and the file first
        // matters in InitGraph.
        EXPECT_EQ(driver, kEgaVgaDriver);
        m->graph.InitGraph(driver, mode, "");
        EXPECT_EQ(m->graph.state().screenOpen, c.opens);
        // After a failed opening the machine is still on its text screen.
        EXPECT_EQ(m->video.mode, c.opens ? VideoMode::Graphics : VideoMode::Text);
    }
}

// No driver file is set up here, since the name alone decides. Upper and lower case are treated
// alike, and an unknown name gives an error value instead of ending the program.
TEST(InstallUserDriver, KnowsOnlyTheEgaVgaDriverInAnyCase) {
    HeadlessMachine m;
    EXPECT_EQ(m->graph.InstallUserDriver("Egavga", nullptr), kEgaVgaDriver);
    EXPECT_EQ(m->graph.InstallUserDriver("EGAVGA", nullptr), kEgaVgaDriver);
    EXPECT_EQ(m->graph.InstallUserDriver("Herc", nullptr), kGraphicsError);
}

}  // namespace
}  // namespace brakmor
