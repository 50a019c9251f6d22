// What the SDL host does for the process as a whole: its output channels and the signals that
// become breaks. Nothing here touches SDL.
#pragma once

#include <signal.h>

#include <array>
#include <functional>
#include <string_view>
#include <thread>

#include "runtime/host.h"

namespace brakmor {

// Writes all of `bytes` to the file descriptor, waiting while it is full; a closed or broken
// output drops them (the game's output is not the game's concern once nobody reads it).
void WriteAll(int fd, std::string_view bytes);

// Kills every process whose parent this one is: a helper process that a library
// started for a call that waits for it (a message box), so that the call returns. Any thread.
void EndChildProcesses();

// SIGINT, SIGTERM and SIGHUP as breaks. The handlers only set a lock-free flag, which the game
// thread takes with TakeSignalled, and write a byte into a pipe; while the handlers are
// installed a thread of its own reads that pipe and runs `wake` once for each signal, so that a
// wait on the window system's events ends at once. Any thread may receive the signals.
class BreakSignals {
public:
    explicit BreakSignals(std::function<void()> wake) : wake_(std::move(wake)) {}
    ~BreakSignals();
    BreakSignals(const BreakSignals&) = delete;
    BreakSignals& operator=(const BreakSignals&) = delete;

    void Install();
    void Restore();

    // Whether a signal arrived; TakeSignalled also clears the mark.
    static bool Signalled();
    static bool TakeSignalled();

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

    std::function<void()> wake_;
    bool installed_ = false;
    std::array<struct sigaction, kSignals.size()> saved_{};
    int pipe_[2] = {-1, -1};  // read end, write end
    std::thread waker_;
};

}  // namespace brakmor
