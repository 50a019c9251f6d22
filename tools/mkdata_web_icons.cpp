// mkwebicons: the page's icons from one of the game's put-image files.
//
//   mkwebicons PICTURE.dat OUT-PREFIX SIZE...   writes OUT-PREFIX-SIZE.png for every SIZE
//
// Each icon is a square of the game's sea blue in a light cyan frame, so that it stands out on
// a dark and on a light background alike, with the picture (its plain sea cut away) in the
// middle at the screen's pixel shape. Small sizes average the picture's pixels, large ones keep
// their hard edges. Fails with a message and status 1 on a file that is not a picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/image_block.h"
#include "display/png_file.h"
#include "runtime/video.h"

namespace {

using brakmor::Rgb;

constexpr uint8_t kSea = 1;
constexpr uint8_t kFrame = 11;  // light cyan
// A pixel of the 640x350 screen shown at 4:3 is this much taller than wide.
constexpr double kPixelHeight = (640.0 / 350.0) * 3.0 / 4.0;
// The picture spans this share of the icon's width.
constexpr double kPictureShare = 0.84;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colours;
    uint8_t At(int x, int y) const { return colours[static_cast<size_t>(y * width + x)]; }
};

Picture ReadPutImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    const std::vector<uint8_t> block{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    brakmor::ImageHeader header;
    if (!brakmor::ReadImageHeader(block, header) ||
        static_cast<int64_t>(block.size()) <
            brakmor::kImageHeaderSize + header.bytesPerRow * header.height) {
        throw std::runtime_error(path + ": not a whole put-image file");
    }
    Picture picture{header.width, header.height, {}};
    std::vector<uint8_t> row(static_cast<size_t>(header.bytesPerPlaneRow) * 8);
    for (int y = 0; y < header.height; ++y) {
        const auto offset = static_cast<size_t>(brakmor::kImageHeaderSize + header.bytesPerRow * y);
        brakmor::DecodeImageRow(
            std::span(block).subspan(offset, static_cast<size_t>(header.bytesPerRow)), header, row);
        picture.colours.insert(picture.colours.end(), row.begin(), row.begin() + header.width);
    }
    return picture;
}

// The picture without the rows and columns of plain sea around it.
Picture CutSea(const Picture& picture) {
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) != kSea) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return picture;
    }
    Picture cut{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            cut.colours.push_back(picture.At(x, y));
        }
    }
    return cut;
}

void WriteIcon(const Picture& picture, int size, const std::string& path) {
    const double scale = std::min(size * kPictureShare / picture.width,
                                  size * kPictureShare / (picture.height * kPixelHeight));
    const double offsetX = (size - picture.width * scale) / 2;
    const double offsetY = (size - picture.height * kPixelHeight * scale) / 2;
    const int frame = std::max(1, size / 24);
    // Each icon pixel averages a grid of samples of the picture: smooth when small, sharp when
    // a picture pixel covers many icon pixels.
    constexpr int kSamples = 4;
    std::vector<Rgb> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb& out = pixels[static_cast<size_t>(y * size + x)];
            if (x < frame || y < frame || x >= size - frame || y >= size - frame) {
                out = brakmor::kEgaPalette[kFrame];
                continue;
            }
            int red = 0, green = 0, blue = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    const int sourceX = static_cast<int>(std::floor((px - offsetX) / scale));
                    const int sourceY =
                        static_cast<int>(std::floor((py - offsetY) / (scale * kPixelHeight)));
                    uint8_t colour = kSea;
                    if (sourceX >= 0 && sourceY >= 0 && sourceX < picture.width &&
                        sourceY < picture.height) {
                        colour = picture.At(sourceX, sourceY);
                    }
                    const Rgb rgb = brakmor::kEgaPalette[colour];
                    red += rgb.r;
                    green += rgb.g;
                    blue += rgb.b;
                }
            }
            constexpr int kCount = kSamples * kSamples;
            out = {static_cast<uint8_t>(red / kCount), static_cast<uint8_t>(green / kCount),
                   static_cast<uint8_t>(blue / kCount)};
        }
    }
    std::string error;
    if (!brakmor::WritePng(path, size, size, pixels, error)) {
        throw std::runtime_error("cannot write " + path + ": " + error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mkwebicons PICTURE.dat OUT-PREFIX SIZE...\n");
        return 1;
    }
    try {
        const Picture picture = CutSea(ReadPutImage(argv[1]));
        for (int i = 3; i < argc; ++i) {
            const int size = std::stoi(argv[i]);
            if (size < 8 || size > 4096) {
                throw std::runtime_error(std::string("no icon of size ") + argv[i]);
            }
            WriteIcon(picture, size, std::string(argv[2]) + "-" + std::to_string(size) + ".png");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkwebicons: %s\n", error.what());
        return 1;
    }
    return 0;
}
