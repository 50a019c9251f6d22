// The paused picture: dimmed, the banner across its middle and the lines under it, within the
// picture whatever the lines are.
#include "display/pause_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen_image.h"

namespace brakmor {
namespace {

constexpr uint32_t kSeaBlue = 0xFF0000AAu;

// The rows of the picture that hold white ink.
std::vector<int> InkRows(const std::vector<uint32_t>& picture) {
    std::vector<int> rows;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (picture[static_cast<size_t>(y * kScreenWidth + x)] == 0xFFFFFFFFu) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST(PausePicture, TheBannerAndItsLinesStandWithinThePicture) {
    const std::string wide(200, 'W');
    const std::vector<std::string_view> many(20, "Zeile");
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        size_t inkRowsBelowBanner;  // at least
    };
    const Case cases[] = {
        {"the resume line", {kResumeLine}, 10},
        {"no lines", {}, 0},
        {"a blank line between", {kResumeLine, "", "F11"}, 20},
        {"a line wider than the picture", {wide}, 10},
        {"more lines than there is room for", many, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> picture(kScreenPixels, kSeaBlue);
        DimForPause(std::span<uint32_t, kScreenPixels>(picture.data(), kScreenPixels), c.lines);
        // The sea at the side is dimmed, not covered.
        EXPECT_EQ(picture[static_cast<size_t>(200 * kScreenWidth + 20)], 0xFF000038u);
        const std::vector<int> rows = InkRows(picture);
        ASSERT_FALSE(rows.empty());
        // The banner's three-times glyphs come first, 42 rows tall at most.
        const size_t below = static_cast<size_t>(
            std::count_if(rows.begin(), rows.end(), [&](int y) { return y > rows.front() + 42; }));
        EXPECT_GE(below, c.inkRowsBelowBanner);
        if (c.lines.empty()) {
            EXPECT_EQ(below, 0u);
        }
    }
}

}  // namespace
}  // namespace brakmor
