// The game's random generator: a 32-bit linear congruential generator with the multiplier
// 134775813, and random(n) taken from the high bits of the product, which is uniform over 0 to
// n - 1 for every n up to 65535. Seeded once from the time of day.
#pragma once

#include <cstdint>

namespace brakmor {

struct Random {
    uint32_t seed = 0;

    void Seed(uint32_t value) { seed = value; }

    // A whole number from 0 to n - 1; 0 when n is 0.
    uint16_t Next(uint16_t n) {
        seed = seed * 134775813u + 1u;
        return static_cast<uint16_t>((static_cast<uint64_t>(seed) * n) >> 32);
    }
};

}  // namespace brakmor
