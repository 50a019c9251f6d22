// A whole game on the real SDL host with nothing but a virtual gamepad: SDL's offscreen video
// driver stands in for a display, and a player presses the pad's buttons from inside the host's
// key poll, on the game thread, by what the console is waiting for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "game/machine.h"
#include "game/program.h"
#include "hosts/sdl/sdl_host.h"
#include "test_support.h"
#include "tests/support/virtual_pads.h"
#include "tests/support/watchdog.h"

namespace brakmor {
namespace {

// A host that is the SDL host, with a player's hands on a virtual pad before each key poll.
class PadPlayingHost final : public testing::ForwardingHost {
public:
    PadPlayingHost(SdlHost& inner, VirtualPads& pads, int pad)
        : ForwardingHost(inner), pads_(pads), pad_(pad) {}

    void Watch(const Machine& machine) { machine_ = &machine; }
    // Called at each key poll in play, with the milliseconds of play so far, before the pad's
    // own script.
    std::function<void(int64_t)> duringPlay;
    bool startPressed() const { return startPressed_; }

    void PumpInput(InputSink& sink) override {
        Act(sink.Waiting());
        inner_.PumpInput(sink);
    }

private:
    enum class Phase { Other, Prompt, Mission, Play, Result };

    // Each press is held for a while of the host's time from the start of its phase: the host
    // reads the pad only every few milliseconds, and must see it go down and up. A press that
    // ends its phase is held until the phase ends, so a slow poll (a loaded machine, a
    // sanitizer) can never miss it and leave the game waiting for ever.
    static constexpr int64_t kUntilThePhaseEnds = INT64_MAX;
    void Act(ConsoleWait wait) {
        const bool graphics = machine_ != nullptr && machine_->video.mode == VideoMode::Graphics;
        Phase phase = Phase::Other;
        if (graphics) {
            phase = Phase::Play;
        } else if (wait == ConsoleWait::Number) {
            phase = Phase::Prompt;
        } else if (wait == ConsoleWait::Keys && answered_) {
            phase = Phase::Mission;
        } else if (wait == ConsoleWait::Line) {
            phase = Phase::Result;
        }
        const int64_t now = inner_.NowMicros();
        if (phase != phase_) {
            answered_ = answered_ || phase_ == Phase::Prompt;
            for (auto& [button, down] : held_) {  // a new phase starts with the hands off
                if (down)
                    pads_.Button(pad_, static_cast<SDL_GameControllerButton>(button), false);
                down = false;
            }
            phase_ = phase;
            phaseStart_ = now;
        }
        const int64_t millis = (now - phaseStart_) / 1000;
        const auto hold = [&](SDL_GameControllerButton button, int64_t from, int64_t until) {
            const bool down = millis >= from && millis < until;
            if (down != held_[button]) {
                held_[button] = down;
                pads_.Button(pad_, button, down);
            }
        };
        switch (phase_) {
            case Phase::Prompt:
                hold(SDL_CONTROLLER_BUTTON_A, 50, kUntilThePhaseEnds);
                break;
            case Phase::Mission:
                hold(SDL_CONTROLLER_BUTTON_B, 50, kUntilThePhaseEnds);
                break;
            case Phase::Play:
                if (duringPlay)
                    duringPlay(millis);
                hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 50, 400);
                hold(SDL_CONTROLLER_BUTTON_START, 450, 550);  // the other hand resumes
                startPressed_ = startPressed_ || held_[SDL_CONTROLLER_BUTTON_START];
                hold(SDL_CONTROLLER_BUTTON_A, 600, 700);
                hold(SDL_CONTROLLER_BUTTON_BACK, 800, kUntilThePhaseEnds);
                break;
            case Phase::Result:
                hold(SDL_CONTROLLER_BUTTON_Y, 50, kUntilThePhaseEnds);
                break;
            case Phase::Other:
                break;
        }
    }

    VirtualPads& pads_;
    const int pad_;
    const Machine* machine_ = nullptr;
    Phase phase_ = Phase::Other;
    int64_t phaseStart_ = 0;
    std::map<int, bool> held_;
    bool answered_ = false;
    std::atomic<bool> startPressed_{false};
};

struct PlayWatch final : TickObserver {
    int16_t startX = 0;
    int16_t leftmostX = 0;
    bool fired = false;
    int32_t ticks = 0;
    std::atomic<int32_t> ticksSeen{0};  // the same, for the other hand's thread
    // The longest stretch between two ticks on the wall clock, and the host's time across it.
    int64_t longestWallMicros = 0;
    int64_t hostMicrosAcross = 0;
    int64_t lastWall = 0;
    int64_t lastHost = 0;
    Host* host = nullptr;

