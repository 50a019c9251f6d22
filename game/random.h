// The game's random generator: a 32-bit linear congruential generator with the multiplier
// 134775813, and random(n) taken from the high bits of seed * n, which spreads the whole period
// evenly over 0 to n - 1 (each value within n / 2^32 of its share). Seeded once from the time of
// day, or from a given seed for replays; the same seed gives the same game on every machine.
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
