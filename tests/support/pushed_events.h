// Key presses and typed text pushed into SDL's event queue, as the window system delivers them:
// a test drives the real SDL host with them and no keyboard. Any thread; SDL's events part must
// be up (an SdlHost is).
#pragma once

#include <SDL_keyboard.h>

namespace brakmor::testing {

// False when SDL's queue took no event.
bool PushTextInput(const char* utf8);
bool PushKeyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE);

}  // namespace brakmor::testing
