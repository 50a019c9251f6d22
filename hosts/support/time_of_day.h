// The wall-clock time of day as the game's run-time reports it (runtime/host.h's TimeOfDay), in
// the local time zone.
#pragma once

#include <chrono>

#include "runtime/host.h"

namespace brakmor {

// The time of day at `when`: hours, minutes, seconds (a leap second counts as 59) and
// hundredths cut, not rounded. All zero when the local time cannot be had.
TimeOfDay TimeOfDayAt(std::chrono::system_clock::time_point when);
inline TimeOfDay LocalTimeOfDay() {
    return TimeOfDayAt(std::chrono::system_clock::now());
}

}  // namespace brakmor
