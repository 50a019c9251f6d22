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
    // Called at each key poll in play, with the milliseconds of play so far, in place of the
    // pad's own script.
    std::function<void(int64_t)> duringPlay;
    bool startPressed() const { return startPressed_; }

    // Whether the game thread has been inside one call to the SDL host for `atLeast` of wall
    // time: a pause holds it there. Any thread.
    bool HeldInAHostCallFor(std::chrono::nanoseconds atLeast) const {
        const int64_t since = callStartedNanos_;
        return since != 0 && WallNanos() - since >= atLeast.count();
    }
    // The calls in which the host's clock left out wall time, as only a pause makes it do, and
    // the most it left out in one. Any thread; the longest once the game has ended.
    int pausesSeen() const { return pausesSeen_; }
    int64_t longestLeftOutNanos() const { return longestLeftOutNanos_; }

    void PumpInput(InputSink& sink) override {
        Act(sink.Waiting());
        Timed([&] { inner_.PumpInput(sink); });
    }
    void WaitForInput(int64_t timeoutMicros) override {
        Timed([&] { inner_.WaitForInput(timeoutMicros); });
    }
    void SleepUntil(int64_t deadlineMicros) override {
        Timed([&] { inner_.SleepUntil(deadlineMicros); });
    }

private:
    enum class Phase { Other, Prompt, Mission, Play, Result };

    // Each press is held for a while of the host's time from the start of its phase: the host
    // reads the pad only every few milliseconds, and must see it go down and up. A press that
    // ends its phase is held until the phase ends, so a slow poll (a loaded machine, a
    // sanitizer) can never miss it and leave the game waiting for ever.
    static constexpr int64_t kUntilThePhaseEnds = INT64_MAX;

    static int64_t WallNanos() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The host's clock is read before the wall clock going in and after it coming out, so that
    // the wall time across the call, less the host's, can exceed the host's microsecond only if
    // the host's clock really left time out.
    template <typename Call>
    void Timed(Call call) {
        const int64_t hostBefore = inner_.NowMicros();
        const int64_t wallBefore = WallNanos();
        callStartedNanos_ = wallBefore;
        call();
        callStartedNanos_ = 0;
        const int64_t wallAfter = WallNanos();
        const int64_t hostAfter = inner_.NowMicros();
        const int64_t leftOut = (wallAfter - wallBefore) - (hostAfter - hostBefore) * 1000;
        if (leftOut > 1000) {
            ++pausesSeen_;
            longestLeftOutNanos_ = std::max<int64_t>(longestLeftOutNanos_, leftOut);
        }
    }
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
                else
                    PlayStep();
                break;
            case Phase::Result:
                hold(SDL_CONTROLLER_BUTTON_Y, 50, kUntilThePhaseEnds);
                break;
            case Phase::Other:
                break;
        }
    }

    // In play each press is held until the game shows that it came, then the next one
    // follows: left, let go, Start (the other hand resumes), A, and Back to give up. So the
    // game is the same however slowly the host reads the pad.
    void PlayStep() {
        const GameState& game = machine_->game;
        const auto press = [&](SDL_GameControllerButton button, bool down) {
            if (held_[button] != down) {
                held_[button] = down;
                pads_.Button(pad_, button, down);
            }
        };
        switch (playStep_) {
            case 0:
                press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
                if (game.movingLeft == 1)
                    ++playStep_;
                break;
            case 1:
                press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);  // letting go stops
                if (game.movingLeft == 0)
                    ++playStep_;
                break;
            case 2:
                press(SDL_CONTROLLER_BUTTON_START, true);
                startPressed_ = true;
                if (pausesSeen_ > 0)
                    ++playStep_;
                break;
            case 3:
                press(SDL_CONTROLLER_BUTTON_START, false);
                press(SDL_CONTROLLER_BUTTON_A, true);
                if (game.torpedoActive == 1)
                    ++playStep_;
                break;
            default:
                press(SDL_CONTROLLER_BUTTON_A, false);
                press(SDL_CONTROLLER_BUTTON_BACK, true);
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
    int playStep_ = 0;
    std::atomic<int64_t> callStartedNanos_{0};
    std::atomic<int> pausesSeen_{0};
    std::atomic<int64_t> longestLeftOutNanos_{0};
};

struct PlayWatch final : TickObserver {
    int16_t startX = 0;
    int16_t leftmostX = 0;
    bool fired = false;
    int32_t ticks = 0;
    void BeforeTick(Machine& machine, int32_t tick) override {
        if (tick == 1)
            startX = leftmostX = machine.game.playerX;
    }
    void AfterTick(Machine& machine, int32_t tick) override {
        leftmostX = std::min(leftmostX, machine.game.playerX);
        fired = fired || machine.game.torpedoActive != 0;
        ticks = tick;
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
    // The other hand: once Start is down and the game thread has been held in the host for a
    // while, as a pause holds it, X resumes. A press the host did not read before it was let go
    // is pressed again, until the game thread has come out of a pause.
    std::atomic<bool> done{false};
    std::thread resumer([&] {
        while (!done && host_->pausesSeen() == 0) {
            if (!host_->startPressed() ||
                !host_->HeldInAHostCallFor(std::chrono::milliseconds(100))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pads_.Button(pad_, SDL_CONTROLLER_BUTTON_X, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pads_.Button(pad_, SDL_CONTROLLER_BUTTON_X, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    // Should the game wait for a press it never saw, a break ends it and the test fails
    // instead of hanging.
    testing::Watchdog watchdog(std::chrono::seconds(60));
    RunOptions options;
    options.observer = &watch;
    options.seed = 13623;  // a fleet without a sub-chaser for minutes: no depth charge ends it

    EXPECT_EQ(RunBrakmor(*machine_, options), 0);
    done = true;
    resumer.join();
    ASSERT_FALSE(watchdog.Stop()) << "the game waited a minute for a press it never saw";
    EXPECT_EQ(machine_->game.accelerator, 0);  // A at the prompt: the standard speed
    EXPECT_LT(watch.leftmostX, watch.startX);
    EXPECT_TRUE(watch.fired);
    EXPECT_EQ(machine_->game.clock, 0) << "Back gave up";
    // Start paused the game once, and the host's clock stood still until X resumed it.
    EXPECT_TRUE(host_->startPressed());
    EXPECT_EQ(host_->pausesSeen(), 1);
    std::printf(
        "player from x %d to %d, %d ticks; the host's clock left out %lld us of the pause\n",
        watch.startX, watch.leftmostX, watch.ticks,
        static_cast<long long>(host_->longestLeftOutNanos() / 1000));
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
