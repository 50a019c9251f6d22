// Where a window the user left somewhere opens again: on the display it was on, at its size
// and place, unless that would put it off every screen (a display unplugged, a smaller desktop);
// then centred on a display that is there, at most as large as that display.
#pragma once

#include <optional>
#include <vector>

#include "hosts/user/settings.h"

namespace brakmor {

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

struct WindowPlacement {
    int display = 0;
    int width = 0;
    int height = 0;
    std::optional<WindowPosition> position;  // nothing: centred on `display`
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// How much of a window must lie on some display for it to stay where it was: enough to grab
// it by and to see that it is there.
inline constexpr int kVisibleWidth = 100;
inline constexpr int kVisibleHeight = 50;

// `displays`: the usable area of each display, by index; `fittedWidth` x `fittedHeight`: the
// size the host would choose, used when the settings name none.
WindowPlacement PlaceWindow(const UserSettings& settings, const std::vector<ScreenArea>& displays,
                            int fittedWidth, int fittedHeight);

// Whether `placement` is where `settings` put the window: its display, its place and, when they
// name one, its size. Otherwise the window opened elsewhere for want of room.
bool PlacedAsSaved(const UserSettings& settings, const WindowPlacement& placement);

}  // namespace brakmor
