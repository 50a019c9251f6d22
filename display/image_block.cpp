// Reading and writing the put-image layout; see image_block.h.
#include "display/image_block.h"

namespace brakmor {

bool ReadImageHeader(std::span<const uint8_t> block, ImageHeader& header) {
    if (block.size() < kImageHeaderSize) {
        return false;
    }
    header.width = (block[0] | (block[1] << 8)) + 1;
    header.height = (block[2] | (block[3] << 8)) + 1;
    header.bytesPerPlaneRow = (header.width + 7) / 8;
    header.bytesPerRow = static_cast<int64_t>(header.bytesPerPlaneRow) * kImagePlanes;
    return true;
}

uint8_t ImagePixel(std::span<const uint8_t> row, const ImageHeader& header, int32_t x) {
    const int32_t byte = x / 8;
    const int bit = 7 - (x % 8);
    uint8_t colour = 0;
    for (int plane = 0; plane < kImagePlanes; ++plane) {
        const uint8_t bits = row[static_cast<size_t>(plane * header.bytesPerPlaneRow + byte)];
        colour |= static_cast<uint8_t>(((bits >> bit) & 1) << plane);
    }
    return colour;
}

std::vector<uint8_t> EncodeImageBlock(int width, int height, std::span<const uint8_t> colours) {
    const int bytesPerPlaneRow = (width + 7) / 8;
    std::vector<uint8_t> block = {
        static_cast<uint8_t>((width - 1) & 0xFF), static_cast<uint8_t>((width - 1) >> 8),
        static_cast<uint8_t>((height - 1) & 0xFF), static_cast<uint8_t>((height - 1) >> 8)};
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = block.size();
        block.resize(rowStart + static_cast<size_t>(bytesPerPlaneRow * kImagePlanes), 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t colour = colours[static_cast<size_t>(y * width + x)];
            for (int plane = 0; plane < kImagePlanes; ++plane) {
                if ((colour >> plane) & 1) {
                    block[rowStart + static_cast<size_t>(plane * bytesPerPlaneRow + x / 8)] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
        }
    }
    return block;
}

}  // namespace brakmor
