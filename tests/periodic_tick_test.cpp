// The timer tick's rule: start and stop from any thread, inside the tick too; a stop from
// outside returns only when the callback is done; never re-entered; a lock shared with the
// game is never held across a stop. Meant to run under ThreadSanitizer as well.
#include "runtime/periodic_tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace brakmor {
namespace {

using namespace std::chrono_literals;

constexpr auto kFastTick = 1ms;

// Waits (a bounded time) until `done` holds; a tick that never comes fails the test, not CI.
template <typename Condition>
bool Eventually(Condition done) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(100us);
    }
    return true;
}

TEST(PeriodicTick, StopFromInsideTheTickEndsIt) {
    PeriodicTick tick(kFastTick);
    std::atomic<int> runs{0};
    tick.Start([&] {
        ++runs;
        tick.Stop();  // returns at once: waiting here for ourselves would never end
    });
    ASSERT_TRUE(Eventually([&] { return !tick.IsRunning(); }));
    std::this_thread::sleep_for(10 * kFastTick);
    EXPECT_EQ(runs.load(), 1);

    // It can be started again from outside afterwards.
    tick.Start([&] { ++runs; });
    EXPECT_TRUE(Eventually([&] { return runs.load() >= 3; }));
    tick.Stop();
}

TEST(PeriodicTick, StartFromInsideTheTickReplacesIt) {
    PeriodicTick tick(kFastTick);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    tick.Start([&] {
        ++first;
        tick.Start([&] { ++second; });
    });
    ASSERT_TRUE(Eventually([&] { return second.load() >= 3; }));
    tick.Stop();
    EXPECT_EQ(first.load(), 1);
}

TEST(PeriodicTick, StopFromOutsideWaitsForTheRunningCallback) {
    PeriodicTick tick(kFastTick);
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    tick.Start([&] {
        inside = true;
        std::this_thread::sleep_for(20ms);
        finished = true;
    });
    ASSERT_TRUE(Eventually([&] { return inside.load(); }));
    tick.Stop();
    EXPECT_TRUE(finished.load());
    finished = false;
    std::this_thread::sleep_for(10 * kFastTick);
    EXPECT_FALSE(finished.load());
}

TEST(PeriodicTick, IsNeverReEnteredWhenItRunsLong) {
    PeriodicTick tick(kFastTick);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
    tick.Start([&] {
        const int now = ++inside;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(3ms);  // longer than the period
        --inside;
        ++runs;
    });
    ASSERT_TRUE(Eventually([&] { return runs.load() >= 5; }));
    tick.Stop();
    EXPECT_EQ(most.load(), 1);
}

// The music player's pattern: the game changes shared state under a lock between its steps,
// the tick changes it under the same lock, and the game lets go of the lock before it stops.
TEST(PeriodicTick, GameStepsAndTicksShareALockWithoutRaceOrDeadlock) {
    PeriodicTick tick(std::chrono::microseconds(200));
    std::mutex lock;
    int shared = 0;  // guarded by `lock`
    std::atomic<int> ticks{0};
    tick.Start([&] {
        std::lock_guard hold(lock);
        shared += 1;
        ++ticks;
    });
    for (int step = 0; step < 2000; ++step) {
        std::lock_guard hold(lock);
        shared += 1000;
    }
    ASSERT_TRUE(Eventually([&] { return ticks.load() >= 5; }));
    tick.Stop();
    std::lock_guard hold(lock);
    EXPECT_EQ(shared, 2000 * 1000 + ticks.load());
}

TEST(PeriodicTick, StartsAndStopsFromManyThreadsAtOnce) {
    PeriodicTick tick(std::chrono::microseconds(100));
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if ((i + t) % 2 == 0) {
                    tick.Start([&] { ++runs; });
                } else {
                    tick.Stop();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    tick.Stop();
    const int settled = runs.load();
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(runs.load(), settled);
}

TEST(PeriodicTick, AHoldKeepsEveryTickBackUntilItsRelease) {
    PeriodicTick tick(kFastTick);
    std::atomic<int> runs{0};
    tick.Start([&] { ++runs; });
    ASSERT_TRUE(Eventually([&] { return runs.load() >= 2; }));
    tick.Hold();  // returns once a tick running at the hold has finished
    const int held = runs.load();
    std::this_thread::sleep_for(30 * kFastTick);
    EXPECT_EQ(runs.load(), held);
    EXPECT_TRUE(tick.IsRunning());

    tick.Release();
    EXPECT_TRUE(Eventually([&] { return runs.load() >= held + 3; }));

    // A stop during a hold ends the tick; a start afterwards is a fresh one.
    tick.Hold();
    tick.Stop();
    tick.Release();
    EXPECT_FALSE(tick.IsRunning());
    const int stopped = runs.load();
    tick.Start([&] { ++runs; });
    EXPECT_TRUE(Eventually([&] { return runs.load() > stopped; }));
    tick.Stop();
}

// A hold that lands after the timer thread has decided to run a tick, but before the tick
// starts, must not return until that tick is over: no tick begins after Hold has returned.
TEST(PeriodicTick, AHoldInTheGapBeforeATickWaitsForIt) {
    PeriodicTick tick(kFastTick);
    std::atomic<bool> holdReturned{false};
    std::atomic<bool> tickAfterHold{false};
    std::atomic<int> runs{0};
    std::atomic<int> runsAtHold{-1};
    std::atomic<bool> first{true};
    std::atomic<bool> hookDone{false};
    std::thread holder;  // started by the hook, joined once the hook is done
    tick.SetDueHookForTesting([&] {
        if (!first.exchange(false)) {
            return;
        }
        holder = std::thread([&] {
            tick.Hold();
            runsAtHold = runs.load();
            holdReturned = true;
        });
        ASSERT_TRUE(Eventually([&] { return tick.IsHeld(); }));
        // A Hold that does not wait returns now; give it time to show it (never a pass/fail
        // on time: a waiting Hold just costs this once).
        const auto until = std::chrono::steady_clock::now() + 200ms;
        while (!holdReturned && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100us);
        }
        hookDone = true;
    });
    tick.Start([&] {
        if (holdReturned) {
            tickAfterHold = true;
        }
        ++runs;
    });
    ASSERT_TRUE(Eventually([&] { return hookDone.load() && holdReturned.load(); }));
    holder.join();
    EXPECT_FALSE(tickAfterHold.load());
    EXPECT_EQ(runsAtHold.load(), 1);
    std::this_thread::sleep_for(10 * kFastTick);
    EXPECT_EQ(runs.load(), 1);
    tick.Release();
    EXPECT_TRUE(Eventually([&] { return runs.load() >= 3; }));
    tick.Stop();
}

