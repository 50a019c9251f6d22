// See sdl_x11.h.
//
// SDL wakes its own event wait by sending a message to the window over a second connection to
// the X server, for every key that arrives while it waits. The key that ends the program thus
// leaves such a message on its way, and the window's destruction follows on the main connection
// a moment later; a busy server may take the destruction first. It then reports BadWindow for
// the message, and as SDL closes that connection Xlib's default handler ends the program with
// status 1 (SDL puts back the handler it found at its start, so only one put in before SDL
// starts can catch it: FilterXErrors). The server delivers the message to the window's own
// connection once it has taken it, so seeing it there before the window goes means the race is
// over.
#include "hosts/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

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

// Errors arrive on whichever thread reads the connection (SDL wakes its wait from any thread).
std::atomic<XErrorHandler> previousHandler{nullptr};

std::atomic<bool> displayLost{false};
std::atomic<XID> watchedWindow{None};

// Xlib's own ending of the process once the connection is broken; returning instead leaves the
// connection marked dead, and every later call on it does nothing.
void OnConnectionLostExit(Display* /*display*/, void* /*data*/) {
    displayLost.store(true);
}

int OnConnectionLost(Display* display) {
    displayLost.store(true);
    // SDL's second connection (its wake-ups) may be the first to find out: it gets the same
    // ending, which Xlib looks up once this handler has returned.
    XSetIOErrorExitHandler(display, OnConnectionLostExit, nullptr);
    return 0;
}

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    // Our window destroyed by someone else: every request that draws into it fails so.
    const XID window = watchedWindow.load();
    if (window != None && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        displayLost.store(true);
        return 0;
    }
    XErrorHandler previous = previousHandler.load();
    return previous != nullptr ? previous(display, error) : 0;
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

bool RealWindowSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return false;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        attributes.width <= 0 || attributes.height <= 0) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

void WatchForLostDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return;
    }
    watchedWindow.store(info.info.x11.window);
    XSetIOErrorHandler(OnConnectionLost);
    XSetIOErrorExitHandler(info.info.x11.display, OnConnectionLostExit, nullptr);
}

bool DisplayLost() {
    return displayLost.load();
}

void FilterXErrors() {
    // Installing again (another window, after SDL has put ours back) keeps the one before ours.
    XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) {
        previousHandler.store(previous);
    }
}

}  // namespace brakmor
