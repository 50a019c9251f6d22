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
constexpr double kPixelHeight = 1.0 / 0.729;
// Samples per pixel along each axis: enough for smooth rounded corners and a fair downscale.
constexpr int kSamples = 8;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

Box ShapeBox(int width, int height, std::span<const uint8_t> colours) {
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (colours[static_cast<size_t>(y * width + x)] != kSea) {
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

// Writes a square RGBA PNG of `size` pixels (8 to 1024): the picture's shape, cropped to what is
// not plain sea (colour 1), in its own colours and at the screen's pixel shape, on a rounded tile
// of light sea with a dark rim, so that it stands out on a dark panel and on a light one alike.
// `colours` holds width x height EGA colour numbers row by row. Throws std::runtime_error on a
// size out of range, a picture that is all sea, or a file that cannot be written.
void WriteMenuIcon(int width, int height, std::span<const uint8_t> colours, const std::string& path,
                   int size) {
    if (size < kMinIconSize || size > kMaxIconSize) {
        throw std::runtime_error("an icon is 8 to 1024 pixels wide, not " + std::to_string(size));
    }
    if (width <= 0 || height <= 0 ||
        colours.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::runtime_error("the picture's colours do not fill its size");
    }
    const Box shape = ShapeBox(width, height, colours);
    const double s = size;
    // The rim is at least a whole pixel, so that a small icon keeps its edge on a light panel.
    // Whole pixels for the rim and the margin keep the small icons' edges sharp.
    const double rim = std::max(1.0, std::round(s / 20));
    const double radius = s * 0.2;
    const double inset = std::floor(s / 32);
    // The shape fills the tile's width inside the rim, less a little sea on each side.
    const double room = s - 2 * (inset + rim) - std::max(1.0, s / 16);
    const double shapeWidth = shape.right - shape.left;
    const double shapeHeight = (shape.bottom - shape.top) * kPixelHeight;
    const double scale = std::min(room / shapeWidth, room / shapeHeight);
    const double originX = (s - shapeWidth * scale) / 2;
    // A little below the middle: the sea above reads as the surface.
    const double originY = (s - shapeHeight * scale) / 2 + s / 16;

    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::array<double, 3> sum{};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    if (!InsideRoundedSquare(px, py, s, inset, radius)) {
                        continue;
                    }
                    Rgb colour{};
                    if (!InsideRoundedSquare(px, py, s, inset + rim, std::max(0.0, radius - rim))) {
                        colour = kEgaPalette[kRim];
                    } else {
                        const int sourceX = static_cast<int>(std::floor((px - originX) / scale));
                        const int sourceY =
                            static_cast<int>(std::floor((py - originY) / (scale * kPixelHeight)));
                        uint8_t index = py < std::floor(s * 0.45) ? kSurface : kDepth;
                        if (sourceX >= 0 && sourceY >= 0 && sourceX < shape.right - shape.left &&
                            sourceY < shape.bottom - shape.top) {
                            const uint8_t source = colours[static_cast<size_t>(
                                (shape.top + sourceY) * width + shape.left + sourceX)];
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

}  // namespace

void WriteIcon(const std::string& picturePath, const std::string& outPath, int size) {
    const Picture picture = ReadPicture(picturePath);
    WriteMenuIcon(picture.width, picture.height, picture.colours, outPath, size);
}

}  // namespace brakmor::mkdata
