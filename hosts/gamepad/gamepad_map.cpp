// Gamepad events as PC keys; see gamepad_map.h.
#include "hosts/gamepad/gamepad_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brakmor {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kLeft = 'a';
constexpr uint8_t kRight = 'd';
constexpr uint8_t kStop = 'w';

// One plain key: the second code is filler, and the count of 1 keeps it from being read.
PadKeys Keys(uint8_t code) {
    return {{code, 0}, 1, false};
}

// A pause has no key code. The count stays 0 and only the flag tells it from an empty result, so
// testing the count alone would miss it.
PadKeys PauseKey() {
    return {{}, 0, true};
}

uint8_t KeyOf(GamepadMap::Direction direction) {
    switch (direction) {
        case GamepadMap::Direction::Left:
            return kLeft;
        case GamepadMap::Direction::Right:
            return kRight;
        case GamepadMap::Direction::Middle:
            break;
    }
    return kStop;
}

// A button in play.
PadKeys PlayButton(PadButton button) {
    // Left and Right on the D-pad never get their key here: Handle has already passed them to
    // Steer. They end in the default, like the other buttons without a use in play.
    switch (button) {
        case PadButton::A:
            return Keys(kEnter);
        case PadButton::B:
            return Keys(kStop);
        case PadButton::Back:
            return Keys(kEscape);
        case PadButton::Start:
            return PauseKey();
        default:
            return {};
    }
}

// A button on the text screen. The D-pad is for steering and types nothing here; the guide
// button belongs to the system.
PadKeys TextButton(PadButton button, PadContext context) {
    switch (button) {
        case PadButton::DpadUp:
        case PadButton::DpadDown:
        case PadButton::DpadLeft:
        case PadButton::DpadRight:
        case PadButton::Guide:
            return {};
        default:
            break;
    }
    const bool answers = button == PadButton::A || button == PadButton::Start;
    switch (context) {
        case PadContext::NumberEmpty:
            // One press answers an empty number prompt with two codes, '0' and then Enter. Once
            // something is typed, Enter goes alone, since a further '0' would turn 12 into 120.
            return answers ? PadKeys{{'0', kEnter}, 2, false} : PadKeys{};
        case PadContext::NumberTyped:
            return answers ? Keys(kEnter) : PadKeys{};
        case PadContext::KeyWait:
        case PadContext::Line:
            // Every button that got past the first switch counts here, X or a shoulder as much as
            // A.
            return Keys(kEnter);
        case PadContext::Play:
        case PadContext::Paused:
            break;
    }
    return {};
}

}  // namespace

std::optional<PadButton> StandardGamepadButton(int index) {
    // Gamepad.buttons of the standard mapping: the four face buttons, the shoulders, the
    // triggers, Back and Start, the stick presses, the D-pad, the guide button.
    static constexpr std::array<std::optional<PadButton>, 17> kStandard = {
        PadButton::A,
        PadButton::B,
        PadButton::X,
        PadButton::Y,
        PadButton::LeftShoulder,
        PadButton::RightShoulder,
        std::nullopt,
        std::nullopt,
        PadButton::Back,
        PadButton::Start,
        PadButton::LeftStick,
        PadButton::RightStick,
        PadButton::DpadUp,
        PadButton::DpadDown,
        PadButton::DpadLeft,
        PadButton::DpadRight,
        PadButton::Guide,
    };
    // An index outside the table gives the same empty result as the two triggers, entries 6 and 7,
    // so a caller needs only one test.
    if (index < 0 || index >= static_cast<int>(kStandard.size())) {
        return std::nullopt;
    }
    return kStandard[static_cast<size_t>(index)];
}

std::optional<PadAxis> StandardGamepadAxis(int index) {
    // Gamepad.axes: the left stick's x and y, then the right stick's.
    static constexpr std::array<PadAxis, 4> kStandard = {PadAxis::LeftX, PadAxis::LeftY,
                                                         PadAxis::RightX, PadAxis::RightY};
    if (index < 0 || index >= static_cast<int>(kStandard.size())) {
        return std::nullopt;
    }
    return kStandard[static_cast<size_t>(index)];
}

int16_t StandardAxisValue(double position) {
    // Must come before the clamp, which lets NaN through to lround, whose result for it is
    // unspecified.
    if (!(position == position)) {
        return 0;  // NaN: a pad that reports nothing sensible stays in the middle
    }
    const double clamped = std::clamp(position, -1.0, 1.0);
    // The two sides scale differently because int16_t reaches from -32768 to 32767: -1.0 becomes
    // -32768 and 1.0 becomes 32767, where a factor of 32768 would overflow.
    return static_cast<int16_t>(std::lround(clamped < 0 ? clamped * 32768.0 : clamped * 32767.0));
}

