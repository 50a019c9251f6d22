// Reading and writing the put-image layout; see image_block.h.
#include "display/image_block.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace brakmor {
namespace {

// For each plane byte, its eight bits spread to the low bit of eight bytes in memory order, the
// leftmost pixel first: four lookups, shifted into place and or-ed, give eight pixels' colours.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
    std::array<uint64_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        uint64_t word = 0;
        for (int pixel = 0; pixel < 8; ++pixel) {
            const uint64_t bit = (byte >> (7 - pixel)) & 1;
            // The lowest-addressed byte must hold the leftmost pixel; that byte is the word's
            // least significant on a little-endian host and its most significant on a big-endian
            // one. Either way 0x80 becomes 1, 0, 0, 0, 0, 0, 0, 0 in memory.
            const int place = std::endian::native == std::endian::little ? pixel : 7 - pixel;
            word |= bit << (8 * place);
        }
        table[static_cast<size_t>(byte)] = word;
    }
    return table;
}();

}  // namespace

// On false `header` is left as it was, so test the result before using its fields.
bool ReadImageHeader(std::span<const uint8_t> block, ImageHeader& header) {
    if (block.size() < kImageHeaderSize) {
        return false;
    }
    // Sizes are stored less one, so a block cannot state a zero width or height: bytes 0x7F 0x02
    // give 639 + 1 = 640.
    header.width = (block[0] | (block[1] << 8)) + 1;
    header.height = (block[2] | (block[3] << 8)) + 1;
    // Rounded up to whole bytes: a width of 9 takes 2 bytes per plane and 8 per row.
    header.bytesPerPlaneRow = (header.width + 7) / 8;
    header.bytesPerRow = static_cast<int64_t>(header.bytesPerPlaneRow) * kImagePlanes;
    return true;
}

uint8_t ImagePixel(std::span<const uint8_t> row, const ImageHeader& header, int32_t x) {
    const int32_t byte = x / 8;
    // Pixel 10 is bit 5 of byte 1 in each plane.
    const int bit = 7 - (x % 8);
    uint8_t colour = 0;
    for (int plane = 0; plane < kImagePlanes; ++plane) {
        const uint8_t bits = row[static_cast<size_t>(plane * header.bytesPerPlaneRow + byte)];
        colour |= static_cast<uint8_t>(((bits >> bit) & 1) << plane);
    }
    return colour;
}

void DecodeImageRow(std::span<const uint8_t> row, const ImageHeader& header,
                    std::span<uint8_t> colours) {
    const size_t groups = static_cast<size_t>(header.bytesPerPlaneRow);
    // Whole groups are written, so a width of 9 fills 16 colours. With NDEBUG this check vanishes
    // and the sizes rest on the caller.
    assert(row.size() >= groups * kImagePlanes && colours.size() >= groups * 8);
    const uint8_t* plane0 = row.data();
    const uint8_t* plane1 = plane0 + groups;
    const uint8_t* plane2 = plane1 + groups;
    const uint8_t* plane3 = plane2 + groups;
    for (size_t group = 0; group < groups; ++group) {
        // Each spread byte is 0 or 1, so a shift of up to 3 stays inside its byte and the planes
        // cannot disturb one another: a pixel set in planes 0 and 2 gives 1 | 4 = 5.
        const uint64_t eight = kSpreadBits[plane0[group]] | kSpreadBits[plane1[group]] << 1 |
                               kSpreadBits[plane2[group]] << 2 | kSpreadBits[plane3[group]] << 3;
        std::memcpy(colours.data() + group * 8, &eight, sizeof eight);
    }
}

// The header can hold only sizes from 1 to 65536, and nothing here checks them or the length of
// `colours`.
std::vector<uint8_t> EncodeImageBlock(int width, int height, std::span<const uint8_t> colours) {
    const int bytesPerPlaneRow = (width + 7) / 8;
    std::vector<uint8_t> block = {
        static_cast<uint8_t>((width - 1) & 0xFF), static_cast<uint8_t>((width - 1) >> 8),
        static_cast<uint8_t>((height - 1) & 0xFF), static_cast<uint8_t>((height - 1) >> 8)};
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = block.size();
        // The new row starts as zeros because the loop below only sets bits; the padding bits past
        // the width stay 0.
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
