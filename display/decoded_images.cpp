// Image blocks decoded once; see decoded_images.h.
#include "display/decoded_images.h"

#include <algorithm>
#include <cstring>

namespace brakmor {

// Finds the decoded colours of an image block among a fixed set of entries, or decodes the block
// into the entry used longest ago. The returned span points into that entry, so it holds until a
// later call decodes into the same entry. `uses_` serves as a clock that rises on each call and
// stamps the entry used.
std::span<const uint8_t> DecodedImages::Colours(std::span<const uint8_t> block,
                                                const ImageHeader& header, int64_t rows) {
    ++uses_;
    const auto width = static_cast<size_t>(header.width);
    for (Entry& entry : entries_) {
        if (entry.address == block.data() && entry.bytes.size() == block.size() &&
            entry.rows >= rows &&
            std::memcmp(entry.bytes.data(), block.data(), block.size()) == 0) {
            entry.lastUse = uses_;
            return {entry.colours.data(), static_cast<size_t>(rows) * width};
        }
    }
    // Entries not yet filled carry a lastUse of 0, below any stamp given here, so they are taken
    // first.
    Entry& entry =
        *std::min_element(entries_.begin(), entries_.end(),
                          [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entry.address = block.data();
    entry.bytes.assign(block.begin(), block.end());
    entry.rows = rows;
    // Decoded eight pixels at a time, so each row has room up to its last whole plane byte.
    const auto decodedWidth = static_cast<size_t>(header.bytesPerPlaneRow) * 8;
    std::vector<uint8_t> row(decodedWidth);
    entry.colours.resize(static_cast<size_t>(rows) * width);
    for (int64_t y = 0; y < rows; ++y) {
        DecodeImageRow(block.subspan(static_cast<size_t>(kImageHeaderSize + y * header.bytesPerRow),
                                     static_cast<size_t>(header.bytesPerRow)),
                       header, row);
        // A 100-pixel row held in 13 bytes per plane decodes to 104 pixels; copying 100 keeps the
        // stored rows free of gaps.
        std::memcpy(entry.colours.data() + static_cast<size_t>(y) * width, row.data(), width);
    }
    entry.lastUse = uses_;
    return {entry.colours.data(), static_cast<size_t>(rows) * width};
}

}  // namespace brakmor
