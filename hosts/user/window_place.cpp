// Restoring a window's place; see window_place.h.
#include "hosts/user/window_place.h"

#include <algorithm>

namespace brakmor {

// Fits a saved window to the displays present now and tells whether it came out as saved. The
// display is chosen before the size is capped to it, and the position is tested last because the
// overlap depends on the capped size. Neither function keeps state.
WindowPlacement PlaceWindow(const UserSettings& settings, const std::vector<ScreenArea>& displays,
                            int fittedWidth, int fittedHeight) {
    WindowPlacement placement;
    placement.width = settings.windowWidth.value_or(fittedWidth);
    placement.height = settings.windowHeight.value_or(fittedHeight);
    if (displays.empty()) {
        return placement;  // nothing known: the window system decides
    }
    const bool displayThere =
        settings.display >= 0 && static_cast<size_t>(settings.display) < displays.size();
    placement.display = displayThere ? settings.display : 0;
    const ScreenArea& area = displays[static_cast<size_t>(placement.display)];
    // An area without a size would otherwise shrink the window to nothing.
    if (area.width > 0 && area.height > 0) {
        placement.width = std::min(placement.width, area.width);
        placement.height = std::min(placement.height, area.height);
    }
    if (!settings.windowPosition) {
        return placement;
    }
    const WindowPosition at = *settings.windowPosition;
    // One display with enough overlap will do, even if it is not placement.display. At x = 1870, a
    // window 640 wide overlaps a display spanning 0 to 1920 by 50, under 100, so the position
    // stays empty.
    const bool seen = std::any_of(displays.begin(), displays.end(), [&](const ScreenArea& d) {
        const int overlapWidth =
            std::min(at.x + placement.width, d.x + d.width) - std::max(at.x, d.x);
        const int overlapHeight =
            std::min(at.y + placement.height, d.y + d.height) - std::max(at.y, d.y);
        // The top of the window, where its title bar is, must be on the display too.
        return overlapWidth >= kVisibleWidth && overlapHeight >= kVisibleHeight && at.y >= d.y &&
               at.y < d.y + d.height;
    });
    if (seen) {
        placement.position = at;
    }
    return placement;
}

bool PlacedAsSaved(const UserSettings& settings, const WindowPlacement& placement) {
    // With either dimension unset, the size is not compared.
    const bool sized =
        !settings.windowWidth || !settings.windowHeight ||
        (placement.width == *settings.windowWidth && placement.height == *settings.windowHeight);
    // Two empty positions compare equal.
    return sized && placement.display == settings.display &&
           placement.position == settings.windowPosition;
}

}  // namespace brakmor