    void BeforeTick(Machine& machine, int32_t tick) override {
        if (tick == 1)
            startX = leftmostX = machine.game.playerX;
    }
    void AfterTick(Machine& machine, int32_t tick) override {
        leftmostX = std::min(leftmostX, machine.game.playerX);
        fired = fired || machine.game.torpedoActive != 0;
        ticks = tick;
        ticksSeen = tick;
        const int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        const int64_t hostNow = host->NowMicros();
        if (tick > 1 && wall - lastWall > longestWallMicros) {
            longestWallMicros = wall - lastWall;
            hostMicrosAcross = hostNow - lastHost;
        }
        lastWall = wall;
        lastHost = hostNow;
    }
};

class SdlHostWithAPad : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(pads_.started());
        try {
            sdl_ = std::make_unique<SdlHost>();
        } catch (const SdlHostError& error) {
            GTEST_SKIP() << "no offscreen window: " << error.what();
        }
        pad_ = pads_.Plug();
        ASSERT_GE(pad_, 0);
        host_ = std::make_unique<PadPlayingHost>(*sdl_, pads_, pad_);
        machine_ = std::make_unique<Machine>(*host_);
        host_->Watch(*machine_);
    }
    void TearDown() override {
        pads_.Unplug(pad_);  // while SDL is up: the host ends it
        machine_.reset();
        host_.reset();
        sdl_.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }

    testing::ScratchFolder folder_;
    VirtualPads pads_;
    std::unique_ptr<SdlHost> sdl_;
    int pad_ = -1;
    std::unique_ptr<PadPlayingHost> host_;
    std::unique_ptr<Machine> machine_;
};

TEST_F(SdlHostWithAPad, AWholeGamePlaysWithoutAKeyboard) {
    PlayWatch watch;
    watch.host = host_.get();
    // The other hand: a second after Start paused the game, X resumes it.
    std::atomic<bool> done{false};
    std::thread resumer([&] {
        while (!host_->startPressed() && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Held until the game goes on, however long the host takes to read the pad.
        const int32_t pausedAt = watch.ticksSeen;
        pads_.Button(pad_, SDL_CONTROLLER_BUTTON_X, true);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (watch.ticksSeen == pausedAt && !done && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pads_.Button(pad_, SDL_CONTROLLER_BUTTON_X, false);
    });
    // Should the game wait for a press it never saw, a break ends it and the test fails
    // instead of hanging.
    testing::Watchdog watchdog(std::chrono::seconds(60));
    RunOptions options;
    options.observer = &watch;
    options.seed = 3;

    EXPECT_EQ(RunBrakmor(*machine_, options), 0);
    done = true;
    resumer.join();
    ASSERT_FALSE(watchdog.Stop()) << "the game waited a minute for a press it never saw";
    EXPECT_EQ(machine_->game.accelerator, 0);  // A at the prompt: the standard speed
    EXPECT_LT(watch.leftmostX, watch.startX);
    EXPECT_TRUE(watch.fired);
    EXPECT_GE(watch.ticks, 60);  // 100 ticks a second; Back came at 0.8 s
    EXPECT_LT(watch.ticks, 500) << "Back did not give up";
    // Start paused the game for the second until X: the host's clock stood still meanwhile.
    EXPECT_TRUE(host_->startPressed());
    // (On a loaded machine the ticks around the pause come late, so the host's time across it
    // is not near zero; the second of wall time it left out is what says it stood still.)
    EXPECT_GE(watch.longestWallMicros - watch.hostMicrosAcross, 900'000);
    std::printf(
        "player from x %d to %d, %d ticks; the pause: %lld us of wall time between two "
        "ticks, %lld us of the game's\n",
        watch.startX, watch.leftmostX, watch.ticks, static_cast<long long>(watch.longestWallMicros),
        static_cast<long long>(watch.hostMicrosAcross));
    const std::string screen = TextScreenUtf8(machine_->video);
    EXPECT_NE(screen.find("Du hast verloren"), std::string::npos) << screen;
}

TEST_F(SdlHostWithAPad, ABreakThatComesWithAPauseEndsTheProgram) {
    // The pad unplugged (a pause) and a termination signal (a break) in one round of input:
    // the break reaches the program, and no pause may hold it from ending.
    bool done = false;
    host_->duringPlay = [&](int64_t millis) {
        if (millis >= 200 && !done) {
            done = true;
            pads_.Unplug(pad_);
            ::raise(SIGTERM);
        }
    };
    // Should the pause hold the program all the same, a second signal ends the hold after a
    // while, and the test fails instead of hanging.
    testing::Watchdog watchdog(std::chrono::seconds(10));
    EXPECT_EQ(RunBrakmor(*machine_), 255);
    const bool rescued = watchdog.Stop();
    EXPECT_TRUE(done);
    EXPECT_FALSE(rescued) << "the pause held the program after its break";
}

}  // namespace
}  // namespace brakmor
