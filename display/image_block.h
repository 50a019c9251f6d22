// The put-image layout of an image block: 16-bit little-endian width - 1, 16-bit height - 1,
// then the rows from the top, each as four bit planes of ceil(width / 8) bytes. Plane k holds
// bit k of each pixel's colour (plane 0 the blue bit, plane 3 the intensity bit), and within a
// byte the leftmost pixel is the highest bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brakmor {

inline constexpr int kImageHeaderSize = 4;
inline constexpr int kImagePlanes = 4;

struct ImageHeader {
    int32_t width = 0;   // 1 to 65536
    int32_t height = 0;  // 1 to 65536
    int32_t bytesPerPlaneRow = 0;
    int64_t bytesPerRow = 0;
};

// The header of a block; a block shorter than its header has none.
bool ReadImageHeader(std::span<const uint8_t> block, ImageHeader& header);

// The colour of pixel x of the given row, which must lie inside the block.
uint8_t ImagePixel(std::span<const uint8_t> row, const ImageHeader& header, int32_t x);

// The colours of a whole row (header.bytesPerRow bytes of the block), eight pixels at a time:
// `colours` receives header.width colours and may be written up to the next multiple of 8, so it
// must hold header.bytesPerPlaneRow * 8 bytes.
void DecodeImageRow(std::span<const uint8_t> row, const ImageHeader& header,
                    std::span<uint8_t> colours);

// Builds a block from colour indices, row by row (width * height entries).
std::vector<uint8_t> EncodeImageBlock(int width, int height, std::span<const uint8_t> colours);

}  // namespace brakmor
