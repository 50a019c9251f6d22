// The SDL host's gamepads with virtual controllers that SDL itself plugs in and drives: hot-plug,
// any number of pads of which the first that moves is used, what it types, and the pause when
// the pad in use goes away.
#include "hosts/sdl/sdl_gamepads.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/virtual_pads.h"

namespace brakmor {
namespace {

class SdlGamepadsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pads_.started()); }

    // What the pads typed since the last call, "|" for each pause request.
    std::string Typed(PadContext context = PadContext::Play) {
        return pads_.Feed(gamepads_, context);
    }

    VirtualPads pads_;  // first: SDL is up before the gamepads start and after they end
    SdlGamepads gamepads_;
};

TEST_F(SdlGamepadsTest, APadPluggedInTypesTheGamesKeys) {
    const int pad = pads_.Plug();
    ASSERT_GE(pad, 0);
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(gamepads_.openCount(), 1);

    pads_.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Typed(), "\r");
    pads_.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(Typed(), "aw");
    pads_.Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(Typed(), "d");
    pads_.Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 20000);  // still pushed: no second key
    EXPECT_EQ(Typed(), "");
    pads_.Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(Typed(), "w");
    pads_.Press(pad, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(Typed(), "\x1b");
    pads_.Press(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Typed(), "|");
    pads_.Press(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Typed(PadContext::NumberEmpty), "0\r");
}

TEST_F(SdlGamepadsTest, TheFirstPadThatMovesIsUsedAndLosingItPauses) {
    const int first = pads_.Plug();
    const int second = pads_.Plug();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(gamepads_.openCount(), 2);
    EXPECT_FALSE(gamepads_.hasActive());

    // A stick resting off centre within the dead zone does not claim the game.
    pads_.Axis(first, SDL_CONTROLLER_AXIS_LEFTX, 9000);
    EXPECT_EQ(Typed(), "");
    EXPECT_FALSE(gamepads_.hasActive());

    pads_.Press(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(Typed(), "dw");
    pads_.Press(first, SDL_CONTROLLER_BUTTON_A);  // not the pad in use
    EXPECT_EQ(Typed(), "");

    // Unplugging the other pad changes nothing; unplugging the one in use pauses.
    pads_.Axis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(Typed(), "a");
    pads_.Unplug(first);
    EXPECT_EQ(Typed(), "");
    // SDL lets go of what a pad held before it goes: the game is told to stop, then paused,
    // and after the pause there is nothing more to tell.
    pads_.Unplug(second);
    EXPECT_EQ(Typed(), "w|");
    EXPECT_EQ(gamepads_.openCount(), 0);
    EXPECT_FALSE(gamepads_.hasActive());
    EXPECT_EQ(gamepads_.Resync(PadContext::Play).count, 0);

    // A pad plugged in later is taken up once it moves.
    const int third = pads_.Plug();
    ASSERT_GE(third, 0);
    EXPECT_EQ(Typed(), "");
    pads_.Press(third, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Typed(), "\r");
    EXPECT_TRUE(gamepads_.hasActive());
}

}  // namespace
}  // namespace brakmor
