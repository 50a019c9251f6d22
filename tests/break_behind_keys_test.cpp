// A break typed behind 200 keys ends the program at once, on every host: the same game on the
// headless host (a script) and on the SDL host (events pushed into SDL's queue, with SDL's dummy
// video driver standing in for a display).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "game/machine.h"
#include "game/program.h"
#include "hosts/sdl/sdl_host.h"
#include "test_support.h"
#include "tests/support/pushed_events.h"
#include "tests/support/watchdog.h"

namespace brakmor {
namespace {

constexpr int32_t kTypedBeforeTick = 5;
constexpr int kKeysBeforeTheBreak = 200;

// Types the keys and the break before the key step of one tick, and notes the last tick begun.
struct TypeAtTick final : TickObserver {
    std::function<void()> typeKeysAndBreak;
    int32_t lastTickBegun = 0;

    void BeforeTick(Machine&, int32_t tick) override {
        lastTickBegun = tick;
        if (tick == kTypedBeforeTick)
            typeKeysAndBreak();
    }
    void AfterTick(Machine&, int32_t) override {}
};

void ExpectEndedAtOnce(int status, const TypeAtTick& watch, const Machine& machine) {
    EXPECT_EQ(status, 255);
    EXPECT_EQ(watch.lastTickBegun, kTypedBeforeTick) << "the break waited behind the keys";
    EXPECT_NE(TextScreenUtf8(machine.video).find("^C"), std::string::npos);
}

TEST(ABreakBehind200Keys, EndsAHeadlessRunAtOnce) {
    testing::ScratchFolder folder;
    testing::HeadlessMachine m;
    m.host.Type("0\r ");
    TypeAtTick watch;
    watch.typeKeysAndBreak = [&] {
        m.host.Type(std::string(kKeysBeforeTheBreak, 'w'));
        m.host.RequestBreak();
    };
    RunOptions options;
    options.observer = &watch;
    options.seed = 1;
    const int status = RunBrakmor(*m, options);
    ExpectEndedAtOnce(status, watch, *m);
}

TEST(ABreakBehind200Keys, EndsAnSdlRunAtOnce) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::ScratchFolder folder;
    std::unique_ptr<SdlHost> host;
    try {
        host = std::make_unique<SdlHost>();
    } catch (const SdlHostError& error) {
        ::unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no dummy window: " << error.what();
    }
    auto machine = std::make_unique<Machine>(*host);
    ASSERT_TRUE(testing::PushTextInput("0"));
    ASSERT_TRUE(testing::PushKeyDown(SDLK_RETURN));
    ASSERT_TRUE(testing::PushTextInput(" "));
    TypeAtTick watch;
    watch.typeKeysAndBreak = [&] {
        for (int i = 0; i < kKeysBeforeTheBreak; ++i)
            testing::PushTextInput("w");
        testing::PushKeyDown(SDLK_c, KMOD_LCTRL);
    };
    RunOptions options;
    options.observer = &watch;
    options.seed = 1;
    // Should the break wait behind the keys, the game would play on: a signal ends it.
    testing::Watchdog watchdog(std::chrono::seconds(30));
    const int status = RunBrakmor(*machine, options);
    EXPECT_FALSE(watchdog.Stop()) << "the program did not end";
    ExpectEndedAtOnce(status, watch, *machine);
    machine.reset();
    host.reset();
    ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace brakmor
