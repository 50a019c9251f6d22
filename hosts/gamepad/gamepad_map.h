// A gamepad as PC keys: what the pad in the user's hands types, like a keyboard adapter that
// watches a little of the machine. A pure translation with a small state (what is held, which
// direction the game was last told), so that its table of cases is tested without a device.
//
// In play (the graphics screen): the D-pad or the left stick steers, one key per change of
// direction: left a, right d, back to the middle w; B stops (w), A fires (Enter), Back gives up
// (Esc), Start pauses. On the text screens the pad answers what the console waits for: at the
// number prompt A or Start types the standard speed, 0 and Enter (an empty line does not end
// that read); at a key wait or a line, any button types Enter.
//
// Plain C++ with no device library in it: the window's host (SDL's game controllers) and the
// page's (the browser's Gamepad API, standard mapping) both build it and name the controls in
// its terms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/host.h"

namespace brakmor {

// The buttons and axes of a pad laid out like a common console controller, in the order of SDL's
// game controller API (whose host passes its numbers through): A at the bottom of the four face
// buttons, B at the right.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

// The browser's standard gamepad mapping: button `index` of Gamepad.buttons, and axis `index`
// of Gamepad.axes, in these terms; nothing for a control this table does not know (the
// triggers, which are buttons there and axes here, and anything past the standard ones).
std::optional<PadButton> StandardGamepadButton(int index);
std::optional<PadAxis> StandardGamepadAxis(int index);
// A standard axis position, -1 to 1, as the 16-bit value of an SDL axis.
int16_t StandardAxisValue(double position);

// What the pad is typing into: the game, or the console's waits on the text screen.
enum class PadContext {
    Play,         // the graphics screen: the game's keys
    KeyWait,      // the text screen, waiting for any key (the mission text)
    Line,         // a line is being read and will be thrown away (the result)
    NumberEmpty,  // a number is being read and nothing (but blanks) is typed yet
    NumberTyped,  // a number is being read and something is typed already
    Paused,       // the host is paused: any button (but the guide button) resumes
};

PadContext PadContextOf(bool graphicsShown, ConsoleWait wait);

struct PadEvent {
    enum class Kind { ButtonDown, ButtonUp, Axis };
    Kind kind = Kind::ButtonDown;
    int control = 0;    // a PadButton or a PadAxis
    int16_t value = 0;  // the axis position
};

struct PadKeys {
    std::array<uint8_t, 2> codes{};
    int count = 0;
    bool pause = false;  // pause or resume, for the host

    friend bool operator==(const PadKeys&, const PadKeys&) = default;
};

// The stick counts as pushed beyond kStickPush and as back in the middle within kStickRest:
// the gap between the two keeps a stick held near the edge from chattering.
inline constexpr int kStickPush = 16000;
inline constexpr int kStickRest = 10000;

class GamepadMap {
public:
    enum class Direction { Middle, Left, Right };

    PadKeys Handle(const PadEvent& event, PadContext context);
    // After a pause or a lost pad: the key that tells the game where the pad points now, if it
    // moved meanwhile (nothing held: w).
    PadKeys Resync(PadContext context);
    // The pad went away: nothing is held any more.
    void Release();

private:
    Direction Held() const;
    PadKeys Steer(PadContext context);

    bool dpadLeft_ = false;
    bool dpadRight_ = false;
    Direction dpadLatest_ = Direction::Middle;  // the D-pad side pressed last, both held
    Direction stick_ = Direction::Middle;
    Direction held_ = Direction::Middle;  // where the pad pointed at the last event
    Direction told_ = Direction::Middle;  // what the game was last told
    bool missed_ = false;                 // the pad turned while the game could not be told
};

}  // namespace brakmor
