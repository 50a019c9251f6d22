// What the SDL host does about the X window system itself, beyond what SDL does.
#pragma once

struct SDL_Window;

namespace brakmor {

// Call just before destroying `window`: on X11, waits (a moment at most) until the server has
// taken the wake-up message SDL may have sent the window. Does nothing on other video drivers.
void SettleBeforeDestroying(SDL_Window* window);

}  // namespace brakmor
