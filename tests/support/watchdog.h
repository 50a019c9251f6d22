// A watchdog for tests of the real host: a game stuck waiting fails its test instead of hanging
// it.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace brakmor::testing {

// Sends a termination signal (a break) if the program has not ended within `limit`, so that a
// game stuck waiting fails its test instead of hanging it. Stop says whether it had to.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, until = std::chrono::steady_clock::now() + limit] {
              while (!ended_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!ended_) {
                  rescued_ = true;
                  ::raise(SIGTERM);
              }
          }) {}
    ~Watchdog() { Stop(); }
    bool Stop() {
        ended_ = true;
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::atomic<bool> ended_{false};
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

}  // namespace brakmor::testing
