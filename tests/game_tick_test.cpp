// The tick's player side on the real program flow: the clock, keys, movement and the torpedo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

struct Track {
    std::vector<int16_t> x;       // playerX after each tick, from tick 1
    std::vector<int16_t> moving;  // movingRight - movingLeft after each tick
};

Track PlayerTrack(const std::string& prompt, const std::multimap<int32_t, std::string>& keys,
                  int32_t ticks) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.keys = keys;
    run.lastTick = ticks;
    Track track;
    run.afterTick = [&](Machine& machine, int32_t) {
        track.x.push_back(machine.game.playerX);
        track.moving.push_back(
            static_cast<int16_t>(machine.game.movingRight - machine.game.movingLeft));
    };
    EXPECT_EQ(run.Play(m, prompt), 0);
    return track;
}

TEST(PlayerMovement, StepsAndComesToRestByTheAccelerator) {
    struct Case {
        const char* name;
        const char* prompt;
        const char* key;
        int32_t ticks;
        int16_t firstX;  // after tick 1
        int16_t restX;   // after the last tick
        int16_t moving;  // after the last tick
    };
    const Case cases[] = {
        {"right at 0 rests at 545", "0", "d", 60, 305, 545, 0},
        {"left at 0 rests at exactly 0", "0", "a", 70, 295, 0, 0},
        {"left at 2 passes 6 and rests at -1", "2", "a", 50, 293, -1, 0},
        {"right at 1 rests at 545 + 1", "1", "d", 50, 306, 546, 0},
        {"-5 stands still with the flag set", "-5", "d", 30, 300, 300, 1},
        {"-6 reverses d", "-6", "d", 30, 299, 270, 1},
        {"-6 reverses a", "-6", "a", 30, 301, 330, -1},
        {"upper case D changes nothing", "0", "D", 10, 300, 300, 0},
        {"w stops", "0", "w", 10, 300, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Track track = PlayerTrack(c.prompt, {{1, c.key}}, c.ticks);
        ASSERT_EQ(static_cast<int32_t>(track.x.size()), c.ticks);
        EXPECT_EQ(track.x.front(), c.firstX);
        EXPECT_EQ(track.x.back(), c.restX);
        EXPECT_EQ(track.moving.back(), c.moving);
    }
}

TEST(PlayerMovement, TheTickThatFindsTheEdgeClearsTheFlagWithoutMoving) {
    const Track right = PlayerTrack("0", {{1, "d"}}, 50);
    EXPECT_EQ(right.x[48], 545);  // tick 49
    EXPECT_EQ(right.moving[48], 1);
    EXPECT_EQ(right.x[49], 545);  // tick 50 finds 545
    EXPECT_EQ(right.moving[49], 0);

    // At the edges a and d set their flag and clear it again within the same tick.
    const Track atLeft = PlayerTrack("0", {{1, "a"}, {70, "a"}}, 70);
    EXPECT_EQ(atLeft.x.back(), 0);
    EXPECT_EQ(atLeft.moving.back(), 0);
    const Track atRight = PlayerTrack("0", {{1, "d"}, {60, "d"}}, 60);
    EXPECT_EQ(atRight.x.back(), 545);
    EXPECT_EQ(atRight.moving.back(), 0);
}

TEST(PlayerMovement, AtMinusOneTheBandIsPaintedButTheImageStaysWhereItWas) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.keys = {{1, "a"}};
    run.lastTick = 44;
    // The player's rows above the band; the ships above them go on moving.
    const auto playerRows = [](const Video& video) {
        return std::vector<uint8_t>(video.graphics.pixels.begin() + 270 * kScreenWidth,
                                    video.graphics.pixels.begin() + 299 * kScreenWidth);
    };
    std::vector<uint8_t> at6;
    run.afterTick = [&](Machine& machine, int32_t tick) {
        if (tick == 42)  // the player stands at 6
            at6 = playerRows(machine.video);
    };
    ASSERT_EQ(run.Play(m, "2"), 0);
    ASSERT_EQ(m->game.playerX, -1);
    EXPECT_EQ(playerRows(m->video), at6) << "the picture above the band is the one drawn at 6";
    for (int x = 0; x < kScreenWidth; ++x) {
        EXPECT_EQ(m->video.graphics.At(x, 299), 0);
        EXPECT_EQ(m->video.graphics.At(x, 321), 0);
    }
}

