// Events pushed into SDL's queue; see pushed_events.h.
#include "tests/support/pushed_events.h"

#include <SDL.h>

namespace brakmor::testing {

bool PushTextInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Text too long for the event's fixed array is cut to fit, terminator included.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    // SDL returns 0 for a filtered event and a negative value on failure, so both give false.
    return SDL_PushEvent(&event) == 1;
}

bool PushKeyDown(SDL_Keycode key, Uint16 modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    // Looked up in the current keyboard layout; a key it lacks gives SDL_SCANCODE_UNKNOWN.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace brakmor::testing
