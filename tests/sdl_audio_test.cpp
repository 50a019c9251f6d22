// The SDL host's sound device going away in play: the tick goes on on the timer thread, at the
// phase the device's sample clock gave it, and the game goes on silently.
#include "hosts/sdl/sdl_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "tests/test_support.h"

namespace brakmor {
namespace {

TEST(UntilNextTimerTickAfterLoss, KeepsTheGridOfTicksOnePeriodApart) {
    // Expected: (1 - (samples / 48000 s + since the render) mod (65536 / 1193180 s)) in whole
    // nanoseconds, worked out with exact fractions.
    struct Case {
        int64_t samplesSinceTimerTick;
        int64_t sinceRenderNanos;
        int64_t expectedNanos;
    };
    const Case cases[] = {
        {0, 0, 54'925'493},                // a tick just ran: a whole period to go
        {1200, 5'000'000, 24'925'493},     // 25 ms of samples and 5 ms since
        {0, 60'000'000, 49'850'986},       // a tick missed while the device was gone
        {48000, 0, 43'584'371},            // a second of samples: 18 ticks and a piece
        {48000LL * 86400, 0, 52'779'966},  // a day of them, without overflow
        {-5, -1'000, 54'925'493},          // nonsense counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.samplesSinceTimerTick << " samples, " << c.sinceRenderNanos << " ns");
        const auto until = UntilNextTimerTickAfterLoss(
            c.samplesSinceTimerTick, std::chrono::nanoseconds(c.sinceRenderNanos));
        EXPECT_NEAR(static_cast<double>(until.count()), static_cast<double>(c.expectedNanos), 2);
    }
}

// SDL's disk audio driver writes what it plays into a file; here a FIFO, whose reader this
// test is. Closing the reader makes the driver's write fail, and SDL reports the device gone,
// as it does for a sound card unplugged.
class SoundDeviceThatGoesAway : public ::testing::Test {
protected:
    void SetUp() override {
        fifo_ = folder_.path() / "speaker.raw";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader_, 0);
        drain_ = std::thread([this] {
            char buffer[4096];
            while (!stopDraining_.load()) {
                if (::read(reader_, buffer, sizeof buffer) <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
        // The driver's failed write to a pipe nobody reads must not end this test.
        savedPipe_ = ::signal(SIGPIPE, SIG_IGN);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", fifo_.c_str(), 1);
        try {
            host_ = std::make_unique<SdlHost>();
        } catch (const SdlHostError& error) {
            GTEST_SKIP() << "no offscreen window: " << error.what();
        }
    }
    void TearDown() override {
        host_.reset();
        StopReading();
        ::signal(SIGPIPE, savedPipe_);
        for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) {
            ::unsetenv(name);
        }
    }
    void StopReading() {
        stopDraining_.store(true);
        if (drain_.joinable()) {
            drain_.join();
        }
        if (reader_ >= 0) {
            ::close(reader_);
            reader_ = -1;
        }
    }
    // Lets the host run (its waits handle SDL's events) until `done`; false if that takes more
    // than a minute, which only a broken tick does.
    bool RunHostUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            host_->SleepUntil(host_->NowMicros() + 10'000);
        }
        return true;
    }

    testing::ScratchFolder folder_;
    std::filesystem::path fifo_;
    int reader_ = -1;
    std::atomic<bool> stopDraining_{false};
    std::thread drain_;
    void (*savedPipe_)(int) = SIG_DFL;
    std::unique_ptr<SdlHost> host_;
};

// The name of the thread that runs this: SDL names its audio threads, the timer's thread keeps
// the program's name (thread ids are no help: a new thread may get an ended one's).
std::string ThreadName() {
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST_F(SoundDeviceThatGoesAway, TheTickGoesOnOnTheTimerThread) {
    std::mutex mutex;
    std::vector<std::string> threads;  // each thread that ran ticks, in turn
    std::atomic<int> ticks{0};
    host_->StartPeriodicTick([&] {
        const std::string name = ThreadName();
        {
            std::lock_guard lock(mutex);
            if (threads.empty() || threads.back() != name) {
                threads.push_back(name);
            }
        }
        ticks.fetch_add(1);
    });
    ASSERT_TRUE(RunHostUntil([&] { return ticks.load() >= 5; })) << "no tick from the device";
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(threads.size(), 1u);
        ASSERT_TRUE(threads[0].starts_with("SDLAudio")) << threads[0] << " is no audio thread";
    }

    StopReading();  // the device goes away under the running tick
    ASSERT_TRUE(RunHostUntil([&] {
        std::lock_guard lock(mutex);
        return threads.size() >= 2;
    })) << "the tick never moved off the device";
    const int handedOver = ticks.load();
    ASSERT_TRUE(RunHostUntil([&] { return ticks.load() >= handedOver + 10; }));
    host_->StopPeriodicTick();
    std::lock_guard lock(mutex);
    ASSERT_EQ(threads.size(), 2u) << "the device's thread, then the timer's, and only that";
    EXPECT_FALSE(threads[1].starts_with("SDLAudio")) << threads[1];
}

}  // namespace
}  // namespace brakmor
