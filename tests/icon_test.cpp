// The menu icons the build draws with mkdata: the 16-pixel one is the picture drawn for that size,
// pixel for pixel on the tile, and a picture of another size is refused.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/video.h"
#include "test_support.h"

namespace brakmor {
namespace {

namespace fs = std::filesystem;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

std::vector<Rgba> ReadIcon(const fs::path& path, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0 ||
        image.width != static_cast<png_uint_32>(size) ||
        image.height != static_cast<png_uint_32>(size)) {
        ADD_FAILURE() << path << " is no PNG of " << size << " x " << size;
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<Rgba> pixels(static_cast<size_t>(size * size));
    EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << path;
    return pixels;
}

// The rows of a picture text grid, without its comments.
std::vector<std::string> PictureRows(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            rows.push_back(line);
    }
    return rows;
}

int ColourOf(char c) {
    return c >= 'A' ? c - 'A' + 10 : c - '0';
}

TEST(MenuIcon, At16PixelsIsThePictureDrawnForItOnTheTile) {
    const std::vector<std::string> rows =
        PictureRows(fs::path(BRAKMOR_SOURCE_DIR) / "data/pictures/icon-16.txt");
    ASSERT_EQ(rows.size(), 16u);
    const std::vector<Rgba> icon =
        ReadIcon(fs::path(BRAKMOR_GENERATED_DIR) / "icons/16x16/brakmor.png", 16);
    ASSERT_EQ(icon.size(), 256u);
    int drawn = 0;
    for (int y = 0; y < 16; ++y) {
        ASSERT_EQ(rows[static_cast<size_t>(y)].size(), 16u);
        for (int x = 0; x < 16; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (c == '.')
                continue;
            const Rgba pixel = icon[static_cast<size_t>(y * 16 + x)];
            const Rgb want = kEgaPalette[static_cast<size_t>(ColourOf(c))];
            EXPECT_TRUE(pixel.r == want.r && pixel.g == want.g && pixel.b == want.b &&
                        pixel.a == 255)
                << "pixel " << x << "," << y << " is not colour " << c;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 30) << "a submarine, not a few dots";
    // The tile as the larger icons have it: rounded transparent corners, a blue rim, the sea light
    // at the surface and darker below.
    const auto at = [&](int x, int y) { return icon[static_cast<size_t>(y * 16 + x)]; };
    EXPECT_LT(at(0, 0).a, 32);
    EXPECT_EQ(at(8, 0).b, kEgaPalette[1].b);
    EXPECT_EQ(at(8, 2).g, kEgaPalette[11].g);
    EXPECT_EQ(at(8, 14).g, kEgaPalette[3].g);
}

TEST(MenuIcon, APictureOfAnotherSizeIsRefusedWithStatus1) {
    testing::ScratchFolder folder(false);
    std::ofstream("small.txt") << "# 2 x 2\n0.\n.0\n";
    const std::string command =
        std::string(BRAKMOR_MKDATA) + " icon-pixels small.txt icon.png 16 2>error.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ostringstream error;
    error << std::ifstream("error.txt").rdbuf();
    EXPECT_EQ(error.str(), "mkdata: small.txt is 2 x 2, not the icon's 16 x 16\n");
    EXPECT_FALSE(fs::exists("icon.png"));
}

// A SIZE that is no whole number from 8 to 1024 is a bad command line (2, with the usage), for
// both kinds of icon: never the digits it starts with ("16abc" is no 16).
TEST(MenuIcon, ASizeThatIsNoWholeNumberIsABadCommandLine) {
    testing::ScratchFolder folder(false);
    const std::string picture = std::string(BRAKMOR_SOURCE_DIR) + "/data/pictures/panzer.txt";
    for (const char* kind : {"icon", "icon-pixels"}) {
        for (const char* size : {"16abc", "abc", "", "0x10", " 16", "4", "2000"}) {
            SCOPED_TRACE(std::string(kind) + " '" + size + "'");
            const std::string command = std::string(BRAKMOR_MKDATA) + " " + kind + " " + picture +
                                        " icon.png '" + size + "' 2>error.txt";
            const int status = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 2);
            std::ostringstream error;
            error << std::ifstream("error.txt").rdbuf();
            EXPECT_EQ(error.str().rfind("mkdata: SIZE: ", 0), 0u) << error.str();
            EXPECT_NE(error.str().find("usage: mkdata"), std::string::npos) << error.str();
            EXPECT_FALSE(fs::exists("icon.png"));
        }
    }
    const int made = std::system(
        (std::string(BRAKMOR_MKDATA) + " icon " + picture + " icon.png 16 2>error.txt").c_str());
    ASSERT_TRUE(WIFEXITED(made));
    EXPECT_EQ(WEXITSTATUS(made), 0);
    EXPECT_EQ(ReadIcon("icon.png", 16).size(), 256u);
}

}  // namespace
}  // namespace brakmor
