// Where the SDL host puts the 640x350 picture in a window: 4:3, centred, and every window pixel
// showing the screen pixel under its centre.
#include "hosts/sdl/sdl_video.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "display/image_block.h"
#include "test_support.h"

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

// SDL's offscreen video driver: a window whose surface lies in memory, no display needed.
class OffscreenVideo {
public:
    OffscreenVideo() {
        const char* before = getenv("SDL_VIDEODRIVER");
        if (before != nullptr) {
            saved_ = before;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~OffscreenVideo() {
        if (saved_.empty()) {
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("SDL_VIDEODRIVER", saved_.c_str(), 1);
        }
    }

private:
    std::string saved_;
};

// Presents once the host's pacing lets a frame through.
void PresentAFrame(SdlVideo& video, const MonotonicClock& clock) {
    for (;;) {
        const int64_t now = clock.NowMicros();
        const int64_t due = video.NextFrameMicros(now);
        if (due == kNoFrameDue) {
            return;  // nothing changed
        }
        if (due <= now) {
            video.Present();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(due - now));
    }
}

TEST(SdlVideoFrames, DrawnPieceByPieceTheWindowEndsAsAWholeRedrawOfTheScreen) {
    // A game's kind of frames: a ship moving a few pixels, a torpedo, a charge, the status
    // figures, some changes merged into one frame; each frame draws only what changed. What the
    // window then shows must be, pixel for pixel, the whole screen scaled afresh (whose scaling
    // PlacePicture's test checks): no stale pixel, no seam.
    OffscreenVideo offscreen;
    testing::ScratchFolder folder;
    testing::HeadlessMachine m;
    MonotonicClock clock;
    std::unique_ptr<SdlVideo> video;
    try {
        video = std::make_unique<SdlVideo>(clock);
    } catch (const SdlHostError& error) {
        GTEST_SKIP() << "no offscreen video: " << error.what();
    }
    video->Attach(m->video);
    Graph& g = m->graph;
    int16_t driver = g.InstallUserDriver("EGAVGA", nullptr);
    int16_t mode = kEgaHiMode;
    g.InitGraph(driver, mode, "");
    ASSERT_TRUE(g.state().screenOpen);
    std::vector<uint8_t> colours(100 * 34);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>((i % 100) / 7 % 16);
    }
    const auto ship = EncodeImageBlock(100, 34, colours);
    g.SetFillStyle(kSolidFill, 1);
    g.Bar(0, 0, 639, 349);
    PresentAFrame(*video, clock);
    for (int step = 0; step < 40; ++step) {
        const auto x = static_cast<int16_t>(20 + step * 7);
        g.PutImage(static_cast<int16_t>(x - 7), 40, ship, 1);  // off where it was
        g.PutImage(x, 40, ship, 1);
        g.SetColor(15);
        g.Line(static_cast<int16_t>(600 - step), 300, static_cast<int16_t>(600 - step), 310);
        g.SetFillStyle(kSolidFill, 1);
        g.Bar(40, 1, 71, 8);
        g.OutTextXY(40, 1, std::to_string(1000 - step));
        g.SetColor(static_cast<uint16_t>(step % 16));
        g.Circle(static_cast<int16_t>(100 + step * 11), static_cast<int16_t>(200 + step), 4);
        if (step % 3 != 0) {
            PresentAFrame(*video, clock);  // every third step joins the next frame
        }
    }
    PresentAFrame(*video, clock);

    std::vector<Rgb> shown;
    int width = 0;
    int height = 0;
    if (!video->ReadShownPicture(shown, width, height)) {
        GTEST_SKIP() << "the window has no surface of its own here";
    }
    std::vector<Rgb> whole;
    int wholeWidth = 0;
    int wholeHeight = 0;
    ASSERT_TRUE(video->CaptureFrame(whole, wholeWidth, wholeHeight));
    ASSERT_EQ(width, wholeWidth);
    ASSERT_EQ(height, wholeHeight);
    ASSERT_GT(width, kScreenWidth);  // scaled up, and not by a whole factor at 4:3
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        differing += shown[i] != whole[i];
    }
    EXPECT_EQ(differing, 0u) << "of " << width << "x" << height << " pixels";
}

}  // namespace
}  // namespace brakmor
