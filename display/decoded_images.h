// Image blocks decoded once: PutImage draws a block on every tick, and the game's blocks never
// change once loaded, so their colours are kept here one byte per pixel. An entry is found by
// the block's address and size and used only if the block still holds the very bytes it was
// decoded from (a copy is kept to compare), so a block that a caller changes or builds anew is
// decoded again, never drawn from stale colours.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/image_block.h"

namespace brakmor {

class DecodedImages {
public:
    // The colours of the first `rows` rows of `block` (whose header is `header`), row after row,
    // header.width to a row. `rows` must be whole rows the block holds.
    std::span<const uint8_t> Colours(std::span<const uint8_t> block, const ImageHeader& header,
                                     int64_t rows);

private:
    struct Entry {
        const uint8_t* address = nullptr;
        std::vector<uint8_t> bytes;  // the block as it was decoded
        int64_t rows = 0;
        std::vector<uint8_t> colours;
        uint64_t lastUse = 0;
    };
    // More than the game's six pictures; beyond, the least recently used makes room.
    static constexpr size_t kEntries = 8;

    std::array<Entry, kEntries> entries_{};
    uint64_t uses_ = 0;
};

}  // namespace brakmor
