// The tick slot and the timer thread.
#include "runtime/periodic_tick.h"

#include <cassert>

namespace brakmor {

void TickSlot::Set(Callback tick) {
    Clear();
    if (!tick) {
        return;
    }
    auto callback = std::make_shared<const Callback>(std::move(tick));
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    ++installed_;
}

void TickSlot::Clear() {
    std::shared_ptr<const Callback> old;
    std::unique_lock lock(mutex_);
    old = std::move(callback_);
    callback_.reset();
    if (running_ && runner_ != std::this_thread::get_id()) {
        idle_.wait(lock, [this] { return !running_; });
    }
    lock.unlock();
    // `old` goes here, outside the lock; a running call holds its own reference.
}

bool TickSlot::IsSet() const {
    std::lock_guard lock(mutex_);
    return callback_ != nullptr;
}

uint64_t TickSlot::Installed() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

bool TickSlot::Run() {
    return Run(Installed());
}

bool TickSlot::Run(uint64_t installed) {
    std::shared_ptr<const Callback> callback;
    {
        std::lock_guard lock(mutex_);
        if (!callback_ || running_ || installed_ != installed) {
            return false;
        }
        running_ = true;
        runner_ = std::this_thread::get_id();
        callback = callback_;
    }
    (*callback)();
    // A callback cleared during its run is destroyed here, before a waiting Clear returns.
    callback.reset();
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        runner_ = std::thread::id();
    }
    idle_.notify_all();
    return true;
}

PeriodicTick::PeriodicTick(std::chrono::nanoseconds period) : period_(period) {}

PeriodicTick::~PeriodicTick() {
    slot_.Clear();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        assert(thread_.get_id() != std::this_thread::get_id());
        thread_.join();
    }
}

void PeriodicTick::Start(TickSlot::Callback tick) {
    Start(std::move(tick), period_);
}

void PeriodicTick::Start(TickSlot::Callback tick, std::chrono::nanoseconds firstIn) {
    slot_.Set(std::move(tick));
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        deadline_ = now + firstIn;
        heldSince_ = now;  // a start during a hold counts its wait from here
        ++starts_;
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Loop(); });
        }
    }
    wake_.notify_all();
}

void PeriodicTick::Stop() {
    slot_.Clear();
    // Wakes the thread so that it goes to sleep without a deadline.
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

void PeriodicTick::Hold() {
    std::unique_lock lock(mutex_);
    if (held_) {
        return;
    }
    held_ = true;
    // The timer thread decides to run a tick under the lock and gives it up before the run: a
    // hold that lands in between must wait for that tick, or it would run after Hold returned.
    if (thread_.get_id() != std::this_thread::get_id()) {
        tickDone_.wait(lock, [this] { return !inFlight_; });
    }
    heldSince_ = std::chrono::steady_clock::now();  // the schedule stands still from here
}

bool PeriodicTick::IsHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void PeriodicTick::Release() {
    {
        std::lock_guard lock(mutex_);
        if (!held_) {
            return;
        }
        held_ = false;
        deadline_ += std::chrono::steady_clock::now() - heldSince_;
    }
    wake_.notify_all();
}

void PeriodicTick::Loop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!slot_.IsSet() || held_) {
            wake_.wait(lock);
            continue;
        }
        const uint64_t schedule = starts_;
        const uint64_t installed = slot_.Installed();
        const auto due = deadline_;
        const bool changed = wake_.wait_until(
            lock, due, [&] { return quit_ || held_ || starts_ != schedule || !slot_.IsSet(); });
        if (changed) {
            continue;
        }
        inFlight_ = true;
        lock.unlock();
        if (dueHook_) {
            dueHook_();
        }
        // A Start in the gap since the decision installed a callback whose first run is one
        // period away: the tick decided on is then dropped.
        slot_.Run(installed);
        lock.lock();
        inFlight_ = false;
        tickDone_.notify_all();
        if (starts_ == schedule) {
            deadline_ += period_;
            const auto now = std::chrono::steady_clock::now();
            if (now - deadline_ > 10 * period_) {
                deadline_ = now;
            }
        }
    }
}

}  // namespace brakmor
