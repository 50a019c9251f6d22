// The enemy's side of the tick on the real program flow: ships, depth charges, hits, the score
// and the time bonus. Each case sets the game up before a tick and looks at it afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/image_block.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

// The clock after the first tick, in tenths, when nothing has touched it.
constexpr int32_t kClockAfterTick1 = 9999;

// Does the screen show `image` with its top-left corner at (x, y)?
bool ShowsImage(const Video& video, int x, int y, const Image& image) {
    ImageHeader header;
    // An image without a readable header counts as not shown, which makes a test fail instead of
    // comparing nothing.
    if (!ReadImageHeader(image, header)) {
        return false;
    }
    // Every pixel of the rectangle is compared, the image's background included, so a ship partly
    // painted over or drawn one column off does not pass. Rows start after the header, bytesPerRow
    // apart, and ImagePixel picks one column's colour out of a row.
    for (int32_t row = 0; row < header.height; ++row) {
        const auto rowBytes = std::span<const uint8_t>(image).subspan(
            static_cast<size_t>(kImageHeaderSize + row * header.bytesPerRow),
            static_cast<size_t>(header.bytesPerRow));
        for (int32_t column = 0; column < header.width; ++column) {
            if (video.graphics.At(x + column, y + row) != ImagePixel(rowBytes, header, column)) {
                return false;
            }
        }
    }
    return true;
}

// Is every pixel of the rectangle, corners included and clipped to the screen, sea blue?
bool AllSea(const Video& video, int x1, int y1, int x2, int y2) {
    // A rectangle that lies wholly off the screen leaves the loops nothing to do and counts as
    // sea.
    for (int y = std::max(y1, 0); y <= std::min(y2, kScreenHeight - 1); ++y) {
        for (int x = std::max(x1, 0); x <= std::min(x2, kScreenWidth - 1); ++x) {
            if (video.graphics.At(x, y) != 1) {
                return false;
            }
        }
    }
    return true;
}

