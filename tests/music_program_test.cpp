// The music player in the whole program: its tick runs from start-up with the speaker silent,
// and every kind of end leaves the speaker silent and the tick stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

constexpr int32_t kNoteTick = 2;
// A music tick comes every 54.925 ms, so five of them take about 275 ms.
constexpr int32_t kEndTick = 30;  // the note sounds by then: 280 ms in, 5 music ticks

TEST(MusicInTheProgram, TheTickRunsFromStartUpWithTheSpeakerSilent) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.lastTick = 1;
    bool running = false;
    // Both start at the wrong answer, so the test fails if the callback does not run.
    uint16_t divisor = 1;
    // Read during the run, because the end of the program stops the tick.
    run.afterTick = [&](Machine&, int32_t) {
        running = m.host.periodicTickRunning();
        divisor = m.host.speakerDivisor();
    };
    EXPECT_EQ(run.Play(m), 0);
    EXPECT_TRUE(running);
    EXPECT_EQ(divisor, 0);
    // The divisor above shows only the last moment; the empty list rules out a short tone before
    // it.
    EXPECT_TRUE(m.host.speakerChanges().empty());
}

TEST(MusicInTheProgram, EveryEndSilencesTheSpeakerAndStopsTheTick) {
    struct Case {
        const char* name;
        std::function<void(HeadlessMachine&)> end;  // at kEndTick, before the game's step
        int status;
    };
    // Closing the graphics screen does not end the run by itself: the game's next drawing does,
    // with status 1. RunError passes on its own code, 100.
    const Case cases[] = {
        {"Esc, the normal end", [](HeadlessMachine& m) { m.host.Type("\x1b"); }, 0},
        {"Ctrl+Break, a signal or the window closed",
         [](HeadlessMachine& m) { m.host.RequestBreak(); }, 255},
        {"drawing without a graphics screen", [](HeadlessMachine& m) { m->graph.CloseGraph(); }, 1},
        {"an error stop", [](HeadlessMachine& m) { m->runtime.RunError(100, "test"); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        uint16_t before = 0;
        run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick == kNoteTick) {
                // A legato whole note at tempo 32 lasts 138 music ticks, over seven seconds, so
                // silence after the run comes from the end and not from the note running out.
                machine.music.PlayMusic("MLT32L1C");
            }
            if (tick == kEndTick) {
                // Read before the end is set off, which may silence the speaker.
                before = m.host.speakerDivisor();
                c.end(m);
            }
        };
        EXPECT_EQ(run.Play(m), c.status);
        EXPECT_EQ(before, 1126);
        EXPECT_EQ(m.host.speakerDivisor(), 0);
        EXPECT_FALSE(m.host.periodicTickRunning());
        // Empty once the exit chain has run down to its last handler.
        EXPECT_FALSE(m->runtime.exitProc);
    }
}

TEST(MusicInTheProgram, AFaultThatIsNoEndStillSilencesAndStops) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.beforeTick = [&](Machine& machine, int32_t tick) {
        if (tick == kNoteTick) {
            machine.music.PlayMusic("MLT32L1C");
        }
        if (tick == kEndTick) {
            throw std::runtime_error("a fault");
        }
    };
    // The exception reaches the caller unchanged, and the speaker and the tick are still put in
    // order on its way out.
    EXPECT_THROW(run.Play(m), std::runtime_error);
    EXPECT_EQ(m.host.speakerDivisor(), 0);
    EXPECT_FALSE(m.host.periodicTickRunning());
}

TEST(MusicInTheProgram, AnErrorStopAtLoadingStopsTheTick) {
    ScratchFolder folder;
    // The name is relative, so this has to follow the scratch folder's set-up and come before Play
    // loads the file.
    std::filesystem::remove("Bang.dat");
    HeadlessMachine m;
    GameRun run;
    EXPECT_EQ(run.Play(m), 2);
    EXPECT_FALSE(m.host.periodicTickRunning());
    EXPECT_EQ(m.host.speakerDivisor(), 0);
}

}  // namespace
}  // namespace brakmor
