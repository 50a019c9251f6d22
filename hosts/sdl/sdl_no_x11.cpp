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

// The system's own display is always there to show a box on.
bool XDisplayAnswers() {
    return true;
}

// The system's box runs in this process and names no class; a console break ends the program's
// wait for it through the console's own handler, so there is nothing to watch.
MessageBoxWatch::MessageBoxWatch(SDL_Window* /*owner*/, std::string title,
                                 std::function<bool()> endWanted)
    : title_(std::move(title)), endWanted_(std::move(endWanted)) {}

MessageBoxWatch::~MessageBoxWatch() = default;

void MessageBoxWatch::Watch(unsigned long /*owner*/, std::latch& /*started*/) {}

}  // namespace brakmor
