// What a fuzz target takes from its input: whole numbers and byte runs from the front, in
// order. Once the input runs dry every number is 0 and every run is empty, so a target never
// needs to ask how much is left before it takes something.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace brakmor::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : bytes_(data, size) {}

    bool empty() const { return bytes_.empty(); }
    size_t remaining() const { return bytes_.size(); }

    // A little-endian number of sizeof(T) bytes; missing high bytes are 0.
    template <typename T>
    requires std::is_integral_v<T> T Take() {
        std::make_unsigned_t<T> value = 0;
        const size_t count = std::min(sizeof(T), bytes_.size());
        for (size_t i = 0; i < count; ++i) {
            value |= static_cast<std::make_unsigned_t<T>>(
                static_cast<std::make_unsigned_t<T>>(bytes_[i]) << (8 * i));
        }
        bytes_ = bytes_.subspan(count);
        return static_cast<T>(value);
    }

    // A number from 0 to `bound` - 1 (0 if `bound` is 0).
    uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : Take<uint32_t>() % bound; }

    // Mostly a position near the screen, where something happens; sometimes any 16-bit value.
    int16_t Coordinate(int32_t screenSize) {
        if (Take<uint8_t>() & 1) {
            return Take<int16_t>();
        }
        return static_cast<int16_t>(static_cast<int32_t>(Take<uint16_t>() % (screenSize + 64)) -
                                    32);
    }

    // Up to `count` bytes.
    std::span<const uint8_t> Bytes(size_t count) {
        const auto run = bytes_.first(std::min(count, bytes_.size()));
        bytes_ = bytes_.subspan(run.size());
        return run;
    }

    // A run whose length comes first, as a 16-bit number.
    std::span<const uint8_t> SizedBytes() { return Bytes(Take<uint16_t>()); }

    std::span<const uint8_t> Rest() { return Bytes(bytes_.size()); }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace brakmor::fuzz
