// The web host's speaker on the page's clock: the tick at its exact samples whatever the page's
// waits are, the same samples as the desktop's sound card renders, and no burst after a stall.
#include "hosts/web/web_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace brakmor {
namespace {

constexpr int64_t kNanosPerSample = 1'000'000'000 / kSampleRateHz;  // 20833, rounded down

// A tick that records the sample it runs at and plays a short tune: tone on at its third run,
// another pitch at the fifth, silence at the eighth.
struct TuneTick {
    std::vector<int64_t> ranAt;
    void Run(int64_t sample, auto& speaker) {
        ranAt.push_back(sample);
        const size_t run = ranAt.size();
        if (run == 3) {
            speaker.SpeakerOn(2711);
        } else if (run == 5) {
            speaker.SpeakerOn(1355);
        } else if (run == 8) {
            speaker.SpeakerOff();
        }
    }
};

TEST(WebSound, TheTickRunsAtItsSamplesWhateverThePagesWaitsAre) {
    WebSound sound;
    TuneTick tune;
    sound.StartTimerTick([&] { tune.Run(sound.position(), sound); });
    std::mt19937 random(5);
    std::uniform_int_distribution<int64_t> step(100'000, 30'000'000);  // 0.1 to 30 ms
    int64_t now = 0;
    // Ten minutes of waits of any length, each ending where the host asked to wake or earlier.
    while (now < 600'000'000'000) {
        const int64_t due = sound.NextTimerTickNanos();
        ASSERT_GT(due, now);
        const size_t before = tune.ranAt.size();
        sound.RenderUntil(due - 1);
        ASSERT_EQ(tune.ranAt.size(), before) << "a tick ran before the time the host was told";
        sound.RenderUntil(due);
        ASSERT_EQ(tune.ranAt.size(), before + 1) << "the tick did not run at its time";
        now = std::min(due + step(random), sound.NextTimerTickNanos() - 1);
        sound.RenderUntil(now);
        sound.TakePending();
    }
    // Tick n ran at sample TimerTickStartSample(n), every one of them up to the last sample played:
    // one every 65536 counts of the 1193180 Hz clock, none lost, none extra, no drift.
    for (size_t i = 0; i < tune.ranAt.size(); ++i) {
        ASSERT_EQ(tune.ranAt[i], TimerTickStartSample(static_cast<int64_t>(i))) << "tick " << i;
    }
    EXPECT_LT(sound.position() - tune.ranAt.back(), TimerTickStartSample(1) + 1);
    EXPECT_GT(tune.ranAt.size(), 10'900u);
    EXPECT_EQ(sound.skippedSamples(), 0);
}

TEST(WebSound, PlaysTheSamplesTheDesktopsSoundCardPlays) {
    // The desktop: the sound card's callback renders buffers of 512 samples.
    SpeakerAudio desktop;
    TuneTick desktopTune;
    desktop.StartTimerTick([&] { desktopTune.Run(desktop.position(), desktop); });
    constexpr int kSamples = 12 * 2637;
    std::vector<float> expected(kSamples);
    for (int start = 0; start < kSamples; start += 512) {
        desktop.Render(expected.data() + start, std::min(512, kSamples - start));
    }

    // The page: renders in whatever slices its waits give, the tick already running.
    WebSound page;
    TuneTick pageTune;
    page.StartTimerTick([&] { pageTune.Run(page.position(), page); });
    std::vector<float> played;
    std::mt19937 random(9);
    std::uniform_int_distribution<int64_t> step(1, 40'000'000);
    for (int64_t now = 0; static_cast<int64_t>(played.size()) < kSamples; now += step(random)) {
        page.RenderUntil(now);
        played.insert(played.end(), page.pending().begin(), page.pending().end());
        page.TakePending();
    }
    played.resize(kSamples);
    EXPECT_EQ(pageTune.ranAt, desktopTune.ranAt);
    // The same samples; only where a tone's echo in the filters is cut to exact silence can
    // differ with the slicing, and then far below hearing.
    for (int i = 0; i < kSamples; ++i) {
        ASSERT_NEAR(played[i], expected[i], 1e-9) << "sample " << i;
    }
    float peak = 0.0f;
    for (const float sample : played) {
        peak = std::max(peak, std::abs(sample));
    }
    EXPECT_GT(peak, 0.1f) << "the tune is heard";
}

TEST(WebSound, AStallIsSkippedAndAShortDelayCaughtUp) {
    struct Case {
        const char* what;
        int64_t pauseNanos;
        int64_t ticksRun;  // during the render after the pause
        bool skipped;
    };
    const Case cases[] = {
        {"a delay of 5 ticks is caught up", 5 * kPcTimerTickNanos, 5, false},
        {"a delay of 9 ticks still is", 9 * kPcTimerTickNanos, 9, false},
        {"a hidden tab's 2 s are skipped", 2'000'000'000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebSound sound;
        int64_t runs = 0;
        sound.StartTimerTick([&] { ++runs; });
        const int64_t start = sound.NextTimerTickNanos();
        sound.RenderUntil(start);
        ASSERT_EQ(runs, 1);
        const int64_t now = start + c.pauseNanos + 2 * kNanosPerSample;
        sound.RenderUntil(now);
        EXPECT_EQ(runs - 1, c.ticksRun);
        EXPECT_EQ(sound.skippedSamples() > 0, c.skipped);
        EXPECT_LE(static_cast<int64_t>(sound.pending().size()), WebSound::kMaxPending);
        // After a skip the tick goes on one period apart from its new place.
        const int64_t next = sound.NextTimerTickNanos();
        EXPECT_GT(next, now);
        EXPECT_LE(next, now + kPcTimerTickNanos + kNanosPerSample + 1);
    }
}

}  // namespace
}  // namespace brakmor
