// SDL's key presses named in the terms of the PC key table (hosts/support/pc_keys.h), which
// decides what they type and which are the window's. A pure translation with no window and no
// state, so that its cases are tested without a display. Printable characters do not come from
// here but from SDL's text input, through the keyboard layout.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "hosts/support/pc_keys.h"

namespace brakmor {

// The window keeps the screenshot keys and the sound controls for itself.
inline constexpr HostKeys kWindowKeys{.screenshots = true, .soundControls = true};

// A key press: `modifiers` are SDL's (SDL_Keymod), `repeat` marks a key that is held down.
KeyPress SdlKeyPress(SDL_Keycode key, uint16_t modifiers, bool repeat);

inline PcKeyAction TranslateKeyDown(SDL_Keycode key, uint16_t modifiers, bool repeat) {
    return TranslateKeyPress(SdlKeyPress(key, modifiers, repeat), kWindowKeys);
}

}  // namespace brakmor