// Graphics on screen win over whatever the console waits for. Paused is never returned, so a
// caller has to supply that context itself.
PadContext PadContextOf(bool graphicsShown, ConsoleWait wait) {
    if (graphicsShown) {
        return PadContext::Play;
    }
    switch (wait) {
        case ConsoleWait::Line:
            return PadContext::Line;
        case ConsoleWait::Number:
            return PadContext::NumberEmpty;
        case ConsoleWait::NumberTyped:
            return PadContext::NumberTyped;
        case ConsoleWait::Keys:
            break;
    }
    return PadContext::KeyWait;
}

// The D-pad goes before the stick. With both sides down the one pressed last wins, and letting go
// of it brings back the other; the stick counts again once both are up.
GamepadMap::Direction GamepadMap::Held() const {
    if (dpadLeft_ || dpadRight_) {
        if (dpadLeft_ && dpadRight_) {
            return dpadLatest_;
        }
        return dpadLeft_ ? Direction::Left : Direction::Right;
    }
    return stick_;
}

// held_ is the direction last seen on the pad, told_ the one the game last got a key for. They
// part when a change comes outside play or when B stops the game.
PadKeys GamepadMap::Steer(PadContext context) {
    // A key per change of direction, and only the game steers: on the text screens and in a
    // pause the change is remembered for Resync.
    const Direction held = Held();
    if (held == held_) {
        return {};
    }
    held_ = held;
    if (context != PadContext::Play) {
        missed_ = true;
        return {};
    }
    // This change replaces any missed one: the game either gets the current direction now or has
    // it already.
    missed_ = false;
    if (held == told_) {
        return {};  // the game knows already (B stopped it, say)
    }
    told_ = held;
    return Keys(KeyOf(held));
}

PadKeys GamepadMap::Handle(const PadEvent& event, PadContext context) {
    switch (event.kind) {
        case PadEvent::Kind::Axis: {
            if (event.control != static_cast<int>(PadAxis::LeftX)) {
                return {};
            }
            const int value = event.value;
            // Between the rest and push limits no branch applies and stick_ keeps its direction,
            // so a stick trembling near one limit does not send a stream of keys.
            if (value <= -kStickPush) {
                stick_ = Direction::Left;
            } else if (value >= kStickPush) {
                stick_ = Direction::Right;
            } else if (value > -kStickRest && value < kStickRest) {
                stick_ = Direction::Middle;
            }
            return Steer(context);
        }
        case PadEvent::Kind::ButtonDown:
        case PadEvent::Kind::ButtonUp: {
            const bool down = event.kind == PadEvent::Kind::ButtonDown;
            const auto button = static_cast<PadButton>(event.control);
            PadKeys keys;
            if (button == PadButton::DpadLeft || button == PadButton::DpadRight) {
                const bool left = button == PadButton::DpadLeft;
                (left ? dpadLeft_ : dpadRight_) = down;
                if (down) {
                    dpadLatest_ = left ? Direction::Left : Direction::Right;
                }
                // Called for releases too, since letting go of a direction is what sends the stop
                // key.
                keys = Steer(context);
            }
            if (!down || button == PadButton::Guide) {
                return keys;
            }
            // Any press but the guide button sends the pause key here, the D-pad's included. Steer
            // has already noted its direction, for Resync to deliver.
            if (context == PadContext::Paused) {
                return PauseKey();
            }
            if (context != PadContext::Play) {
                return TextButton(button, context);
            }
            // A D-pad press that changed the direction is already answered by its steering key.
            if (keys.count != 0) {
                return keys;
            }
            keys = PlayButton(button);
            // With Left held, B sends 'w' and told_ becomes Middle while held_ stays Left. Further
            // Left events change nothing, the release finds told_ at Middle already and sends
            // nothing, and the next push sends 'a' again.
            if (keys.count == 1 && keys.codes[0] == kStop) {
                told_ = Direction::Middle;  // a held direction goes on only once pushed anew
            }
            return keys;
        }
    }
    return {};
}

// To be called when play is on again; it sends at most one key for all the changes missed
// meanwhile. Comparing held_ with told_ is not enough without missed_, or a direction stopped by B
// would start again by itself.
PadKeys GamepadMap::Resync(PadContext context) {
    if (context != PadContext::Play || !missed_) {
        return {};
    }
    missed_ = false;
    // The direction changed and came back, so the game still has the right one.
    if (held_ == told_) {
        return {};
    }
    told_ = held_;
    return Keys(KeyOf(held_));
}

// Lets go of all steering without sending a key itself. If a direction was held, missed_ is set,
// and the next Resync in play sends 'w' unless the game was already told to stop. dpadLatest_ can
// stay, as it is read only with both sides down, and each press sets it.
void GamepadMap::Release() {
    dpadLeft_ = false;
    dpadRight_ = false;
    stick_ = Direction::Middle;
    if (held_ != Direction::Middle) {
        held_ = Direction::Middle;
        missed_ = true;
    }
}

}  // namespace brakmor
