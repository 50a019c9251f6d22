// See sdl_x11.h.
//
// SDL wakes its own event wait by sending a message to the window over a second connection to
// the X server, for every key that arrives while it waits. The key that ends the program thus
// leaves such a message on its way, and the window's destruction follows on the main connection
// a moment later; a busy server may take the destruction first. It then reports BadWindow for
// the message, and as SDL closes that connection Xlib's default handler ends the program with
// status 1 (SDL puts that handler back before, so no handler of ours can catch it). The server
// delivers the message to the window's own connection once it has taken it, so seeing it there
// before the window goes means the race is over.
#include "hosts/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace brakmor {
namespace {

// Longer than any server takes for one message; only an end that no key or signal woke (a
// window closed, say) waits it out in full.
constexpr int kSettleMillis = 100;
constexpr int kPollMillis = 2;

struct Wakeup {
    Window window;
    Atom type;
};

Bool IsWakeup(Display* /*display*/, XEvent* event, XPointer argument) {
    const auto* wakeup = reinterpret_cast<const Wakeup*>(argument);
    return event->type == ClientMessage && event->xclient.window == wakeup->window &&
           event->xclient.message_type == wakeup->type;
}

}  // namespace

void SettleBeforeDestroying(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
        return;
    }
    Display* display = info.info.x11.display;
    Wakeup wakeup{info.info.x11.window, XInternAtom(display, "_SDL_WAKEUP", True)};
    if (wakeup.type == None) {
        return;  // SDL never sent one
    }
    for (int waited = 0; waited < kSettleMillis; waited += kPollMillis) {
        XSync(display, False);
        XEvent event;
        if (XCheckIfEvent(display, &event, IsWakeup, reinterpret_cast<XPointer>(&wakeup))) {
            return;
        }
        SDL_Delay(kPollMillis);
    }
}

}  // namespace brakmor
