// What a gamepad types: a table of event sequences and the PC keys (and pauses) they give, from
// a fresh pad each, without a device.
#include "hosts/gamepad/gamepad_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brakmor {
namespace {

using Kind = PadEvent::Kind;

PadEvent Down(PadButton button) {
    return {Kind::ButtonDown, static_cast<int>(button), 0};
}
PadEvent Up(PadButton button) {
    return {Kind::ButtonUp, static_cast<int>(button), 0};
}
PadEvent Stick(int16_t x) {
    return {Kind::Axis, static_cast<int>(PadAxis::LeftX), x};
}
PadEvent Axis(PadAxis axis, int16_t value) {
    return {Kind::Axis, static_cast<int>(axis), value};
}

// The keys a sequence types, "|" for each pause request.
std::string Typed(GamepadMap& map, const std::vector<PadEvent>& events, PadContext context) {
    std::string typed;
    for (const PadEvent& event : events) {
        const PadKeys keys = map.Handle(event, context);
        for (int i = 0; i < keys.count; ++i) {
            typed += static_cast<char>(keys.codes[static_cast<size_t>(i)]);
        }
        if (keys.pause) {
            typed += '|';
        }
    }
    return typed;
}

constexpr auto A = PadButton::A;
constexpr auto B = PadButton::B;
constexpr auto X = PadButton::X;
constexpr auto Y = PadButton::Y;
constexpr auto Back = PadButton::Back;
constexpr auto Start = PadButton::Start;
constexpr auto Guide = PadButton::Guide;
constexpr auto Left = PadButton::DpadLeft;
constexpr auto Right = PadButton::DpadRight;
constexpr auto DpadUp = PadButton::DpadUp;
constexpr auto Shoulder = PadButton::LeftShoulder;

TEST(GamepadMap, TypesTheKeysOfEachSequence) {
    struct Case {
        const char* what;
        PadContext context;
        std::vector<PadEvent> events;
        std::string typed;
    };
    using C = PadContext;
    const std::vector<Case> cases = {
        // Play: the game's keys, once per press.
        {"A fires", C::Play, {Down(A), Up(A)}, "\r"},
        {"A twice fires twice", C::Play, {Down(A), Up(A), Down(A), Up(A)}, "\r\r"},
        {"B stops", C::Play, {Down(B)}, "w"},
        {"Back gives up", C::Play, {Down(Back)}, "\x1b"},
        {"Start pauses", C::Play, {Down(Start), Up(Start)}, "|"},
        {"other buttons type nothing",
         C::Play,
         {Down(X), Down(Y), Down(Shoulder), Down(Guide), Down(DpadUp)},
         ""},
        // The D-pad: a key when pressed, w when let go.
        {"D-pad left and back", C::Play, {Down(Left), Up(Left)}, "aw"},
        {"D-pad right and back", C::Play, {Down(Right), Up(Right)}, "dw"},
        {"D-pad rolled from left to right",
         C::Play,
         {Down(Left), Down(Right), Up(Left), Up(Right)},
         "adw"},
        // The stick: a dead zone, a key per change of direction, and no chatter at the edge.
        {"stick within the dead zone", C::Play, {Stick(9000), Stick(-15000), Stick(15999)}, ""},
        {"stick pushed right and back", C::Play, {Stick(16000), Stick(0)}, "dw"},
        {"stick pushed left and back", C::Play, {Stick(-20000), Stick(-3000)}, "aw"},
        {"stick held moves: one key",
         C::Play,
         {Stick(20000), Stick(25000), Stick(32767), Stick(18000), Stick(30000)},
         "d"},
        {"stick wavering at the edge",
         C::Play,
         {Stick(17000), Stick(12000), Stick(16500), Stick(11000)},
         "d"},
        {"stick from right straight to left", C::Play, {Stick(30000), Stick(-30000)}, "da"},
        {"stick back to the middle needs the rest zone",
         C::Play,
         {Stick(30000), Stick(10000), Stick(9999)},
         "dw"},
        {"other axes type nothing",
         C::Play,
         {Axis(PadAxis::LeftY, 32767), Axis(PadAxis::RightX, -32768),
          Axis(PadAxis::TriggerRight, 32767)},
         ""},
        // D-pad and stick together: the D-pad wins while pressed.
        {"D-pad over the stick", C::Play, {Stick(30000), Down(Left), Up(Left)}, "dad"},
        {"stick moves under the held D-pad", C::Play, {Down(Left), Stick(30000), Stick(0)}, "a"},
        // B stops a held direction, which then goes on only once pushed anew.
        {"B under a held stick",
         C::Play,
         {Stick(30000), Down(B), Stick(31000), Stick(0), Stick(30000)},
         "dwd"},
        // The number prompt: A or Start answer the standard speed; nothing else types.
        {"A at the empty prompt", C::NumberEmpty, {Down(A)}, "0\r"},
        {"Start at the empty prompt", C::NumberEmpty, {Down(Start)}, "0\r"},
        {"A after a number was typed", C::NumberTyped, {Down(A)}, "\r"},
        {"other buttons at the prompt",
         C::NumberEmpty,
         {Down(B), Down(Back), Down(X), Down(Guide)},
         ""},
        {"directions at the prompt", C::NumberEmpty, {Down(Left), Stick(30000), Stick(0)}, ""},
        // A key wait and a line: any button is Enter; directions type nothing.
        {"any button at the mission text", C::KeyWait, {Down(B)}, "\r"},
        {"Start at the mission text", C::KeyWait, {Down(Start)}, "\r"},
        {"Back at the result line", C::Line, {Down(Back)}, "\r"},
        {"the guide button at the result line", C::Line, {Down(Guide)}, ""},
        {"D-pad at the result line", C::Line, {Down(Right), Up(Right)}, ""},
        // In a pause any button resumes (the host's part), the guide button and the stick not.
        {"a button in a pause", C::Paused, {Down(X)}, "|"},
        {"the D-pad in a pause", C::Paused, {Down(Right)}, "|"},
        {"stick and guide in a pause", C::Paused, {Stick(30000), Down(Guide)}, ""},
    };
    for (const Case& c : cases) {
        GamepadMap map;
        EXPECT_EQ(Typed(map, c.events, c.context), c.typed) << c.what;
    }
}

TEST(GamepadMap, AfterAPauseTellsTheGameWhereThePadPointsIfItMovedMeanwhile) {
    struct Case {
        const char* what;
        std::vector<PadEvent> beforePause;
        std::vector<PadEvent> inPause;
        std::string resync;
    };
    const std::vector<Case> cases = {
        {"let go in the pause", {Stick(30000)}, {Stick(0)}, "w"},
        {"pushed in the pause", {}, {Down(Left)}, "a"},
        {"turned round in the pause", {Stick(-30000)}, {Stick(30000)}, "d"},
        {"held throughout", {Stick(30000)}, {}, ""},
        {"moved and back in the pause", {Stick(30000)}, {Stick(0), Stick(30000)}, ""},
    };
    for (const Case& c : cases) {
        GamepadMap map;
        Typed(map, c.beforePause, PadContext::Play);
        Typed(map, c.inPause, PadContext::Paused);
        const PadKeys keys = map.Resync(PadContext::Play);
        EXPECT_EQ(std::string(keys.codes.begin(), keys.codes.begin() + keys.count), c.resync)
            << c.what;
        EXPECT_EQ(map.Resync(PadContext::Play).count, 0) << c.what << ": told once";
    }

    // A pad that went away held nothing: the game is told to stop after the pause.
    GamepadMap map;
    Typed(map, {Down(Right)}, PadContext::Play);
    map.Release();
    const PadKeys keys = map.Resync(PadContext::Play);
    EXPECT_EQ(std::string(keys.codes.begin(), keys.codes.begin() + keys.count), "w");
}

TEST(PadContextOf, ComesFromTheScreenAndWhatTheConsoleReads) {
    EXPECT_EQ(PadContextOf(true, ConsoleWait::Keys), PadContext::Play);
    EXPECT_EQ(PadContextOf(true, ConsoleWait::Line), PadContext::Play);
    EXPECT_EQ(PadContextOf(false, ConsoleWait::Keys), PadContext::KeyWait);
    EXPECT_EQ(PadContextOf(false, ConsoleWait::Line), PadContext::Line);
    EXPECT_EQ(PadContextOf(false, ConsoleWait::Number), PadContext::NumberEmpty);
    EXPECT_EQ(PadContextOf(false, ConsoleWait::NumberTyped), PadContext::NumberTyped);
}

// The browser's standard mapping (the Gamepad API's own figure of a pad): what each of its
// buttons types in play, pressed on a fresh pad.
TEST(GamepadMap, ReadsTheBrowsersStandardMapping) {
    struct Case {
        int index;
        std::string typed;  // "" for nothing, "|" for a pause, "-" for no control at all
    };
    const std::vector<Case> cases = {
        {0, "\r"},    // A, the bottom face button, fires
        {1, "w"},     // B, the right one, stops
        {2, ""},      // X
        {4, ""},      // the left shoulder
        {6, "-"},     // the left trigger: an axis to the map, a button to the browser
        {7, "-"},     // the right trigger
        {8, "\x1b"},  // Back (Select) gives up
        {9, "|"},     // Start pauses
        {14, "a"},    // the D-pad's left
        {15, "d"},    // and right
        {16, ""},     // the guide button belongs to the system
        {17, "-"},    // past the standard buttons
        {-1, "-"},
    };
    for (const Case& c : cases) {
        const std::optional<PadButton> button = StandardGamepadButton(c.index);
        if (!button) {
            EXPECT_EQ(c.typed, "-") << c.index;
            continue;
        }
        GamepadMap map;
        EXPECT_EQ(Typed(map, {Down(*button)}, PadContext::Play), c.typed) << c.index;
    }
    EXPECT_EQ(StandardGamepadAxis(0), PadAxis::LeftX);
    EXPECT_EQ(StandardGamepadAxis(1), PadAxis::LeftY);
    EXPECT_EQ(StandardGamepadAxis(4), std::nullopt);

    const std::vector<std::pair<double, int16_t>> positions = {
        {-1.0, -32768}, {1.0, 32767}, {0.0, 0}, {-2.5, -32768}, {7.0, 32767}, {0.5, 16384}};
    for (const auto& [position, value] : positions) {
        EXPECT_EQ(StandardAxisValue(position), value) << position;
    }
    EXPECT_EQ(StandardAxisValue(std::nan("")), 0);
    // Half way is beyond the push threshold, a third back within the rest.
    EXPECT_GE(StandardAxisValue(0.5), kStickPush);
    EXPECT_LT(StandardAxisValue(0.3), kStickRest);
}

}  // namespace
}  // namespace brakmor
