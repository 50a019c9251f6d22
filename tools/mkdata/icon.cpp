// mkdata icon: a picture to a square PNG icon.
#include <algorithm>
#include <string>
#include <vector>

#include "display/png_file.h"
#include "runtime/video.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

void WriteIcon(const std::string& picturePath, const std::string& path, int size) {
    const Picture picture = ReadPicture(picturePath);
    // Fit the picture into a square of sea at the screen's 4:3 pixel shape, centred.
    const double pixelHeight = 1.0 / 0.729;
    const double scale =
        std::min(size / static_cast<double>(picture.width), size / (picture.height * pixelHeight));
    const double offsetX = (size - picture.width * scale) / 2;
    const double offsetY = (size - picture.height * pixelHeight * scale) / 2;
    std::vector<Rgb> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb& out = pixels[static_cast<size_t>(y * size + x)];
            out = kEgaPalette[1];
            const int sourceX = static_cast<int>((x + 0.5 - offsetX) / scale);
            const int sourceY = static_cast<int>((y + 0.5 - offsetY) / (scale * pixelHeight));
            if (x + 0.5 < offsetX || y + 0.5 < offsetY || sourceX < 0 || sourceY < 0 ||
                sourceX >= picture.width || sourceY >= picture.height) {
                continue;
            }
            out = kEgaPalette[picture
                                  .colours[static_cast<size_t>(sourceY * picture.width + sourceX)]];
        }
    }
    std::string error;
    if (!WritePng(path, size, size, pixels, error)) {
        Fail("cannot write " + path + ": " + error);
    }
}

}  // namespace brakmor::mkdata