TEST(Keys, TwoKeysBeforeATickAreTakenOnTwoTicks) {
    const Track track = PlayerTrack("0", {{1, "da"}}, 3);
    EXPECT_EQ(track.x, (std::vector<int16_t>{305, 300, 295}));
}

TEST(Keys, AnExtendedKeyTakesTwoTicksAndItsSecondCodeActs) {
    // Scan code 100 reads as the character d once its leading 0 has been ignored.
    const Track track = PlayerTrack("0", {{1, std::string("\0d", 2)}}, 3);
    EXPECT_EQ(track.x, (std::vector<int16_t>{300, 305, 310}));
}

TEST(Torpedo, LeavesTheConningTowerAndPaintsASeaStreakThroughThePlayer) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.keys = {{1, "\r"}};
    run.lastTick = 5;
    std::vector<int16_t> rows;
    run.afterTick = [&](Machine& machine, int32_t tick) {
        rows.push_back(machine.game.torpedoY);
        if (tick == 1) {
            EXPECT_EQ(machine.game.torpedoX, 348);
            for (int y = 262; y <= 272; ++y)
                EXPECT_EQ(machine.video.graphics.At(348, y), 15) << y;
            for (int y = 273; y <= 275; ++y)
                EXPECT_EQ(machine.video.graphics.At(348, y), 1) << y;
        }
    };
    ASSERT_EQ(run.Play(m), 0);
    EXPECT_EQ(rows, (std::vector<int16_t>{272, 269, 266, 263, 260}));
    for (int y = 261; y <= 275; ++y)
        EXPECT_EQ(m->video.graphics.At(348, y), 1) << y;
    EXPECT_EQ(m->video.graphics.At(348, 250), 15);
}

TEST(Torpedo, EndsWhenItsProbeLeavesTheScreenAndIgnoresEnterInFlight) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.keys = {{1, "\r"}, {10, "\r"}};
    run.lastTick = 93;
    std::vector<int16_t> active;
    std::vector<int16_t> rows;
    run.afterTick = [&](Machine& machine, int32_t) {
        active.push_back(machine.game.torpedoActive);
        rows.push_back(machine.game.torpedoY);
    };
    ASSERT_EQ(run.Play(m), 0);
    EXPECT_EQ(rows[9], 275 - 30) << "Enter in flight restarted the torpedo";
    // Above the screen the probe meets nothing (it reads the sea), so the torpedo flies on until
    // the flight step finds its lower end at row 0 or above.
    EXPECT_EQ(rows[87], 11);  // tick 88: the probe looks at row 0
    EXPECT_EQ(rows[88], 8);   // tick 89: at row -3
    EXPECT_EQ(active[88], 1);
    EXPECT_EQ(rows[91], -1);  // tick 92
    EXPECT_EQ(active[91], 1);
    EXPECT_EQ(active[92], 0);  // tick 93 ends it where it was
    EXPECT_EQ(rows[92], -1);
    EXPECT_EQ(m->game.score, 0);
    for (int y = 0; y <= 275; ++y)
        EXPECT_EQ(m->video.graphics.At(348, y), 1) << y;
}

TEST(Torpedo, ALowerEndAtRowZeroOrAboveIsEndedByTheFlightStep) {
    for (const int16_t row : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
        SCOPED_TRACE(row);
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        run.lastTick = 1;
        run.beforeTick = [&](Machine& machine, int32_t) {
            machine.game.torpedoActive = 1;
            machine.game.torpedoX = 348;
            machine.game.torpedoY = row;
        };
        ASSERT_EQ(run.Play(m), 0);
        EXPECT_EQ(m->game.torpedoActive, 0);
        EXPECT_EQ(m->game.torpedoY, row) << "ended where it was, without a move";
    }
}

TEST(Torpedo, NeverRisesAtMinusThree) {
    const auto rows = [](const char* prompt) {
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        run.keys = {{1, "\r"}};
        run.lastTick = 20;
        EXPECT_EQ(run.Play(m, prompt), 0);
        return m->game.torpedoY;
    };
    EXPECT_EQ(rows("-3"), 275);
    EXPECT_EQ(rows("-4"), 295);
}

}  // namespace
}  // namespace brakmor