// Does the status line show `text` in white at `column`, in a field of seven cells that is
// otherwise sea?
bool ShowsFigure(const Video& video, int column, const std::string& text) {
    // Cells past the end of the text have no glyph and must be plain sea, so digits left over from
    // an older, longer figure are caught. Text beyond seven characters is not looked at.
    for (int cell = 0; cell < 7; ++cell) {
        const uint8_t* glyph =
            cell < static_cast<int>(text.size())
                ? &kGraphicsFont[static_cast<size_t>(static_cast<unsigned char>(text[cell])) *
                                 kGraphicsFontHeight]
                : nullptr;
        for (int row = 0; row < 8; ++row) {
            for (int x = 0; x < 8; ++x) {
                // The top bit of a glyph's row is its leftmost pixel.
                const bool set = glyph != nullptr && (glyph[row] & (0x80 >> x)) != 0;
                if (video.graphics.At(column + cell * 8 + x, 1 + row) != (set ? 15 : 1)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Kinds count from 1 and the array from 0, so the kind must be at least 1.
const Image& ShipImage(const Machine& machine, int16_t kind) {
    return machine.game.shipImages[static_cast<size_t>(kind - 1)];
}

// Sets the state alone and draws nothing; the next tick moves the ship from here and then draws
// it. Direction 1 adds the speed to x, direction 2 subtracts it. An x outside 1 to 540 makes the
// tick bring in a new ship instead.
void PlaceShip(GameState& game, int16_t kind, int16_t x, int16_t y, int16_t direction) {
    game.shipKind = kind;
    game.shipX = x;
    game.shipY = y;
    game.shipDirection = direction;
}

// A new ship as the three draws of a seed make it: direction random(2) + 1, row random(200) + 20,
// kind random(4) + 1. Worked out by hand from the generator's rule (each draw first sets the
// seed to seed * 134775813 + 1 modulo 2^32, and random(n) is the top 32 bits of seed * n), with
// the seed after the three draws.
struct NewShip {
    uint32_t seed;
    int16_t direction;
    // Follows from the direction: 1 for a ship going right, 540 for one going left.
    int16_t x;
    int16_t y;
    int16_t kind;
    // Shows that exactly three draws were made: one more or one fewer would leave another seed.
    uint32_t seedAfter;
};

// Seed 1 worked through: the seeds become 134775814, 3698175007 and 870078620. The first gives
// random(2) = 0, so direction 1; the second gives random(200) = 172, so row 192; the third gives
// random(4) = 0, so kind 1, the tanker. The last row is the one that starts at the right: its
// first seed, 4160191484, is in the upper half and gives direction 2.
constexpr NewShip kNewShips[] = {
    {1, 1, 1, 192, Tanker, 870078620u},        {2, 1, 1, 158, Schnellboot, 2336949529u},
    {3, 1, 1, 124, Panzerjaeger, 3803820438u}, {7, 1, 1, 187, UBoot, 1081369482u},
    {12345, 1, 1, 77, Tanker, 342459380u},     {0xFFFFFFFFu, 2, 540, 60, Schnellboot, 2231304098u},
};

// A seed whose next ship comes in at the left edge, far from anything at the right.
constexpr uint32_t kSeedForALeftStart = 1;
// A seed whose next ship is unlike the tanker the tests place: a Schnellboot at the right edge.
constexpr NewShip kRightSchnellboot = kNewShips[5];

// One game on the real program flow, set up by a test before the ticks it names.
struct Battle {
    ScratchFolder folder;
    HeadlessMachine m;
    // Holds the hooks, keys, seed and last tick, which must be set before Play is called.
    GameRun run;

    // The prompt is the number typed for the accelerator, which is added to the speeds of ships,
    // charges and torpedoes. Returns the program's status, 0 for a game that ran as planned.
    int Play(const std::string& prompt = "0") { return run.Play(m, prompt); }
};

// Before the first tick the ship's position lies outside 1 to 540, so that tick draws a ship
// without any help from the test.
TEST(Ships, TheFirstTickBringsInAShipFromTheThreeDrawsInTheirOrder) {
    for (const NewShip& expected : kNewShips) {
        SCOPED_TRACE(expected.seed);
        Battle b;
        b.run.seed = expected.seed;
        b.run.lastTick = 1;
        bool boxWasSea = false;
        // The sea must be checked before the tick, because the new ship can cover part of this
        // box: with seed 1 it is drawn at (1, 192).
        b.run.beforeTick = [&](Machine& machine, int32_t) {
            boxWasSea = AllSea(machine.video, 0, 200, 100, 250);
        };
        ASSERT_EQ(b.Play(), 0);
        EXPECT_TRUE(boxWasSea) << "the box painted over at (0, 200) is sea already";
        const GameState& game = b.m->game;
        EXPECT_EQ(game.shipDirection, expected.direction);
        EXPECT_EQ(game.shipX, expected.x) << "a new ship does not move in the tick it comes in";
        EXPECT_EQ(game.shipY, expected.y);
        EXPECT_EQ(game.shipKind, expected.kind);
        EXPECT_EQ(b.m->random.seed, expected.seedAfter) << "three draws and no more";
        EXPECT_TRUE(ShowsImage(b.m->video, game.shipX, game.shipY, ShipImage(*b.m, game.shipKind)));
        // A Panzerjaeger that comes in while no charge falls drops one at once.
        EXPECT_EQ(game.chargeActive, game.shipKind == Panzerjaeger ? 1 : 0);
    }
}

// The range check comes before the step and looks at the old position. A ship may therefore end a
// tick at 0 or 541, and is replaced on the tick after.
TEST(Ships, MoveInsideOneTo540AndAreReplacedOutsideIt) {
    struct Case {
        const char* name;
        const char* prompt;
        int16_t x;
        int16_t direction;
        bool replaced;
        int16_t xAfter;  // when moved
    };
    // In the wrap cases the still tanker's speed of 1 joins the accelerator in 16 bits: 1 + 32767
    // becomes -32768, and 540 - 32768 = -32228. With -32768 the step is -32767, which takes 1 to
    // -32766.
    const Case cases[] = {
        {"0 is replaced", "0", 0, 1, true, 0},
        {"1 moves", "0", 1, 1, false, 2},
        {"1 moving left reaches 0", "0", 1, 2, false, 0},
        {"540 moves", "0", 540, 2, false, 539},
        {"540 moving right reaches 541", "0", 540, 1, false, 541},
        {"541 is replaced", "0", 541, 2, true, 0},
        {"-32768 is replaced", "0", -32768, 1, true, 0},
        {"32767 is replaced", "0", 32767, 2, true, 0},
        {"the step wraps at 16 bits", "32767", 540, 1, false, -32228},
        {"and the other way", "-32768", 1, 1, false, -32766},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.lastTick = 2;
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            // Tick 1 is left to bring in its own ship. The seed is set here so that a replacement
            // is known beforehand, and so that an unchanged seed proves that no ship was drawn.
            if (tick == 2) {
                PlaceShip(machine.game, Tanker, c.x, 100, c.direction);
                machine.random.Seed(kRightSchnellboot.seed);
            }
        };
        ASSERT_EQ(b.Play(c.prompt), 0);
        const GameState& game = b.m->game;
        if (c.replaced) {
            EXPECT_EQ(game.shipX, kRightSchnellboot.x);
            EXPECT_EQ(game.shipY, kRightSchnellboot.y);
            EXPECT_EQ(game.shipKind, kRightSchnellboot.kind);
        } else {
            EXPECT_EQ(b.m->random.seed, kRightSchnellboot.seed) << "no draws for a moving ship";
            EXPECT_EQ(game.shipX, c.xAfter);
        }
    }
}

// The step is the kind's speed plus the accelerator, and a moving player raises the speed. A
// Schnellboot with accelerator 3 goes 4 + 3 = 7 columns while the player is still and 7 + 3 = 10
// while the player moves.
TEST(Ships, SpeedsByKindForAStillAndAMovingPlayer) {
    struct Case {
        int16_t kind;
        int16_t still;
        int16_t moving;
    };
    const Case kinds[] = {{Tanker, 1, 2}, {UBoot, 2, 4}, {Schnellboot, 4, 7}, {Panzerjaeger, 3, 5}};
    for (const Case& c : kinds) {
        for (const char* prompt : {"0", "3"}) {
            for (const bool moving : {false, true}) {
                for (const int16_t direction : {int16_t{1}, int16_t{2}}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "kind " << c.kind << " accelerator " << prompt << " moving "
                                 << moving << " direction " << direction);
                    Battle b;
                    b.run.lastTick = 1;
                    // The key is typed for the same tick that is measured, so the player's
                    // movement has to count for the ship in that very tick.
                    if (moving)
                        b.run.keys = {{1, "d"}};
                    b.run.beforeTick = [&](Machine& machine, int32_t) {
                        PlaceShip(machine.game, c.kind, 300, 60, direction);
                    };
                    ASSERT_EQ(b.Play(prompt), 0);
                    const int step = (moving ? c.moving : c.still) + std::stoi(prompt);
                    EXPECT_EQ(b.m->game.shipX, direction == 1 ? 300 + step : 300 - step);
                }
            }
        }
    }
}

// The sum of speed and accelerator is used with its sign, without a lower limit. A moving player's
// Schnellboot at -8 gets 7 - 8 = -1 and drifts left although its direction is 1. A tanker at -2
// also gets -1, so from column 1 it reaches 0 and is replaced on the next tick.
TEST(Ships, ANegativeAcceleratorStopsAShipOrTurnsItBack) {
    struct Case {
        const char* name;
        const char* prompt;
        int16_t kind;
        int16_t x;
        int16_t direction;
        const char* keys;
        std::vector<int16_t> xs;  // after ticks 1, 2 and 3; 0 where a new ship came in
    };
    const Case cases[] = {
        {"a still tanker stands at -1", "-1", Tanker, 300, 1, "", {300, 300, 300}},
        {"a U-boat stands at -4 while the player moves", "-4", UBoot, 300, 2, "d", {300, 300, 300}},
        {"a Schnellboot turns back at -8 while the player moves",
         "-8",
         Schnellboot,
         300,
         1,
         "d",
         {299, 298, 297}},
        {"a tanker turned back at its start leaves at once", "-2", Tanker, 1, 1, "", {0, -1}},
        {"and from the right edge", "-2", Tanker, 540, 2, "", {541, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        // The run lasts as many ticks as the case lists positions, so the two vectors can be
        // compared whole.
        b.run.lastTick = static_cast<int32_t>(c.xs.size());
        b.run.keys = {{1, c.keys}};
        std::vector<int16_t> xs;
        uint32_t seedBefore = 0;
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick == 1)
                PlaceShip(machine.game, c.kind, c.x, 60, c.direction);
            seedBefore = machine.random.seed;
        };
        // In these runs a moving ship draws nothing from the generator, so a changed seed marks a
        // new ship. That tick is noted as -1 and not by the new ship's column.
        b.run.afterTick = [&](Machine& machine, int32_t) {
            xs.push_back(machine.random.seed != seedBefore ? int16_t{-1} : machine.game.shipX);
        };
        ASSERT_EQ(b.Play(c.prompt), 0);
        EXPECT_EQ(xs, c.xs) << "-1: a new ship came in";
    }
}

// The position moves on whether or not the image fits. A tanker at 541 would cover columns 541 to
// 640, one too many, and is left out whole rather than clipped; a U-boat at 541 ends at column 632
// and is drawn.
TEST(Ships, AShipPastTheLastColumnIsDrawnWhenItFitsAndReplacedOnTheNextTick) {
    struct Case {
        const char* name;
        int16_t kind;
        int16_t startX;
        int16_t xAfter;
        bool drawn;
    };
    const Case cases[] = {
        {"a Schnellboot, 4 a tick, from 538 to 542 fits", Schnellboot, 538, 542, true},
        {"a tanker, 100 wide, at 541 does not fit", Tanker, 540, 541, false},
        {"a U-boat, 92 wide, at 541 fits", UBoot, 539, 541, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.lastTick = 3;
        std::vector<uint8_t> before;
        bool drawn = false;
        bool unchanged = true;
        // The copy is taken before tick 2 draws, so the comparison afterwards shows what that tick
        // alone changed. The ship is placed in the state but not painted at its start column.
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick == 2) {
                PlaceShip(machine.game, c.kind, c.startX, 120, 1);
                before.assign(machine.video.graphics.pixels.begin(),
                              machine.video.graphics.pixels.end());
            }
            // The replacement then comes in at column 1, so it cannot cover the box on the right
            // that must be sea.
            if (tick == 3)
                machine.random.Seed(kSeedForALeftStart);
        };
        b.run.afterTick = [&](Machine& machine, int32_t tick) {
            if (tick == 2) {
                EXPECT_EQ(machine.game.shipX, c.xAfter);
                drawn = ShowsImage(machine.video, c.xAfter, 120, ShipImage(machine, c.kind));
                // Starts at the ship's new column, so the painting over of its old position, which
                // begins further left, does not count as a change except where the two boxes
                // overlap.
                for (int y = 120; y <= 170; ++y)
                    for (int x = c.xAfter; x < kScreenWidth; ++x)
                        unchanged = unchanged &&
                                    machine.video.graphics.At(x, y) == before[y * kScreenWidth + x];
            }
            if (tick == 3) {
                EXPECT_EQ(machine.game.shipX, 1);
                EXPECT_TRUE(AllSea(machine.video, c.xAfter, 120, c.xAfter + 100, 170))
                    << "the box at the last position is painted over";
            }
        };
        ASSERT_EQ(b.Play(), 0);
        EXPECT_EQ(drawn, c.drawn);
        // A ship that is drawn changes these pixels by right, so the comparison counts only for
        // the one that does not fit.
        if (!c.drawn) {
            EXPECT_TRUE(unchanged) << "an image that does not fit draws nothing";
        }
    }
}

// A bar with both corners on the same point fills one pixel. The fill style stays set to this
// colour afterwards.
void PaintPixel(Machine& machine, int x, int y, uint16_t colour) {
    machine.graph.SetFillStyle(kSolidFill, colour);
    machine.graph.Bar(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x),
                      static_cast<int16_t>(y));
}

// The rows that hold black pixels in the strip of columns x - 4 to x + 4, from row 136 (below
// a ship at row 100) to the lane band.
std::vector<int> BlackRows(const Video& video, int x) {
    std::vector<int> rows;
    // Rows are added from top to bottom and once each, so the front of the list is the highest
    // black row and the back the lowest.
    for (int y = 136; y < 299; ++y) {
        for (int dx = -4; dx <= 4; ++dx) {
            if (video.graphics.At(x + dx, y) == 0) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// One charge is followed from launch to removal and on to the next launch. The limit is checked
// after the fall: at 7 rows a tick a charge from row 140 stands at exactly 280 after 20 falls and
// stays, and the next fall takes it to 287 and out. A fall of one row needs 141 ticks for the same
// way, and 400 ticks leave room for all cases.
TEST(DepthCharge, IsLaunchedAtThePanzerjaegerFallsAndIsRemovedPastRow280) {
    struct Case {
        const char* name;
        const char* prompt;
        const char* keys;
        int32_t turnAt;  // a moving player turns back here, before the right edge stops it
        int16_t fall;    // rows a tick
    };
    const Case cases[] = {
        {"one row a tick while the player is still", "0", "", 0, 1},
        {"two while the player moves", "0", "d", 45, 2},
        {"plus the accelerator", "5", "d", 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        // The first case's turnAt of 0 names no tick, since ticks count from 1, and its player has
        // to stand still for the fall of one row.
        b.run.keys = {{1, c.keys}, {c.turnAt, "a"}};
        b.run.lastTick = 400;
        std::vector<int16_t> rows;
        std::vector<int16_t> active;
        int32_t removedAt = 0;
        int32_t relaunchedAt = 0;
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick == 1)
                PlaceShip(machine.game, Panzerjaeger, 100, 100, 1);
            // Keep the ship on the sea, out of the charge's way, until the charge is gone.
            if (removedAt == 0 && machine.game.shipX > 400)
                machine.game.shipX = 100;
        };
        b.run.afterTick = [&](Machine& machine, int32_t tick) {
            const GameState& game = machine.game;
            rows.push_back(game.chargeY);
            active.push_back(game.chargeActive);
            if (tick == 1) {
                // The ship moves before it drops the charge. With the player still, the
                // Panzerjaeger goes from 100 to 103 and the charge starts at column 143.
                EXPECT_EQ(game.chargeX, game.shipX + 40) << "launched where the ship now is";
                EXPECT_EQ(game.chargeY, 140) << "and does not fall in the tick of its launch";
                EXPECT_EQ(game.chargeActive, 1);
            }
            // The strip is searched from just below the ship, so a circle left behind at any
            // earlier row would turn up as a black row above the current one.
            if (game.chargeActive == 1 && removedAt == 0) {
                // Painted over where it was: black only in the circle's five rows.
                const std::vector<int> black = BlackRows(machine.video, game.chargeX);
                ASSERT_FALSE(black.empty());
                EXPECT_GE(black.front(), game.chargeY - 2) << "tick " << tick;
                EXPECT_LE(black.back(), game.chargeY + 2) << "tick " << tick;
            }
            if (removedAt == 0 && game.chargeActive == 0) {
                removedAt = tick;
                // Together these two say that the charge went on the first tick past 280: one fall
                // earlier it was still at 280 or above.
                EXPECT_GT(game.chargeY, 280);
                EXPECT_LE(game.chargeY - c.fall, 280);
                EXPECT_TRUE(BlackRows(machine.video, game.chargeX).empty()) << "painted over";
            } else if (removedAt != 0 && relaunchedAt == 0 && game.chargeActive == 1) {
                relaunchedAt = tick;
                EXPECT_EQ(game.chargeY, game.shipY + 40);
            }
        };
        ASSERT_EQ(b.Play(c.prompt), 0);
        // Stops at the first tick without a charge, so the jump back to a new launch row is not
        // taken for a fall. Index 0 is tick 1, hence i + 1 in the message.
        for (size_t i = 1; i < rows.size() && active[i] == 1 && active[i - 1] == 1; ++i) {
            ASSERT_EQ(rows[i] - rows[i - 1], c.fall) << "tick " << i + 1;
        }
        // A charge that was never removed would leave 0 here and make the comparison below
        // meaningless.
        ASSERT_GT(removedAt, 1);
        EXPECT_EQ(relaunchedAt, removedAt + 1) << "the next charge is launched on the next tick";
    }
}

// The charge falls first and then looks five rows below its centre, but not before the centre has
// passed row 260. Black alone counts as a strike, which sets the clock to 0 and thereby ends the
// game.
TEST(DepthCharge, StrikesOnABlackPixelFiveRowsBelowItsCentre) {
    struct Case {
        const char* name;
        const char* prompt;
        const char* keys;
        int16_t startY;    // before the tick's fall
        int16_t paintRow;  // a pixel painted under the charge; 0 for none
        uint16_t paintColour;
        bool strikes;
    };
    // The lane band starts at row 299. From row 280 a fall of 14 puts the centre at 294 and the
    // probe on 299, while a fall of 13 probes 298, still sea. Accelerator 13 with a still player
    // and 12 with a moving one both make 14. At 40 the probe is at 280 + 41 + 5 = 326, and at 64
    // at row 350.
    const Case cases[] = {
        {"centre 261 looks at 266", "0", "", 260, 266, 0, true},
        {"centre 260 does not look", "0", "", 259, 265, 0, false},
        {"blue below strikes nothing", "0", "", 270, 0, 0, false},
        {"white below strikes nothing", "0", "", 270, 276, 15, false},
        {"the tick of removal still looks", "0", "", 280, 286, 0, true},
        {"14 rows a tick land the last probe in the lane band", "13", "", 280, 0, 0, true},
        {"13 rows a tick fall short of it", "12", "", 280, 0, 0, false},
        {"12 plus a moving player reach it", "12", "d", 280, 0, 0, true},
        {"below the lane band lies sea again", "40", "", 280, 0, 0, false},
        {"a probe past the bottom row meets nothing", "64", "", 280, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.keys = {{1, c.keys}};
        b.run.lastTick = 2;
        int32_t clockAfterTick1 = -1;
        // Set up for tick 1 alone; a second tick is played when nobody is struck. In the case of
        // centre 260 that tick looks at row 266, so the black pixel at 265 is passed without a
        // strike.
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick != 1)
                return;
            GameState& game = machine.game;
            PlaceShip(game, Tanker, 400, 30, 1);  // far from the charge's column
            game.chargeActive = 1;
            game.chargeX = 100;  // far from the player at 300
            game.chargeY = c.startY;
            // Painted before the tick, at the column of the charge, so that the probe finds it
            // after the fall.
            if (c.paintRow != 0)
                PaintPixel(machine, 100, c.paintRow, c.paintColour);
        };
        b.run.afterTick = [&](Machine& machine, int32_t tick) {
            if (tick == 1)
                clockAfterTick1 = machine.game.clock;
        };
        ASSERT_EQ(b.Play(c.prompt), 0);
        EXPECT_EQ(clockAfterTick1, c.strikes ? 0 : kClockAfterTick1);
        // Two is the limit set above; a strike has to stop the game one tick before it.
        EXPECT_EQ(b.run.ticksPlayed, c.strikes ? 1 : 2) << "a strike ends the game after its tick";
        if (c.strikes) {
            EXPECT_EQ(b.m.Row(1), "Du hast verloren");
        }
    }
}

// The charge's speed of 1 and the accelerator are added in 16 bits. 1 + 32767 wraps to -32768, so
// the row becomes 140 - 32768 = -32628; 1 - 32768 = -32767 gives -32627. Negative rows are not
// past 280, so those charges stay active, while 140 + 32001 = 32141 is removed.
TEST(DepthCharge, FallsWithSixteenBitWrapAtTheExtremeAccelerators) {
    struct Case {
        const char* name;
        const char* prompt;
        int16_t chargeY;  // after the tick's fall from row 140
        int16_t active;
    };
    const Case cases[] = {
        {"past 32767 the row wraps negative and the charge falls on", "32767", -32628, 1},
        {"32141 lies past 280: removed, its probe off the screen", "32000", 32141, 0},
        {"-32768 lifts it above the top", "-32768", -32627, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.lastTick = 1;
        b.run.beforeTick = [&](Machine& machine, int32_t) {
            PlaceShip(machine.game, Tanker, 400, 30, 1);
            machine.game.chargeActive = 1;
            machine.game.chargeX = 100;
            machine.game.chargeY = 140;
        };
        ASSERT_EQ(b.Play(c.prompt), 0);
        EXPECT_EQ(b.m->game.chargeY, c.chargeY);
        EXPECT_EQ(b.m->game.chargeActive, c.active);
        EXPECT_EQ(b.m->game.clock, kClockAfterTick1) << "nobody is struck";
    }
}

TEST(DepthCharge, APanzerjaegersChargeCanEndAWholeGame) {
    // With seed 7 and a player who never moves, a charge falls onto the submarine.
    Battle b;
    b.run.seed = 7;
    ASSERT_EQ(b.Play(), 0);
    EXPECT_LT(b.run.ticksPlayed, 9993);
    // A strike is what sets the clock to zero at once, and it needs a charge whose centre has
    // passed row 260.
    EXPECT_EQ(b.m->game.clock, 0);
    EXPECT_GT(b.m->game.chargeY, 260);
    EXPECT_EQ(b.m.Row(1), "Du hast verloren");
}

// A torpedo set up so that after its flight in the tick its probe, 11 rows above its lower end,
// looks at (x, probeRow).
void AimTorpedo(GameState& game, int16_t x, int16_t probeRow) {
    game.torpedoActive = 1;
    game.torpedoX = x;
    // The torpedo rises by 3 rows plus the accelerator before its probe looks, so the start is
    // found by adding both back. With accelerator 0 and probe row 9 it starts at 23, flies to 20
    // and looks at 9. The accelerator must be known by then, so this is called from a hook before
    // a tick.
    game.torpedoY = static_cast<int16_t>(probeRow + 11 + 3 + game.accelerator);
}

// The colour at the probe decides, not the ship's position, which is why a painted pixel far away
// is enough to sink it. Rows up to 8 belong to the status line: anything met there ends the
// torpedo without a score.
TEST(TorpedoHit, AnyColourButSeaBelowTheStatusLineSinksTheCurrentShip) {
    struct Case {
        const char* name;
        int16_t probeRow;
        int16_t paint;  // the colour painted at the probe; 1 leaves the sea
        bool hits;
        bool flying;  // the torpedo is still in flight after the tick
    };
    const Case cases[] = {
        {"white at row 9 is a hit", 9, 15, true, false},
        {"white at row 8 ends it without one", 8, 15, false, false},
        {"black at row 200 is a hit", 200, 0, true, false},
        {"any colour is", 120, 4, true, false},
        {"sea lets it fly on", 9, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.lastTick = 1;
        b.run.beforeTick = [&](Machine& machine, int32_t) {
            PlaceShip(machine.game, UBoot, 100, 40, 1);  // far from the torpedo at column 600
            AimTorpedo(machine.game, 600, c.probeRow);
            // Painted before the tick, where the probe will look after the flight. Colour 1
            // repaints the sea and so changes nothing.
            PaintPixel(machine, 600, c.probeRow, c.paint);
        };
        ASSERT_EQ(b.Play(), 0);
        const GameState& game = b.m->game;
        const Video& video = b.m->video;
        EXPECT_EQ(game.torpedoActive, c.flying ? 1 : 0);
        EXPECT_EQ(game.score, c.hits ? 300 : 0);
        EXPECT_TRUE(ShowsFigure(video, 160, c.hits ? "300" : "0"));
        // The ship has already moved from 100 to 102 when the hit is found, so the box to be
        // cleared is at its new position. Column 600 is outside 1 to 540, which leaves the
        // replacement to the next tick's range check.
        if (c.hits) {
            EXPECT_EQ(game.shipX, 600) << "parked outside so that the next tick brings a new ship";
            EXPECT_TRUE(AllSea(video, 102, 40, 202, 90)) << "the box where the ship was hit";
        } else {
            EXPECT_EQ(game.shipX, 102);
            EXPECT_TRUE(ShowsImage(video, 102, 40, ShipImage(*b.m, UBoot)));
        }
        if (!c.flying) {
            // With the lower end 11 rows below the probe, these are the torpedo's own rows; the
            // painted pixel at the probe is left out.
            EXPECT_TRUE(AllSea(video, 600, c.probeRow + 1, 600, c.probeRow + 11))
                << "the torpedo is painted over";
        }
    }
}

// The charge moves before the torpedo looks: it falls from 100 to 101, and its circle reaches two
// rows further down, to 103. The hit is credited to the ship at column 416, though the torpedo is
// at 150, and the charge itself is not used up.
TEST(TorpedoHit, AFallingChargeInItsWaySinksTheShipWhereverItIs) {
    Battle b;
    b.run.lastTick = 2;
    int16_t scoreAfterHit = -1;
    b.run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick != 1)
            return;
        GameState& game = machine.game;
        PlaceShip(game, Schnellboot, 420, 200, 2);
        game.chargeActive = 1;
        game.chargeX = 150;
        game.chargeY = 100;
        // After the fall the charge's lowest row is 103; the probe meets it there.
        AimTorpedo(game, 150, 103);
    };
    b.run.afterTick = [&](Machine& machine, int32_t tick) {
        if (tick != 1)
            return;
        scoreAfterHit = machine.game.score;
        EXPECT_EQ(machine.game.shipX, 600);
        EXPECT_TRUE(AllSea(machine.video, 416, 200, 516, 250));
        EXPECT_EQ(machine.game.chargeActive, 1) << "the charge falls on";
    };
    ASSERT_EQ(b.Play(), 0);
    EXPECT_EQ(scoreAfterHit, 700);
    EXPECT_EQ(b.m->game.chargeY, 102);
}

// The bonus of 20000 tenths needs a score above 5000, and bonusGiven then blocks a second one.
// From 4900 a tanker's 100 makes exactly 5000 and gives none, whereas a U-boat's 300 makes 5200
// and gives it. In the third case 300 + 100 + 700 leads to 6000 with one bonus.
TEST(TorpedoHit, TheBonusComesOnceWhenTheScoreFirstPassesFiveThousand) {
    struct Hit {
        int32_t tick;
        int16_t kind;
    };
    struct Case {
        const char* name;
        int16_t scoreBefore;
        std::vector<Hit> hits;
        int16_t score;
        int32_t clock;  // after the last tick
        int16_t bonusGiven;
    };
    const Case cases[] = {
        {"exactly 5000 gives none", 4900, {{1, Tanker}}, 5000, 10000 - 3, 0},
        {"5200 gives it", 4900, {{1, UBoot}}, 5200, 10000 - 3 + 20000, 1},
        {"and no later hit again",
         4900,
         {{1, UBoot}, {2, Tanker}, {3, Schnellboot}},
         6000,
         10000 - 3 + 20000,
         1},
        {"the hit after 5000 gives it",
         4900,
         {{1, Tanker}, {2, Tanker}},
         5100,
         10000 - 3 + 20000,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle b;
        b.run.lastTick = 3;
        b.run.beforeTick = [&](Machine& machine, int32_t tick) {
            // The score is set before the first tick only, so later hits add to what the earlier
            // ones made.
            if (tick == 1)
                machine.game.score = c.scoreBefore;
            // Each hit needs its own ship, torpedo and black pixel, because the hit before it
            // ended the torpedo and parked the ship at 600.
            for (const Hit& hit : c.hits) {
                if (hit.tick == tick) {
                    PlaceShip(machine.game, hit.kind, 100, 40, 1);
                    AimTorpedo(machine.game, 600, 150);
                    PaintPixel(machine, 600, 150, 0);
                }
            }
        };
        ASSERT_EQ(b.Play(), 0);
        EXPECT_EQ(b.m->game.score, c.score);
        EXPECT_EQ(b.m->game.clock, c.clock);
        EXPECT_EQ(b.m->game.bonusGiven, c.bonusGiven);
        EXPECT_TRUE(ShowsFigure(b.m->video, 160, std::to_string(c.score)));
    }
}

// The strike is worked out before the torpedo's hit, and the end of the game is checked after
// both. The clock goes to 0, the bonus lifts it to 20000, and the check finds time left. The two
// ticks that follow take one tenth each and leave 19998.
TEST(TorpedoHit, AStrikeAndABonusHitInOneTickLeaveTheGameGoingAt2000) {
    Battle b;
    b.run.lastTick = 3;
    int32_t clockAfterTick1 = 0;
    b.run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick != 1)
            return;
        GameState& game = machine.game;
        game.score = 4900;
        PlaceShip(game, UBoot, 100, 40, 1);
        AimTorpedo(game, 600, 150);
        PaintPixel(machine, 600, 150, 0);
        game.chargeActive = 1;
        game.chargeX = 200;
        // One tick later the probe is a row lower, at 277, so the painted pixel does not strike
        // twice.
        game.chargeY = 270;  // falls to 271 and looks at 276, onto black
        PaintPixel(machine, 200, 276, 0);
    };
    b.run.afterTick = [&](Machine& machine, int32_t tick) {
        if (tick == 1)
            clockAfterTick1 = machine.game.clock;
    };
    ASSERT_EQ(b.Play(), 0);
    EXPECT_EQ(clockAfterTick1, 20000) << "0.0 from the strike, then the bonus";
    EXPECT_EQ(b.run.ticksPlayed, 3);
    EXPECT_EQ(b.m->game.clock, 19998);
    EXPECT_EQ(b.m->game.score, 5200);
}

// No last tick is set, so the game must end by itself: the Schnellboot's 700 points turn 9900 into
// 10600 and the game is over after tick 4, with plenty of time left on the clock.
TEST(TorpedoHit, AHitFrom9900To10600WinsAfterItsTick) {
    Battle b;
    b.run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick != 4)
            return;
        machine.game.score = 9900;
        PlaceShip(machine.game, Schnellboot, 100, 40, 1);
        AimTorpedo(machine.game, 600, 150);
        PaintPixel(machine, 600, 150, 0);
    };
    ASSERT_EQ(b.Play(), 0);
    EXPECT_EQ(b.run.ticksPlayed, 4);
    EXPECT_EQ(b.m.Row(1), "Du hast gewonnen !");
    EXPECT_EQ(b.m.Row(2), "Punkte : 10600");
}

