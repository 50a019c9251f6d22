// Gamepad events as PC keys; see gamepad_map.h.
#include "hosts/sdl/gamepad_map.h"

namespace brakmor {
namespace {

// Turns controller events into the key codes the game reads, choosing by context between steering,
// play buttons and answers on the text screen. Steering is tracked as state: held_ is the
// direction the player last held, told_ the one the game was last given, and missed_ marks a
// change that came outside play. Handle updates these event by event; Resync, called once play is
// back, sends what the game still lacks.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kLeft = 'a';
constexpr uint8_t kRight = 'd';
constexpr uint8_t kStop = 'w';

PadKeys Keys(uint8_t code) {
    return {{code, 0}, 1, false};
}

// A pause carries no key codes, so its count is 0 and only the flag tells it from an empty result.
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
    // Middle is sent as the stop key, so letting go of a direction is itself a key press to the
    // game.
    return kStop;
}

// A button in play.
PadKeys PlayButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return Keys(kEnter);
        case SDL_CONTROLLER_BUTTON_B:
            return Keys(kStop);
        case SDL_CONTROLLER_BUTTON_BACK:
            return Keys(kEscape);
        case SDL_CONTROLLER_BUTTON_START:
            return PauseKey();
        default:
            return {};
    }
}

// A button on the text screen. The D-pad is for steering and types nothing here; the guide
// button belongs to the system.
PadKeys TextButton(int button, PadContext context) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return {};
        default:
            break;
    }
    // At a number prompt only these two buttons answer. With nothing typed yet they send '0' and
    // Enter as two codes; once digits are there they send Enter alone, so that no 0 is added to
    // the player's number.
    const bool answers = button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START;
    switch (context) {
        case PadContext::NumberEmpty:
            return answers ? PadKeys{{'0', kEnter}, 2, false} : PadKeys{};
        case PadContext::NumberTyped:
            return answers ? Keys(kEnter) : PadKeys{};
        case PadContext::KeyWait:
        case PadContext::Line:
            return Keys(kEnter);
        case PadContext::Play:
        case PadContext::Paused:
            break;
    }
    return {};
}

}  // namespace

PadContext PadContextOf(bool graphicsShown, ConsoleWait wait) {
    // Graphics on screen outrank whatever the console waits for. Paused is never returned from
    // here, so a caller that knows of a pause has to pass that context itself.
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

GamepadMap::Direction GamepadMap::Held() const {
    // The D-pad outranks the stick. With both sides down the later press wins: left held, then
    // right pressed gives Right, and releasing right gives Left again because dpadLeft_ is still
    // set.
    if (dpadLeft_ || dpadRight_) {
        if (dpadLeft_ && dpadRight_) {
            return dpadLatest_;
        }
        return dpadLeft_ ? Direction::Left : Direction::Right;
    }
    return stick_;
}

PadKeys GamepadMap::Steer(PadContext context) {
    // A key per change of direction, and only the game steers: on the text screens and in a
    // pause the change is remembered for Resync.
    const Direction held = Held();
    // A stick sends many axis events while it is held over; those that leave the direction
    // unchanged end here, so the key is not repeated.
    if (held == held_) {
        return {};
    }
    held_ = held;
    if (context != PadContext::Play) {
        missed_ = true;
        return {};
    }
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
            if (event.control != SDL_CONTROLLER_AXIS_LEFTX) {
                return {};
            }
            const int value = event.value;
            // Between the rest and push thresholds no branch applies and stick_ keeps its value. A
            // stick trembling near one threshold therefore does not switch back and forth between
            // steering and stopping.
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
            PadKeys keys;
            if (event.control == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
                event.control == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
                const bool left = event.control == SDL_CONTROLLER_BUTTON_DPAD_LEFT;
                (left ? dpadLeft_ : dpadRight_) = down;
                if (down) {
                    dpadLatest_ = left ? Direction::Left : Direction::Right;
                }
                // Runs for presses and releases and in every context, before the early returns
                // below, so that the held direction stays right even while the text screen or a
                // pause is up.
                keys = Steer(context);
            }
            if (!down || event.control == SDL_CONTROLLER_BUTTON_GUIDE) {
                return keys;
            }
            // Any button except guide resumes, the D-pad included; its direction was noted by
            // Steer above and waits for Resync.
            if (context == PadContext::Paused) {
                return PauseKey();
            }
            if (context != PadContext::Play) {
                return TextButton(event.control, context);
            }
            if (keys.count != 0) {
                return keys;
            }
            keys = PlayButton(event.control);
            if (keys.count == 1 && keys.codes[0] == kStop) {
                // Only told_ changes, not held_. With left still held, further events for left
                // send nothing, and letting go finds told_ already at Middle, so no second stop
                // key follows.
                told_ = Direction::Middle;  // a held direction goes on only once pushed anew
            }
            return keys;
        }
    }
    return {};
}

PadKeys GamepadMap::Resync(PadContext context) {
    // missed_ is needed besides comparing the directions: after B with left held, held_ is Left
    // and told_ is Middle, and without the flag a resync would send 'a' and undo the stop. When
    // left is let go during a pause, held_ is Middle and told_ Left, so 'w' is sent.
    if (context != PadContext::Play || !missed_) {
        return {};
    }
    missed_ = false;
    if (held_ == told_) {
        return {};
    }
    told_ = held_;
    return Keys(KeyOf(held_));
}

void GamepadMap::Release() {
    dpadLeft_ = false;
    dpadRight_ = false;
    stick_ = Direction::Middle;
    // told_ is left alone and no key is returned here; the next Resync in play sends the stop if
    // the game still believes a direction is held.
    if (held_ != Direction::Middle) {
        held_ = Direction::Middle;
        missed_ = true;
    }
}

}  // namespace brakmor
