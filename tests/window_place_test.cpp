// Where a restored window goes: never off every screen; and whether it went where the settings
// said, without which the settings' placement must not be written over.
#include "hosts/user/window_place.h"

#include <gtest/gtest.h>

#include <vector>

namespace brakmor {
namespace {

TEST(WindowPlace, ARestoredWindowNeverLiesOffEveryScreen) {
    // The second screen begins where the first one ends, at x = 1920, and reaches to x = 3199, so
    // a window saved at x = 2000 lies on it, and lies nowhere once only the single 1024-wide
    // screen is left.
    const std::vector<ScreenArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const std::vector<ScreenArea> one = {{0, 0, 1024, 768}};
    struct Case {
        const char* what;
        std::optional<int> width, height;
        std::optional<WindowPosition> at;
        int display;
        std::vector<ScreenArea> displays;
        WindowPlacement expected;
        bool asSaved;
    };
    // The left-edge cases bracket how much must stay in sight: an 800-wide window at x = -700
    // still shows 100 columns and keeps its position, at x = -750 it shows 50 and loses it. The
    // size survives a lost position, and a window too large is cut to the screen, 2000 by 1500
    // becoming 1024 by 768. Any such change makes asSaved false.
    const std::vector<Case> cases = {
        {"nothing saved", {}, {}, {}, 0, two, {0, 960, 720, {}}, true},
        {"on the second display",
         800,
         600,
         WindowPosition{2000, 100},
         1,
         two,
         {1, 800, 600, WindowPosition{2000, 100}},
         true},
        {"the second display unplugged",
         800,
         600,
         WindowPosition{2000, 100},
         1,
         one,
         {0, 800, 600, {}},
         false},
        {"larger than the display now",
         2000,
         1500,
         WindowPosition{0, 0},
         0,
         one,
         {0, 1024, 768, WindowPosition{0, 0}},
         false},
        {"mostly off the left edge, enough still seen",
         800,
         600,
         WindowPosition{-700, 10},
         0,
         one,
         {0, 800, 600, WindowPosition{-700, 10}},
         true},
        {"too far off the left edge",
         800,
         600,
         WindowPosition{-750, 10},
         0,
         one,
         {0, 800, 600, {}},
         false},
        {"its top above the screen",
         800,
         600,
         WindowPosition{10, -20},
         0,
         one,
         {0, 800, 600, {}},
         false},
        {"below the screen", 800, 600, WindowPosition{10, 740}, 0, one, {0, 800, 600, {}}, false},
        {"a display that never was", {}, {}, {}, 9, two, {0, 960, 720, {}}, false},
    };
    for (const Case& c : cases) {
        UserSettings settings;
        settings.windowWidth = c.width;
        settings.windowHeight = c.height;
        settings.windowPosition = c.at;
        settings.display = c.display;
        // The last two arguments are the size used when none is saved, as the first and last cases
        // expect with 960 by 720.
        const WindowPlacement placement = PlaceWindow(settings, c.displays, 960, 720);
        EXPECT_EQ(placement, c.expected) << c.what;
        EXPECT_EQ(PlacedAsSaved(settings, placement), c.asSaved) << c.what;
    }
}

}  // namespace
}  // namespace brakmor
