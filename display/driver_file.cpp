// Encoding and checking of the driver file; see driver_file.h for the layout.
#include "display/driver_file.h"

#include <algorithm>

namespace brakmor {
namespace {

// Turns a palette into the bytes of a driver file and back. Both directions use fixed offsets, so
// a change to the layout must be made in the encoder and the decoder together.
void PutWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t GetWord(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

std::vector<uint8_t> EncodeDriverFile(const std::array<Rgb, kPaletteSize>& palette) {
    std::vector<uint8_t> out(kDriverMagic.begin(), kDriverMagic.end());
    PutWord(out, kDriverMode);
    PutWord(out, kScreenWidth);
    PutWord(out, kScreenHeight);
    out.push_back(kPaletteSize);
    for (const Rgb& colour : palette) {
        out.push_back(colour.r);
        out.push_back(colour.g);
        out.push_back(colour.b);
    }
    return out;
}

// The size is compared first, and the short-circuit then keeps the reads at fixed offsets inside
// the span. An empty span, as from a file that could not be opened, fails here too.
std::optional<std::array<Rgb, kPaletteSize>> DecodeDriverFile(std::span<const uint8_t> bytes) {
    if (bytes.size() != kDriverFileSize ||
        !std::equal(kDriverMagic.begin(), kDriverMagic.end(), bytes.begin()) ||
        GetWord(bytes, 12) != kDriverMode || GetWord(bytes, 14) != kScreenWidth ||
        GetWord(bytes, 16) != kScreenHeight || bytes[18] != kPaletteSize) {
        return std::nullopt;
    }
    std::array<Rgb, kPaletteSize> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        // The last entry, i = 15, takes bytes 64 to 66, the end of the 67-byte file.
        palette[i] = {bytes[19 + 3 * i], bytes[20 + 3 * i], bytes[21 + 3 * i]};
    }
    return palette;
}

}  // namespace brakmor
