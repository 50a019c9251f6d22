// How the window shows that the machine is paused: its title, and the picture dimmed with
// "PAUSE" across its middle. This works on the host's own copy of the picture, never on the
// video memory, so nothing the game drew changes.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/video.h"

namespace brakmor {

inline constexpr const char* kRunningTitle = "Brakmor";
inline constexpr const char* kPausedTitle = "Brakmor \xE2\x80\x93 paused";  // an en dash

// Dims a 640x350 picture of 0xAARRGGBB pixels and writes the banner over it.
void DimForPause(std::span<uint32_t, kScreenWidth * kScreenHeight> picture);

}  // namespace brakmor