// A start that lands after the timer thread has decided to run a tick of the old callback,
// before that tick runs, must not have the new callback run in that tick: its first run is one
// period after the start, whichever thread starts it.
TEST(PeriodicTick, AStartInTheGapBeforeATickWaitsAPeriod) {
    constexpr auto kPeriod = 50ms;
    for (const bool fromTimerThread : {false, true}) {
        SCOPED_TRACE(fromTimerThread ? "started by the timer thread" : "started by another");
        PeriodicTick tick(kPeriod);
        std::atomic<bool> first{true};
        std::atomic<bool> due{false};
        std::atomic<bool> go{false};
        std::atomic<int> oldRuns{0};
        std::atomic<int> newRuns{0};
        std::chrono::steady_clock::time_point started;
        std::atomic<int64_t> firstNewRunAfterStartNanos{-1};
        const auto startNew = [&] {
            tick.Start([&] {
                if (newRuns++ == 0) {
                    firstNewRunAfterStartNanos =
                        (std::chrono::steady_clock::now() - started).count();
                }
            });
        };
        tick.SetDueHookForTesting([&] {
            if (!first.exchange(false)) {
                return;
            }
            if (fromTimerThread) {
                started = std::chrono::steady_clock::now();
                startNew();
                return;
            }
            due = true;
            while (!go) {
                std::this_thread::sleep_for(100us);
            }
        });
        tick.Start([&] { ++oldRuns; });
        if (!fromTimerThread) {
            ASSERT_TRUE(Eventually([&] { return due.load(); }));
            started = std::chrono::steady_clock::now();
            startNew();
            go = true;
        }
        ASSERT_TRUE(Eventually([&] { return newRuns.load() >= 1; }));
        tick.Stop();
        EXPECT_EQ(oldRuns.load(), 0);
        EXPECT_GE(firstNewRunAfterStartNanos.load(),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(kPeriod).count());
    }
}

TEST(HeadlessTick, StopOrRestartFromInsideTheTickIsSafe) {
    // A callback that owns state: clearing it while it runs would free that state under it.
    HeadlessHost host;
    auto owned = std::make_shared<std::vector<int>>(1000, 7);
    int runs = 0;
    host.StartPeriodicTick([&, owned] {
        ++runs;
        host.StopPeriodicTick();
        EXPECT_EQ(owned->at(999), 7);
    });
    owned.reset();
    host.SleepUntil(10 * kPcTimerTickMicros);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(host.periodicTickRunning());

    std::vector<int64_t> times;
    host.StartPeriodicTick([&] {
        times.push_back(host.NowMicros());
        if (times.size() == 2) {
            host.StartPeriodicTick([&] { times.push_back(host.NowMicros()); });
        }
    });
    const int64_t start = host.NowMicros();
    host.SleepUntil(start + 4 * kPcTimerTickMicros + 10);
    host.StopPeriodicTick();
    // Ticks keep their exact schedule: tick n falls at n x 65536 / 1193180 s.
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[0], start + 54925);
    EXPECT_EQ(times[1], start + 109850);
    EXPECT_EQ(times[2], times[1] + 54925);
}

TEST(HeadlessTick, KeepsExactTimeOverAnHour) {
    HeadlessHost host;
    int64_t ticks = 0;
    host.StartPeriodicTick([&] { ++ticks; });
    host.SleepUntil(3'600'000'000);
    host.StopPeriodicTick();
    // 3600 s x 1193180 / 65536 = 65543.3 ticks.
    EXPECT_EQ(ticks, 65543);
}

}  // namespace
}  // namespace brakmor
