// The colours the game draws in, as indices into the EGA palette.
#pragma once

#include <cstdint>

namespace brakmor {

inline constexpr uint16_t kBlack = 0;   // the lane band and the depth charge
inline constexpr uint16_t kSea = 1;     // blue: the sea, and what moving things are painted over in
inline constexpr uint16_t kWhite = 15;  // the torpedo and the status-line figures

}  // namespace brakmor
