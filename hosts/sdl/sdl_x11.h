// What the SDL host does about the X window system itself, beyond what SDL does.
#pragma once

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>

struct SDL_Window;

namespace brakmor {

// Call just before destroying `window`: on X11, waits (a moment at most) until the server has
// taken the wake-up message SDL may have sent the window. Does nothing on other video drivers.
void SettleBeforeDestroying(SDL_Window* window);

// The window's size as the X server has it, which can differ from SDL's idea of it (a fullscreen
// window without a window manager to make it so keeps its size). False on other video drivers
// or when the server does not answer.
bool RealWindowSize(SDL_Window* window, int& width, int& height);

// Watches for the display going away under the program: the X server ending (or cutting the
// connection) and `window` being destroyed by another client. Either is noted instead of
// ending the process, as Xlib would, so that the program can end the way a closed window ends
// it. Game thread only; call once the window is open.
void WatchForLostDisplay(SDL_Window* window);
// Whether the display has gone away; any thread.
bool DisplayLost();

// Should a wake-up message still reach the server after the window is gone (a server busier
// than that moment), its BadWindow must not end the program: ignores a BadWindow answer to a
// sent event (nothing was lost) and hands every other X error to the handler in place before.
// Called only while SDL's video is down: SDL then puts its own handler in front of ours while
// it runs, and puts ours back before it closes its connections. Game thread only.
void FilterXErrors();

// Whether the X server that DISPLAY names answers (a box can show there).
bool XDisplayAnswers();

// The class every window of the program carries (WM_CLASS), which a desktop entry names as its
// StartupWMClass so that a dock matches the window to the entry.
inline constexpr const char* kWindowClass = "brakmor";

// While SDL shows a message box titled `title` over `owner` (or over no window): SDL's X11 box
// runs in a child process on a connection of its own, which SDL gives no class; this names it
// with kWindowClass once it shows. And once `endWanted` says so (a signal came), it ends the
// child processes of ours, so that the box goes with its program instead of outliving it, and
// SDL's wait for it returns. Runs on a thread of its own from construction to destruction.
class MessageBoxWatch {
public:
    MessageBoxWatch(SDL_Window* owner, std::string title, std::function<bool()> endWanted);
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

private:
    void Watch(unsigned long owner, std::latch& started);

    std::string title_;
    std::function<bool()> endWanted_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

}  // namespace brakmor
