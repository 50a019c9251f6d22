// Whole games on the real program flow: a scripted player who wins, and many games with random
// keys at random accelerators that must all come to their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "display/image_block.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

// The longest game: 9,993 ticks of clock, plus 20,000 for the one bonus.
constexpr int32_t kLongestGame = 9993 + 20000;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> colours;

    // Sea outside the picture.
    uint8_t At(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 1;
        return colours[static_cast<size_t>(y * width + x)];
    }
};

Picture Decode(const Image& block) {
    Picture picture;
    ImageHeader header;
    if (!ReadImageHeader(block, header))
        return picture;
    picture.width = header.width;
    picture.height = header.height;
    for (int32_t y = 0; y < header.height; ++y) {
        const auto row = std::span<const uint8_t>(block).subspan(
            static_cast<size_t>(kImageHeaderSize + y * header.bytesPerRow));
        for (int32_t x = 0; x < header.width; ++x)
            picture.colours.push_back(ImagePixel(row, header, x));
    }
    return picture;
}

// A player at accelerator 0 who watches the sea: it keeps its hull out of a falling charge's
// column, walks to where the ship will pass, and fires when its torpedo will meet the ship.
class ScriptedPlayer {
public:
    void Start(const Machine& machine) {
        for (size_t i = 0; i < 4; ++i)
            ships_[i] = Decode(machine.game.shipImages[i]);
    }

    // The key to type before this tick, or 0 for none.
    char Decide(const GameState& game) const {
        const int player = game.playerX;
        if (game.chargeActive == 1 && game.chargeY < 290 && UnderHull(game.chargeX, player)) {
            const int left = game.chargeX - kHullRight - 6;
            const int right = game.chargeX - kHullLeft + 6;
            const bool leftOk = left >= 0;
            const bool rightOk = right <= kRightmost;
            const bool goLeft =
                leftOk && (!rightOk || std::abs(left - player) < std::abs(right - player));
            return Walk(game, goLeft ? left : right);
        }
        if (game.torpedoActive == 0 && !Moving(game) && WillHit(game))
            return '\r';
        return Walk(game, SafeTarget(game, AmbushX(game)));
    }

private:
    static constexpr int kHullLeft = 4;    // the submarine's hull, from its left edge
    static constexpr int kHullRight = 90;  // and to
    static constexpr int kRightmost = 540;
    static constexpr int kTorpedoColumn = 48;

    static bool Moving(const GameState& game) {
        return game.movingRight == 1 || game.movingLeft == 1;
    }
    static bool UnderHull(int column, int player) {
        return column >= player + kHullLeft - 4 && column <= player + kHullRight + 4;
    }

    static int Speed(const GameState& game, bool moving) {
        static constexpr int kStill[] = {1, 2, 4, 3};
        static constexpr int kMoving[] = {2, 4, 7, 5};
        const int index = game.shipKind - 1;
        const int s = moving ? kMoving[index] : kStill[index];
        return game.shipDirection == 1 ? s : -s;
    }

    const Picture& Ship(const GameState& game) const { return ships_[game.shipKind - 1]; }

    // Would a torpedo fired now, with the player standing still, meet the ship?
    bool WillHit(const GameState& game) const {
        if (game.shipKind < 1 || game.shipKind > 4 || game.shipX < 1 || game.shipX > 540)
            return false;
        const Picture& ship = Ship(game);
        const int column = game.playerX + kTorpedoColumn;
        int x = game.shipX;
        for (int k = 0; k < 100; ++k) {
            x += Speed(game, false);
            const int probe = 275 - 3 * (k + 1) - 11;
            if (probe < game.shipY)
                return false;
            if (ship.At(column - x, probe - game.shipY) != 1)
                return true;
            if (x < 1 || x > 540)
                return false;
        }
        return false;
    }

    // Where to stand so that the ship passes over the torpedo's column after the walk there.
    int AmbushX(const GameState& game) const {
        if (game.shipKind < 1 || game.shipKind > 4)
            return game.playerX;
        const Picture& ship = Ship(game);
        const int centre = game.shipX + ship.width / 2;
        const int flight = std::max(0, (264 - (game.shipY + ship.height - 4)) / 3);
        int column = centre;
        for (int i = 0; i < 3; ++i) {
            const int walk = std::abs(column - (game.playerX + kTorpedoColumn)) / 5;
            column = centre + Speed(game, true) * walk + Speed(game, false) * (flight + 2);
        }
        return std::clamp(column - kTorpedoColumn, 0, kRightmost);
    }

    // Does not walk into a falling charge's column on the way.
    static int SafeTarget(const GameState& game, int target) {
        if (game.chargeActive != 1 || game.chargeY >= 290)
            return target;
        const int c = game.chargeX;
        if (game.playerX + kHullRight < c && target + kHullRight + 6 >= c)
            return c - kHullRight - 8;
        if (game.playerX + kHullLeft > c && target + kHullLeft - 6 <= c)
            return c - kHullLeft + 8;
        return target;
    }

    static char Walk(const GameState& game, int target) {
        const int player = game.playerX;
        if (std::abs(target - player) <= 2)
            return Moving(game) ? 'w' : 0;
        if (target > player)
            return game.movingRight == 1 ? 0 : 'd';
        return game.movingLeft == 1 ? 0 : 'a';
    }

    Picture ships_[4];
};

