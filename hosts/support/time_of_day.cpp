// The time of day; see time_of_day.h.
#include "hosts/support/time_of_day.h"

#include <time.h>

#include <algorithm>

namespace brakmor {

// Splits the time into whole seconds, which localtime_r turns into local time, and a remainder
// that gives the hundredths.
TimeOfDay TimeOfDayAt(std::chrono::system_clock::time_point when) {
    // Rounding down, even before 1970, keeps the remainder within 0 to 999 milliseconds; 987 gives
    // 98 hundredths.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const time_t whole = std::chrono::system_clock::to_time_t(seconds);
    tm local{};
    if (localtime_r(&whole, &local) == nullptr) {
        return {};
    }
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - seconds).count();
    return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(millis / 10)};
}

}  // namespace brakmor
