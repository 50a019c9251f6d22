// See sdl_x11.h: a build without X11 (Windows) has no display server apart from the system
// itself, nothing to settle with and no connection that can be lost under the program.
#include "hosts/sdl/sdl_x11.h"

namespace brakmor {

void SettleBeforeDestroying(SDL_Window* /*window*/) {}

bool RealWindowSize(SDL_Window* /*window*/, int& /*width*/, int& /*height*/) {
    return false;
}

void WatchForLostDisplay(SDL_Window* /*window*/) {}

bool DisplayLost() {
    return false;
}

void FilterXErrors() {}

}  // namespace brakmor
