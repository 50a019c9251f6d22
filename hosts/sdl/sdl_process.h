// What the SDL host does for the process as a whole: its output channels, the signals that
// become breaks, and the wall-clock time of day. Nothing here touches SDL.
#pragma once

#include <signal.h>

#include <array>
#include <string_view>

#include "runtime/host.h"

namespace brakmor {

// Writes all of `bytes` to the file descriptor, waiting while it is full; a closed or broken
// output drops them (the game's output is not the game's concern once nobody reads it).
void WriteAll(int fd, std::string_view bytes);

TimeOfDay LocalTimeOfDay();

// SIGINT, SIGTERM and SIGHUP as breaks. The handlers only set a lock-free flag, which the game
// thread takes with TakeSignalled; any thread may receive the signals.
class BreakSignals {
public:
    BreakSignals() = default;
    ~BreakSignals() { Restore(); }
    BreakSignals(const BreakSignals&) = delete;
    BreakSignals& operator=(const BreakSignals&) = delete;

    void Install();
    void Restore();

    // Whether a signal arrived; TakeSignalled also clears the mark.
    static bool Signalled();
    static bool TakeSignalled();

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

    bool installed_ = false;
    std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace brakmor
