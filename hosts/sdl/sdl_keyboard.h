// Keyboard events as PC key codes: what a PC's keyboard handler would put in its buffer for a
// key pressed in the window. A pure translation with no window and no state, so that its table
// of cases is tested without a display. Printable characters do not come from here but from
// SDL's text input (through the keyboard layout), as Utf8ToCp437 turns them into code page 437.
#pragma once

#include <SDL_keyboard.h>

#include <array>
#include <cstdint>

#include "hosts/support/host_pause.h"

namespace brakmor {

struct KeyAction {
    // None for a printable key too: text input brings it. Codes: `count` of them. Screenshot:
    // PrintScreen or F12. Quieter, Louder, ToggleMute: F9, F10, F11.
    using Kind = KeyCommand;
    Kind kind = Kind::None;
    std::array<uint8_t, 2> codes{};
    int count = 0;

    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The action of one key press. `modifiers` are SDL's (SDL_Keymod); `repeat` marks a key that is
// held down, which repeats its codes but not a break or a change of window mode.
KeyAction TranslateKeyDown(SDL_Keycode key, uint16_t modifiers, bool repeat);

// Whether a key press ends a pause: any key but the modifiers and locks pressed on their own
// (coming back to the window with Alt+Tab, or starting Ctrl+C, must not resume).
bool ResumesPause(SDL_Keycode key, bool repeat);

}  // namespace brakmor
