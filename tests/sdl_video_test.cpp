// Where the SDL host puts the 640x350 picture in a window: 4:3, centred, and every window pixel
// showing the screen pixel under its centre.
#include "hosts/sdl/sdl_video.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brakmor {
namespace {

TEST(PlacePicture, ShowsUnderEachWindowPixelTheScreenPixelAtItsCentre) {
    const std::pair<int, int> windows[] = {
        {960, 720},  {640, 480}, {1920, 1080}, {1920, 1440}, {1200, 600}, {700, 900},
        {1000, 750}, {320, 240}, {321, 241},   {1281, 1023}, {640, 350},  {3840, 2160},
    };
    for (const auto& [windowWidth, windowHeight] : windows) {
        SCOPED_TRACE(::testing::Message() << windowWidth << "x" << windowHeight);
        const PicturePlacement placement = PlacePicture(windowWidth, windowHeight);
        // The largest 4:3 rectangle, to the pixel, centred to half a pixel.
        const double width = std::min(double(windowWidth), windowHeight * 4.0 / 3.0);
        const double height = width * 3.0 / 4.0;
        EXPECT_LE(std::abs(placement.width - width), 1.0);
        EXPECT_LE(std::abs(placement.height - height), 1.0);
        EXPECT_LE(std::abs(placement.left - (windowWidth - width) / 2), 1.0);
        EXPECT_LE(std::abs(placement.top - (windowHeight - height) / 2), 1.0);

        const double left = (windowWidth - width) / 2;
        const double top = (windowHeight - height) / 2;
        const auto expectScreenIndex = [](const auto& starts, int size, double origin,
                                          double extent, int count, const char* axis) {
            // Window pixel i lies in screen pixel k when starts[k] <= i < starts[k + 1].
            int k = 0;
            for (int i = 0; i < size; ++i) {
                const double at = (i + 0.5 - origin) * count / extent;
                while (k < count && starts[static_cast<size_t>(k) + 1] <= i)
                    ++k;
                const bool inside = i >= starts[0] && i < starts[static_cast<size_t>(count)];
                ASSERT_EQ(inside, at >= 0 && at < count) << axis << " " << i;
                if (inside) {
                    ASSERT_EQ(k, static_cast<int>(std::floor(at))) << axis << " " << i;
                }
            }
        };
        expectScreenIndex(placement.columnStart, windowWidth, left, width, kScreenWidth, "column");
        expectScreenIndex(placement.rowStart, windowHeight, top, height, kScreenHeight, "row");
    }
}

}  // namespace
}  // namespace brakmor
