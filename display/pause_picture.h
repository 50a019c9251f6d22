// How the window shows that the machine is paused: its title, and the picture dimmed with
// "PAUSE" across its middle and, under it, how the pause ends and what else the keys do. This
// works on the host's own copy of the picture, never on the video memory, so nothing the game
// drew changes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/video.h"

namespace brakmor {

inline constexpr const char* kRunningTitle = "Brakmor";
inline constexpr const char* kPausedTitle = "Brakmor \xE2\x80\x93 paused";  // an en dash

// What ends a pause on every host, in code page 437.
inline constexpr std::string_view kResumeLine = "Weiter mit einer Taste oder einem Klick";
inline constexpr std::string_view kResumeLines[] = {kResumeLine};

// Dims a 640x350 picture of 0xAARRGGBB pixels and writes the banner over it, with `lines` (code
// page 437, at most 72 characters and eight lines are shown) under it.
void DimForPause(std::span<uint32_t, kScreenWidth * kScreenHeight> picture,
                 std::span<const std::string_view> lines = kResumeLines);

}  // namespace brakmor
