// The timer tick's plumbing, shared by every host: a slot that holds the tick's callback, and a
// timer thread that runs it at absolute deadlines.
//
// Threads, starting, stopping and locks, whoever drives the tick: the seam in
// music/music_player.h (rules 2 to 4).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/host.h"

namespace brakmor {

// The callback of a tick and the bookkeeping that makes replacing or clearing it safe while a
// driver runs it.
class TickSlot {
public:
    using Callback = std::function<void()>;

    TickSlot() = default;
    TickSlot(const TickSlot&) = delete;
    TickSlot& operator=(const TickSlot&) = delete;

    // Installs `tick` in place of the current callback (after Clear); an empty one only clears.
    void Set(Callback tick);
    // Removes the callback; from outside the callback, returns once it is not running.
    void Clear();
    bool IsSet() const;
    // The driver's call: runs the callback once if one is set and none is running. Returns
    // whether it ran.
    bool Run();
    // Counts the callbacks installed so far; a driver that decides to run a tick before it
    // runs it passes the count it decided on to Run, which then runs no later callback.
    uint64_t Installed() const;
    bool Run(uint64_t installed);

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<const Callback> callback_;
    uint64_t installed_ = 0;
    bool running_ = false;
    std::thread::id runner_;
};

// The PC timer tick on a thread of its own, at absolute deadlines one period apart (no drift).
// After a long stall (a suspended machine) it goes on from now instead of catching up in a
// burst, as the PC too loses ticks it could not take. A hold (the machine paused) is no stall:
// the schedule waits and then goes on with the deadline it held, moved by the length of the
// hold, so no tick is lost or added and the time to the next one is what it was.
class PeriodicTick {
public:
    explicit PeriodicTick(
        std::chrono::nanoseconds period = std::chrono::nanoseconds(kPcTimerTickNanos));
    // Stops the tick and ends the thread; must not run inside the callback.
    ~PeriodicTick();
    PeriodicTick(const PeriodicTick&) = delete;
    PeriodicTick& operator=(const PeriodicTick&) = delete;

    // The first run is one period after the call, or `firstIn` after it (a tick taken over
    // from another clock keeps its phase), also when the call lands while the timer thread is
    // about to run a tick of the callback it replaces.
    void Start(TickSlot::Callback tick);
    void Start(TickSlot::Callback tick, std::chrono::nanoseconds firstIn);
    void Stop();
    bool IsRunning() const { return slot_.IsSet(); }
    // While held, no tick runs. Any thread; not nested. Called from outside the callback, Hold
    // returns once a tick in flight has finished (so the caller must not hold a lock the
    // callback takes, as for Stop); from inside, the running tick is the last before Release.
    void Hold();
    void Release();
    bool IsHeld() const;

    // Tests only: runs on the timer thread each time a tick is due, after the thread has let go
    // of the schedule and before the callback runs. Set before the first Start.
    void SetDueHookForTesting(std::function<void()> hook) { dueHook_ = std::move(hook); }

private:
    void Loop();

    const std::chrono::nanoseconds period_;
    TickSlot slot_;
    mutable std::mutex mutex_;  // guards the schedule below; never held while the callback runs
    std::condition_variable wake_;
    std::condition_variable tickDone_;  // a tick in flight has finished
    std::chrono::steady_clock::time_point deadline_;
    uint64_t starts_ = 0;  // counts Start calls, so that the loop sees a new schedule
    bool held_ = false;
    bool inFlight_ = false;  // from the timer thread's decision to run a tick to its end
    std::chrono::steady_clock::time_point heldSince_;
    bool quit_ = false;
    std::thread thread_;  // started by the first Start, ended by the destructor
    std::function<void()> dueHook_;
};

}  // namespace brakmor
