// The pictures the build makes, against what the game assumes of them: sizes, sea margins wide
// enough that a move leaves no trail, and a black hull where depth charges look for the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/image_block.h"

namespace brakmor {
namespace {

struct Picture {
    ImageHeader header;
    std::vector<uint8_t> colours;  // row by row

    uint8_t At(int x, int y) const { return colours[static_cast<size_t>(y * header.width + x)]; }
};

Picture Load(const std::string& name) {
    std::ifstream in(std::filesystem::path(BRAKMOR_RUN_DIR) / name, std::ios::binary);
    const std::vector<uint8_t> block{std::istreambuf_iterator<char>(in), {}};
    Picture picture;
    EXPECT_TRUE(ReadImageHeader(block, picture.header)) << name;
    EXPECT_EQ(static_cast<int64_t>(block.size()),
              kImageHeaderSize + picture.header.bytesPerRow * picture.header.height)
        << name;
    for (int y = 0; y < picture.header.height; ++y) {
        const auto row = std::span<const uint8_t>(block).subspan(
            static_cast<size_t>(kImageHeaderSize + y * picture.header.bytesPerRow));
        for (int x = 0; x < picture.header.width; ++x) {
            picture.colours.push_back(ImagePixel(row, picture.header, x));
        }
    }
    return picture;
}

TEST(Pictures, FitTheirBoxesAndCarrySeaMarginsForTheirLongestStep) {
    struct Case {
        const char* name;
        int maxWidth;
        int maxHeight;
        int margin;  // sea columns needed on each side: the longest step at accelerator 0
    };
    const Case cases[] = {
        {"tanker.dat", 100, 51, 7}, {"Sub.dat", 100, 51, 7},   {"pt.dat", 100, 51, 7},
        {"panzja.dat", 100, 51, 7}, {"Panzer.dat", 95, 29, 5}, {"Bang.dat", 101, 51, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = Load(c.name);
        EXPECT_LE(picture.header.width, c.maxWidth);
        EXPECT_LE(picture.header.height, c.maxHeight);
        for (int y = 0; y < picture.header.height; ++y) {
            for (int x = 0; x < c.margin; ++x) {
                EXPECT_EQ(picture.At(x, y), 1) << x << "," << y;
                EXPECT_EQ(picture.At(picture.header.width - 1 - x, y), 1) << x << "," << y;
            }
        }
    }
}

TEST(Pictures, ThePlayersHullIsBlackWhereChargesProbeAndTheTowerAtTheTorpedo) {
    const Picture player = Load("Panzer.dat");
    // Charges probe from row 266 down to about 287 of the screen; the picture's top is at 270.
    for (int x = 0; x < player.header.width; ++x) {
        bool hull = false;
        bool black = false;
        for (int y = 0; y < player.header.height; ++y) {
            hull = hull || player.At(x, y) != 1;
            black = black || (y <= 17 && player.At(x, y) == 0);
        }
        if (hull && x > 10 && x < player.header.width - 10) {
            EXPECT_TRUE(black) << "a charge falls through the hull at column " << x;
        }
    }
    int towerTop = player.header.height;
    for (int y = 0; y < player.header.height; ++y) {
        if (player.At(48, y) != 1) {
            towerTop = y;
            break;
        }
    }
    EXPECT_LE(towerTop, 5) << "the torpedo leaves at column 48, from the tower";
}

}  // namespace
}  // namespace brakmor
