// mkdata icon: a picture to a square PNG menu icon (RGBA).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/png_file.h"
#include "runtime/video.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {
namespace {

// EGA colours of the tile: light cyan at the surface down to cyan, the game's sea blue as rim.
constexpr uint8_t kSea = 1;
constexpr uint8_t kSurface = 11;
constexpr uint8_t kDepth = 3;
constexpr uint8_t kRim = 1;
// A pixel of the 640x350 screen is 1/0.729 times as tall as it is wide on a 4:3 monitor.
constexpr double kScreenPixelHeight = 1.0 / 0.729;
// Samples per pixel along each axis: enough for smooth rounded corners and a fair downscale.
constexpr int kSamples = 8;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

Box ShapeBox(const Picture& picture) {
    Box box{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.colours[static_cast<size_t>(y * picture.width + x)] != kSea) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    if (box.right == 0) {
        throw std::runtime_error("the picture is all sea: nothing to draw an icon of");
    }
    return box;
}

// Where the picture lies on the icon: the part of it drawn, and icon pixels per picture pixel.
struct Placement {
    Box shape;
    double scaleX = 1;
    double scaleY = 1;
    double originX = 0;  // the icon position of the shape's top left corner
    double originY = 0;
};

// The tile's rim and corners, in icon pixels.
struct Tile {
    double size = 0;
    double rim = 0;
    double radius = 0;
    double inset = 0;
};

Tile TileOf(int size) {
    const double s = size;
    // Whole pixels for the rim (at least one, so that a small icon keeps its edge on a light
    // panel) and the margin keep the small icons' edges sharp.
    return {s, std::max(1.0, std::round(s / 20)), s * 0.2, std::floor(s / 32)};
}

// The shape cropped to what is not plain sea, at the screen's pixel shape, across the tile's
// width inside the rim less a little sea on each side, a little below the middle so that the
// sea above reads as the surface.
Placement ScaledToFit(const Picture& picture, const Tile& tile) {
    const Box shape = ShapeBox(picture);
    const double s = tile.size;
    const double room = s - 2 * (tile.inset + tile.rim) - std::max(1.0, s / 16);
    const double shapeWidth = shape.right - shape.left;
    const double shapeHeight = (shape.bottom - shape.top) * kScreenPixelHeight;
    const double scale = std::min(room / shapeWidth, room / shapeHeight);
    return {shape, scale, scale * kScreenPixelHeight, (s - shapeWidth * scale) / 2,
            (s - shapeHeight * scale) / 2 + s / 16};
}

// Whether (x, y) lies inside the square [inset, size - inset] with corners of `radius` rounded.
bool InsideRoundedSquare(double x, double y, double size, double inset, double radius) {
    const double low = inset + radius;
    const double high = size - inset - radius;
    const double dx = x < low ? low - x : (x > high ? x - high : 0.0);
    const double dy = y < low ? low - y : (y > high ? y - high : 0.0);
    if (x < inset || y < inset || x > size - inset || y > size - inset) {
        return false;
    }
    return dx * dx + dy * dy <= radius * radius;
}

// Writes a square RGBA PNG of the tile's size: the placed shape in its own colours on a rounded
// tile of light sea with a dark rim, so that it stands out on a dark panel and on a light one
// alike. Throws std::runtime_error on a file that cannot be written.
void WriteMenuIcon(const Picture& picture, const Placement& placed, const Tile& tile,
                   const std::string& path) {
    const int size = static_cast<int>(tile.size);
    const double s = tile.size;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::array<double, 3> sum{};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    if (!InsideRoundedSquare(px, py, s, tile.inset, tile.radius)) {
                        continue;
                    }
                    Rgb colour{};
                    if (!InsideRoundedSquare(px, py, s, tile.inset + tile.rim,
                                             std::max(0.0, tile.radius - tile.rim))) {
                        colour = kEgaPalette[kRim];
                    } else {
                        const Box& shape = placed.shape;
                        const int sourceX =
                            static_cast<int>(std::floor((px - placed.originX) / placed.scaleX));
                        const int sourceY =
                            static_cast<int>(std::floor((py - placed.originY) / placed.scaleY));
                        uint8_t index = py < std::floor(s * 0.45) ? kSurface : kDepth;
                        if (sourceX >= 0 && sourceY >= 0 && sourceX < shape.right - shape.left &&
                            sourceY < shape.bottom - shape.top) {
                            const uint8_t source = picture.colours[static_cast<size_t>(
                                (shape.top + sourceY) * picture.width + shape.left + sourceX)];
                            if (source != kSea) {
                                index = source;
                            }
                        }
                        colour = kEgaPalette[index];
                    }
                    sum[0] += colour.r;
                    sum[1] += colour.g;
                    sum[2] += colour.b;
                    ++covered;
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) +
                                  static_cast<size_t>(x)) *
                                 4];
            if (covered > 0) {
                for (int c = 0; c < 3; ++c) {
                    out[c] =
                        static_cast<uint8_t>(std::lround(sum[static_cast<size_t>(c)] / covered));
                }
                out[3] = static_cast<uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
            }
        }
    }

    std::string error;
    const std::optional<std::string> file = EncodePngWithAlpha(size, size, rgba, error);
    if (!file)
        Fail("cannot write " + path + ": " + error);
    WriteFile(path, *file);
}

Tile CheckedTile(int size) {
    if (size < kMinIconSize || size > kMaxIconSize) {
        throw std::runtime_error("an icon is 8 to 1024 pixels wide, not " + std::to_string(size));
    }
    return TileOf(size);
}

}  // namespace

void WriteIcon(const std::string& picturePath, const std::string& outPath, int size) {
    const Tile tile = CheckedTile(size);
    const Picture picture = ReadPicture(picturePath);
    WriteMenuIcon(picture, ScaledToFit(picture, tile), tile, outPath);
}

// A picture scaled down to a few pixels loses what makes it the submarine (the tower, the
// bow, the gap at the stern) in a blur; drawn for that size, each pixel stays where it was put.
void WriteIconPixels(const std::string& picturePath, const std::string& outPath, int size) {
    const Tile tile = CheckedTile(size);
    const Picture picture = ReadPicture(picturePath);
    if (picture.width != size || picture.height != size) {
        throw std::runtime_error(picturePath + " is " + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + ", not the icon's " +
                                 std::to_string(size) + " x " + std::to_string(size));
    }
    ShapeBox(picture);  // all sea is no icon at any size
    WriteMenuIcon(picture, Placement{Box{0, 0, size, size}}, tile, outPath);
}

}  // namespace brakmor::mkdata
