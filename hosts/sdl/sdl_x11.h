// What the SDL host does about the X window system itself, beyond what SDL does.
#pragma once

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

}  // namespace brakmor
