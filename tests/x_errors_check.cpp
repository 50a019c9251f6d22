// Which X errors the SDL host survives (FilterXErrors in hosts/sdl/sdl_x11.h). Needs a real X
// server: tests/e2e/test_x_errors.py runs it under a private Xvfb.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <utility>
#include <vector>

#include "hosts/sdl/sdl_video.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace brakmor {
namespace {

// The errors that reach the handler in place before the host's: (error code, request code).
std::vector<std::pair<int, int>> handedOn;

int RecordError(Display*, XErrorEvent* error) {
    handedOn.emplace_back(error->error_code, error->request_code);
    return 0;
}

// A message to `window` as SDL's wake sends it, and a request every window must exist for;
// each waits for the server's answer, so that any error has been handled on return.
void SendMessage(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_SDL_WAKEUP", False);
    event.xclient.format = 8;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void MapWindow(Display* display, Window window) {
    XMapWindow(display, window);
    XSync(display, False);
}

TEST(XErrors, AMessageToAGoneWindowIsIgnoredAndEveryOtherErrorGoesOn) {
    // The default handler would end this program: the one before the host's only counts.
    XSetErrorHandler(RecordError);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server";
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        handedOn.clear();
        SendMessage(display, gone);
        EXPECT_TRUE(handedOn.empty());
        MapWindow(display, gone);
        const std::vector<std::pair<int, int>> mapError = {{BadWindow, X_MapWindow}};
        EXPECT_EQ(handedOn, mapError);
    };
    MonotonicClock clock;
    {
        SdlVideo video(clock);
        check("while SDL runs, its own handler in front");
    }
    // SDL's wake may be answered only when SDL closes its connections, as it shuts down.
    check("after SDL has shut down");
    { SdlVideo again(clock); }
    check("after a second window");
    XCloseDisplay(display);
}

}  // namespace
}  // namespace brakmor
