// The SDL host's monotonic clock: microseconds since the host started.
#pragma once

#include <chrono>
#include <cstdint>

namespace brakmor {

class MonotonicClock {
public:
    int64_t NowMicros() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - epoch_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

}  // namespace brakmor
