// The music player across threads, as the sound card runs it: a render thread runs MusicTick at
// its samples while the game thread starts and stops pieces and finally unhooks the tick. Meant
// for ThreadSanitizer; here it also shows that none of it deadlocks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/offline/render_host.h"
#include "hosts/sdl/sdl_audio.h"
#include "music/music_player.h"
#include "runtime/runtime.h"

namespace brakmor {
namespace {

using namespace std::chrono_literals;

TEST(MusicThreads, PlayMusicRacesTheTickOnTheRenderThread) {
    RenderHost host;
    Runtime runtime(host);
    MusicPlayer music(runtime);
    music.InitMusic();
    std::atomic<bool> done{false};
    std::atomic<int64_t> rendered{0};
    std::thread device([&] {
        std::array<float, 512> buffer{};
        while (!done.load()) {
            host.audio().Render(buffer.data(), static_cast<int>(buffer.size()));
            rendered += static_cast<int64_t>(buffer.size());
        }
    });
    const char* pieces[] = {"mf o0 l64;g", "T255L64CDEFGAB", "MSL32CDE", "N84", ""};
    for (int i = 0; i < 3000; ++i) {
        music.PlayMusic(pieces[i % 5]);
        if (i % 7 == 0) {
            music.StopMusic();
        }
        if (i % 11 == 0) {
            (void)music.State();
        }
    }
    // Let some ticks run the last piece.
    const int64_t target = rendered.load() + 20 * 2637;
    while (rendered.load() < target) {
        std::this_thread::yield();
    }
    // Unhooking while the render thread may be inside MusicTick: the handler lets go of the
    // player's lock before it waits for the tick.
    runtime.exitProc();
    EXPECT_FALSE(host.timerTickRunning());
    EXPECT_FALSE(music.SoundingDivisor());
    done = true;
    device.join();
}

TEST(MusicThreads, ThePlayersOwnLockGuardsEveryTickOfATimerThread) {
    // The same with the timer thread that clocks the tick when there is no sound device.
    PeriodicTick timer(std::chrono::microseconds(100));
    RenderHost host;
    Runtime runtime(host);
    MusicPlayer music(runtime);
    music.InitMusic();
    host.StopPeriodicTick();  // the render host's own clock does not run here
    timer.Start([&] { music.MusicTick(); });
    for (int i = 0; i < 3000; ++i) {
        music.PlayMusic(i % 2 ? "T255L64CDEFG" : "MLC");
    }
    std::this_thread::sleep_for(5ms);
    timer.Stop();
    music.StopMusic();
    EXPECT_TRUE(music.IsIdle());
    runtime.exitProc();
}

class SdlAudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brakmor-audio-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        file_ = pattern;
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove(file_); }

    // What the device played, once it is closed.
    std::vector<float> Samples() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<float> samples;
        float sample = 0.0f;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
            samples.push_back(sample);
        }
        return samples;
    }

    std::string file_;
};

TEST_F(SdlAudioDevice, WithoutADeviceThereIsNoSampleClock) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    EXPECT_FALSE(audio.HasDevice());
}

TEST_F(SdlAudioDevice, TheDevicesSampleClockRunsTheTickAndItsEdgesLandOnTickSamples) {
    // SDL's disk driver plays into a file at the pace of a real device.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    std::atomic<int> ticks{0};
    std::atomic<int64_t> toneAt{-1};  // the sample clock when the tick turned the tone on
    {
        SdlAudio audio;
        ASSERT_TRUE(audio.HasDevice());
        const auto game = std::this_thread::get_id();
        std::atomic<bool> onGameThread{false};
        audio.StartTimerTick([&] {
            onGameThread = onGameThread || std::this_thread::get_id() == game;
            const int tick = ++ticks;
            if (tick == 3) {
                toneAt = audio.position();
                audio.SpeakerOn(1193);  // about 1 kHz
            } else if (tick == 6) {
                audio.SpeakerOff();
            }
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (ticks.load() < 8 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        audio.StopTimerTick();
        EXPECT_FALSE(onGameThread.load());
    }
    ASSERT_GE(ticks.load(), 8);
    const std::vector<float> samples = Samples();
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0f) {
        ++first;
    }
    ASSERT_LT(first, samples.size());
    // The tick ran at the first sample of a tick of the sample clock, and the tone sounds from
    // that very sample. The file may hold whole buffers of silence ahead of the clock's first
    // sample, which SDL plays while the device opens paused.
    bool onATick = false;
    for (int64_t n = 0; TimerTickStartSample(n) <= toneAt; ++n) {
        onATick = onATick || TimerTickStartSample(n) == toneAt;
    }
    EXPECT_TRUE(onATick) << "tick at sample " << toneAt;
    const int64_t lead = static_cast<int64_t>(first) - toneAt;
    EXPECT_TRUE(lead >= 0 && lead % 512 == 0) << "first sound at sample " << first;
}

TEST_F(SdlAudioDevice, AHoldSilencesTheToneAndStopsTheTickUntilItsRelease) {
    // A pause of the machine: the sample clock, and with it the tick, stands still.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    std::atomic<int> ticks{0};
    const auto reach = [&](int count) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (ticks.load() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        return ticks.load() >= count;
    };
    {
        SdlAudio audio;
        ASSERT_TRUE(audio.HasDevice());
        audio.StartTimerTick([&] { ++ticks; });
        audio.SpeakerOn(1193);
        ASSERT_TRUE(reach(3));
        audio.Hold(true);
        const int held = ticks.load();  // the hold returns once a render in progress is done
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(ticks.load(), held);
        audio.Hold(false);
        EXPECT_TRUE(reach(held + 3));
        audio.SpeakerOff();
        audio.StopTimerTick();
    }
    // Between the first and the last sound of the tone a stretch of silence, the hold: a
    // 1 kHz tone never rests for even one device buffer of 512 samples.
    const std::vector<float> samples = Samples();
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0f) {
        ++first;
    }
    size_t last = samples.size();
    while (last > first && samples[last - 1] == 0.0f) {
        --last;
    }
    ASSERT_LT(first, last);
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i < last; ++i) {
        run = samples[i] == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, 4 * 512u) << "longest silence inside the tone, in samples";
}

}  // namespace
}  // namespace brakmor