// A host that looks at the screen whenever the game waits on it, around every wait.
class WatchedHost final : public testing::ForwardingHost {
public:
    using ForwardingHost::ForwardingHost;

    // Called twice for each wait, with waited false before it and true after it. Both calls get
    // the same start time and the deadline, not the time at which the wait really ended.
    std::function<void(int64_t from, int64_t until, bool waited)> onSleep;

    void SleepUntil(int64_t deadlineMicros) override {
        // Read before the wait, so that until - from is the length asked for even in the second
        // call.
        const int64_t from = inner_.NowMicros();
        if (onSleep)
            onSleep(from, deadlineMicros, false);
        inner_.SleepUntil(deadlineMicros);
        if (onSleep)
            onSleep(from, deadlineMicros, true);
    }
};

TEST(TorpedoHit, TheExplosionShowsAtTheShipThroughThe130MillisecondPause) {
    Battle b;
    WatchedHost watched(b.m.host);
    // The machine is rebuilt on the watching host, which passes its calls on to the headless one.
    // This has to happen before Play, since the game runs on whichever machine is in place then.
    b.m.machine = std::make_unique<Machine>(watched);
    b.run.lastTick = 5;
    bool inHitTick = false;
    std::vector<int64_t> pauses;
    int shownBefore = 0;
    int shownAfter = 0;
    watched.onSleep = [&](int64_t from, int64_t until, bool waited) {
        // Waits in other ticks, or between ticks, have nothing to do with the explosion and would
        // add to the counts.
        if (!inHitTick)
            return;
        if (!waited)
            pauses.push_back(until - from);
        const bool shown = ShowsImage(b.m->video, 201, 60, b.m->game.explosionImage);
        (waited ? shownAfter : shownBefore) += shown ? 1 : 0;
    };
    b.run.beforeTick = [&](Machine& machine, int32_t tick) {
        inHitTick = tick == 3;
        if (tick == 3) {
            PlaceShip(machine.game, Tanker, 200, 60, 1);  // moves to 201 before the hit
            AimTorpedo(machine.game, 600, 150);
            PaintPixel(machine, 600, 150, 0);
        }
    };
    // Cleared as soon as the tick is over, so a wait before the next tick is not taken for part of
    // the pause.
    b.run.afterTick = [&](Machine&, int32_t) { inHitTick = false; };
    ASSERT_EQ(b.Play(), 0);
    // One wait and no more in the hit's tick, so each count below can be at most 1.
    EXPECT_EQ(pauses, std::vector<int64_t>{130'000});
    EXPECT_EQ(shownBefore, 1) << "the explosion is drawn before the pause";
    EXPECT_EQ(shownAfter, 1) << "and still shows at its end";
    EXPECT_EQ(b.m->game.score, 100);
}

// The game does not switch the speaker itself at the hit; the change comes with the timer. The
// note therefore starts up to one timer tick into the pause, lasts exactly one and has to be over
// before the 130 milliseconds are.
TEST(TorpedoHit, TheExplosionNoteSoundsForOneTimerTickDuringThePause) {
    Battle b;
    b.run.lastTick = 4;
    int64_t pauseStart = 0;
    b.run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick == 3) {
            pauseStart = machine.host.NowMicros();  // a tick takes no host time but its pause
            PlaceShip(machine.game, Tanker, 200, 60, 1);
            AimTorpedo(machine.game, 600, 150);
            PaintPixel(machine, 600, 150, 0);
        }
    };
    ASSERT_EQ(b.Play(), 0);
    ASSERT_EQ(b.m->game.score, 100);
    const auto& changes = b.m.host.speakerChanges();
    // One change starts the note and the other, with divisor 0, silences it. The run goes one tick
    // past the hit, and no other sound may occur in it.
    ASSERT_EQ(changes.size(), 2u);
    // The first timer tick after the hit: the timer ticks every kPcTimerTickMicros from the
    // moment the music player started it, before the first game tick.
    EXPECT_GT(changes[0].micros, pauseStart);
    EXPECT_LE(changes[0].micros, pauseStart + kPcTimerTickMicros);
    EXPECT_EQ(changes[0].divisor, 12027);
    EXPECT_EQ(changes[1].micros - changes[0].micros, kPcTimerTickMicros);
    EXPECT_EQ(changes[1].divisor, 0);
    EXPECT_LE(changes[1].micros, pauseStart + 130'000);
}

TEST(Random, SpreadsEvenlyOverTheRangesTheGameDraws) {
    for (const uint16_t n : {uint16_t{2}, uint16_t{4}, uint16_t{200}}) {
        SCOPED_TRACE(n);
        Random random;
        random.Seed(0x0C1E2A33);  // 12:30:42.51 as the program flow seeds it
        // A thousand draws for each possible value, so the expected count is 1000 whatever n is.
        // The fixed seed makes the result the same on every run.
        const int draws = 1000 * n;
        std::vector<int> counts(n);
        for (int i = 0; i < draws; ++i) {
            const uint16_t value = random.Next(n);
            // Must stop the test at once, because the value is used as an index on the next line.
            ASSERT_LT(value, n);
            ++counts[value];
        }
        // Pearson's chi-square against the uniform spread, with n - 1 degrees of freedom: far
        // below the 0.1 % level (about n - 1 + 4.4 sqrt(2 (n - 1)) for these n).
        double chiSquare = 0;
        for (const int count : counts)
            chiSquare += (count - 1000.0) * (count - 1000.0) / 1000.0;
        // The limits come to about 15.2 for n = 2, 21.8 for 4 and 294.8 for 200. For n = 2 this
        // means that neither count may be more than 87 away from 1000.
        EXPECT_LT(chiSquare, (n - 1) + 4.4 * std::sqrt(2.0 * (n - 1)) + 8);
    }
}

}  // namespace
}  // namespace brakmor
