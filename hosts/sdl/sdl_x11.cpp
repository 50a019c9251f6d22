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
#include <X11/Xutil.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <string_view>

#include "hosts/sdl/sdl_process.h"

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
// The message box watch's own connection, whose errors (a window gone while it looks) are its own.
std::atomic<Display*> boxWatchDisplay{nullptr};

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
    if (display == boxWatchDisplay.load()) {
        return 0;
    }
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

constexpr auto kBoxWatchInterval = std::chrono::milliseconds(20);

// SDL's box forks while the watch runs. A child made while the watch's thread was inside Xlib or
// the allocator would inherit their locks held, and hang: a fork waits until the watch is between
// rounds.
std::mutex boxWatchRound;
std::once_flag boxWatchForkHandlers;

void RegisterBoxWatchForkHandlers() {
    std::call_once(boxWatchForkHandlers, [] {
        pthread_atfork([] { boxWatchRound.lock(); }, [] { boxWatchRound.unlock(); },
                       [] { boxWatchRound.unlock(); });
    });
}

bool HasTitle(Display* display, Window window, const std::string& title) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                           False, utf8, &type, &format, &count, &after, &data) != Success) {
        return false;
    }
    const bool same = data != nullptr && type == utf8 && format == 8 &&
                      std::string_view(reinterpret_cast<const char*>(data), count) == title;
    if (data != nullptr) {
        XFree(data);
    }
    return same;
}

bool HasClass(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// The box: titled so, over `owner` (over none: one that has no class yet), at the top or inside
// a window manager's frame.
Window FindBox(Display* display, Window under, Window owner, const std::string& title, int depth) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        const Window window = children[i];
        Window over = None;
        const bool ours = owner != None
                              ? XGetTransientForHint(display, window, &over) != 0 && over == owner
                              : !HasClass(display, window);
        if (ours && HasTitle(display, window, title)) {
            found = window;
        } else if (depth > 0) {
            found = FindBox(display, window, owner, title, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

bool XDisplayAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

MessageBoxWatch::MessageBoxWatch(SDL_Window* owner, std::string title,
                                 std::function<bool()> endWanted)
    : title_(std::move(title)), endWanted_(std::move(endWanted)) {
    unsigned long ownerWindow = None;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner != nullptr && SDL_GetWindowWMInfo(owner, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        ownerWindow = info.info.x11.window;
    }
    RegisterBoxWatchForkHandlers();
    // Back only once the thread runs its rounds: one still starting when SDL forks could leave
    // the child a lock of the thread library or the allocator held.
    std::latch started(1);
    watcher_ = std::thread([this, ownerWindow, &started] { Watch(ownerWindow, started); });
    started.wait();
}

MessageBoxWatch::~MessageBoxWatch() {
    done_.store(true);
    watcher_.join();
}

void MessageBoxWatch::Watch(unsigned long owner, std::latch& started) {
    std::unique_lock round(boxWatchRound);
    started.count_down();
    // No display: the box may still be one of another kind, which only the end needs.
    Display* display = XOpenDisplay(nullptr);
    boxWatchDisplay.store(display);
    round.unlock();
    bool named = display == nullptr;
    while (!done_.load()) {
        round.lock();
        if (!named) {
            const Window box =
                FindBox(display, DefaultRootWindow(display), owner, title_, /*depth=*/2);
            if (box != None) {
                XClassHint hint{const_cast<char*>(kWindowClass), const_cast<char*>(kWindowClass)};
                XSetClassHint(display, box, &hint);
                XFlush(display);
                named = true;
            }
        }
        if (endWanted_ && endWanted_()) {
            EndChildProcesses();
        }
        round.unlock();
        std::this_thread::sleep_for(kBoxWatchInterval);
    }
    if (display != nullptr) {
        round.lock();
        boxWatchDisplay.store(nullptr);
        XCloseDisplay(display);
    }
}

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