TEST(WholeGame, AScriptedPlayerWinsAtAcceleratorZero) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.seed = 7;
    ScriptedPlayer player;
    int16_t score = 0;
    std::vector<int> sunk(4);
    int32_t bonusTick = 0;
    run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick == 1)
            player.Start(machine);
        if (const char key = player.Decide(machine.game); key != 0)
            m.host.Type(std::string(1, key));
        score = machine.game.score;
    };
    run.afterTick = [&](Machine& machine, int32_t tick) {
        const int gained = machine.game.score - score;
        const int kinds[] = {100, 300, 700, 500};
        for (size_t kind = 0; kind < 4; ++kind)
            sunk[kind] += gained == kinds[kind] ? 1 : 0;
        if (bonusTick == 0 && machine.game.bonusGiven == 1)
            bonusTick = tick;
    };
    ASSERT_EQ(run.Play(m), 0);
    EXPECT_EQ(m.Row(1), "Du hast gewonnen !");
    EXPECT_EQ(m.Row(2), "Punkte : 10100");
    EXPECT_EQ(run.ticksPlayed, 3364);
    for (size_t kind = 0; kind < 4; ++kind)
        EXPECT_GT(sunk[kind], 0) << "no ship of kind " << kind + 1 << " sunk";
    EXPECT_GT(bonusTick, 0);
    EXPECT_EQ(m->game.clock, 10000 - 3364 + 20000);
}

struct RandomGame {
    int16_t accelerator;
    uint32_t seed;
};

void PrintTo(const RandomGame& game, std::ostream* out) {
    *out << "accelerator " << game.accelerator << ", seed " << game.seed;
}

class RandomGames : public ::testing::TestWithParam<RandomGame> {};

// Random keys, a few a second, now and then one the game ignores, rarely Esc.
std::string RandomKeys(std::mt19937& keys) {
    const int roll = static_cast<int>(keys() % 1000);
    if (roll < 140)
        return std::string(1, "adw\r"[roll % 4]);
    if (roll < 145)
        return std::string(1, "Dx 0"[roll % 4]);
    if (roll == 145)
        return std::string("\0M", 2);  // an extended key
    if (roll == 146 && keys() % 8 == 0)
        return "\x1b";
    return "";
}

TEST_P(RandomGames, EndWithTheirResultAndKeepTheRecordSound) {
    const RandomGame game = GetParam();
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.seed = game.seed;
    std::mt19937 keys(game.seed);
    GameState before;
    bool broken = false;
    run.beforeTick = [&](Machine& machine, int32_t) {
        m.host.Type(RandomKeys(keys));
        before = machine.game;
    };
    run.afterTick = [&](Machine& machine, int32_t tick) {
        const GameState& g = machine.game;
        for (const int16_t flag :
             {g.movingRight, g.movingLeft, g.torpedoActive, g.chargeActive, g.bonusGiven}) {
            if (flag != 0 && flag != 1)
                broken = true;
        }
        const int gained = g.score - before.score;
        const bool scoreOk =
            gained == 0 || gained == 100 || gained == 300 || gained == 500 || gained == 700;
        const int32_t bonus = g.bonusGiven != before.bonusGiven ? 20000 : 0;
        const bool clockOk = g.clock == before.clock - 1 + bonus || g.clock == bonus;
        const bool shipOk =
            g.shipKind >= 1 && g.shipKind <= 4 && (g.shipDirection == 1 || g.shipDirection == 2);
        if (broken || !scoreOk || !clockOk || !shipOk ||
            (g.movingRight == 1 && g.movingLeft == 1)) {
            ADD_FAILURE() << "tick " << tick << ": score " << before.score << " -> " << g.score
                          << ", clock " << before.clock << " -> " << g.clock << ", ship kind "
                          << g.shipKind;
            machine.runtime.Halt(0);
        }
    };
    const std::string prompt = std::to_string(game.accelerator);
    ASSERT_EQ(run.Play(m, prompt), 0);
    EXPECT_EQ(m->game.accelerator, game.accelerator);
    EXPECT_LE(run.ticksPlayed, kLongestGame);
    EXPECT_TRUE(m->game.clock < 8 || m->game.score > 10000);
    EXPECT_EQ(m.Row(1), m->game.score >= 10000 ? "Du hast gewonnen !" : "Du hast verloren");
    EXPECT_EQ(m.Row(2), "Punkte : " + std::to_string(m->game.score));
}

std::vector<RandomGame> RandomGameCases() {
    // The extremes and the accelerators where steps stop or turn, then random ones.
    std::vector<RandomGame> cases;
    uint32_t seed = 1;
    for (const int16_t a : {int16_t{-32768}, int16_t{32767}, int16_t{-1}, int16_t{0}, int16_t{-2},
                            int16_t{-3}, int16_t{-5}, int16_t{-6}, int16_t{12}, int16_t{13}}) {
        cases.push_back({a, seed++});
    }
    // Beyond a few dozen a Panzerjaeger's first charge leaps past the lane at once and strikes
    // nobody, so the random ones cover the wide range and the small ones make the long games.
    std::mt19937 accelerators(2026);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> small(-20, 20);
    for (int i = 0; i < 20; ++i)
        cases.push_back({static_cast<int16_t>(any(accelerators)), seed++});
    for (int i = 0; i < 10; ++i)
        cases.push_back({static_cast<int16_t>(small(accelerators)), seed++});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AnyAccelerator, RandomGames, ::testing::ValuesIn(RandomGameCases()),
                         [](const ::testing::TestParamInfo<RandomGame>& info) {
                             const int a = info.param.accelerator;
                             return (a < 0 ? "minus" + std::to_string(-a) : std::to_string(a)) +
                                    "_seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace brakmor
