// The pause on the headless host: the program's clock, the tick and the speaker stand still
// while the player's clock runs on; the key that resumes is not typed; a break ends a pause and
// the program at once; and a paused game is, tick for tick, the game played without the pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kPauseMicros = 10 * kSecond;

TEST(HeadlessPause, TheProgramsClockAndTheTickStandStillAndTheScheduleGoesOn) {
    HeadlessHost host;
    struct Tick {
        int64_t game;
        int64_t wall;
    };
    std::vector<Tick> ticks;
    host.StartPeriodicTick([&] { ticks.push_back({host.NowMicros(), host.wallMicros()}); });
    host.PauseAt(100'000);
    host.TypeAt(100'000 + kPauseMicros, "x");
    host.SleepUntil(300'000);
    host.StopPeriodicTick();

    EXPECT_EQ(host.NowMicros(), 300'000);
    EXPECT_EQ(host.wallMicros(), 300'000 + kPauseMicros);
    ASSERT_EQ(host.pauses().size(), 1u);
    EXPECT_EQ(host.pauses()[0].wallStart, 100'000);
    EXPECT_EQ(host.pauses()[0].wallEnd, 100'000 + kPauseMicros);
    EXPECT_EQ(host.pauses()[0].gameMicros, 100'000);
    EXPECT_FALSE(host.paused());

    // Tick n at n x 65536 / 1193180 s of the program's time, none lost or added by the pause,
    // and none while it lasted.
    const std::vector<int64_t> expected = {54925, 109850, 164776, 219701, 274627};
    ASSERT_EQ(ticks.size(), expected.size());
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].game, expected[i]) << "tick " << i + 1;
        const bool afterPause = ticks[i].game > 100'000;
        EXPECT_EQ(ticks[i].wall, ticks[i].game + (afterPause ? kPauseMicros : 0)) << i + 1;
    }
}

TEST(HeadlessPause, TheSpeakerFallsSilentAndTheToneComesBack) {
    HeadlessMachine m;
    m.host.PauseAt(200'000);
    m.host.TypeAt(200'000 + kPauseMicros, "x");
    EXPECT_EQ(m.Run([&] {
        m.host.SpeakerOn(1193);
        m->crt.Delay(500);
        m.host.SpeakerOff();
    }),
              0);
    using Change = HeadlessHost::SpeakerChange;
    const auto pairs = [](const std::vector<Change>& changes) {
        std::vector<std::pair<int64_t, uint16_t>> out;
        for (const Change& c : changes)
            out.emplace_back(c.micros, c.divisor);
        return out;
    };
    // The program played one tone of 500 ms on its clock; the player heard it stop for the pause.
    EXPECT_EQ(pairs(m.host.speakerChanges()),
              (std::vector<std::pair<int64_t, uint16_t>>{{0, 1193}, {500'000, 0}}));
    EXPECT_EQ(pairs(m.host.heardChanges()), (std::vector<std::pair<int64_t, uint16_t>>{
                                                {0, 1193},
                                                {200'000, 0},
                                                {200'000 + kPauseMicros, 1193},
                                                {500'000 + kPauseMicros, 0},
                                            }));
}

TEST(HeadlessPause, TheResumingKeyIsNotTypedAndLaterKeysAre) {
    HeadlessMachine m;
    m.host.TypeAt(100'000, "a");
    m.host.PauseAt(100'000);
    m.host.TypeAt(100'000 + kPauseMicros, "p");
    m.host.TypeAt(200'000 + kPauseMicros, "b");
    std::string read;
    EXPECT_EQ(m.Run([&] {
        m->crt.Delay(1000);
        while (m->crt.KeyPressed())
            read += static_cast<char>(m->crt.ReadKey());
    }),
              0);
    EXPECT_EQ(read, "ab");
    EXPECT_EQ(m.host.NowMicros(), 1'000'000);
}

TEST(HeadlessPause, ABreakWhilePausedEndsTheProgramAtOnceWith255) {
    HeadlessMachine m;
    m.host.PauseAt(300'000);
    m.host.RequestBreakAt(300'000 + 2 * kSecond);
    m.host.TypeAt(300'000 + 5 * kSecond, "x");
    bool readOn = false;
    EXPECT_EQ(m.Run([&] {
        m->crt.Delay(1000);  // cut short by the break, which the next look at the keys sees
        if (m->crt.KeyPressed())
            m->crt.ReadKey();
        readOn = true;
    }),
              255);
    EXPECT_FALSE(readOn);
    EXPECT_EQ(m.host.NowMicros(), 300'000);
    EXPECT_EQ(m.host.wallMicros(), 300'000 + 2 * kSecond);
}

// A game, as the clock figure, the score and the program's clock after each tick.
struct Trace {
    std::vector<int32_t> clock;
    std::vector<int16_t> score;
    std::vector<int64_t> micros;
    int64_t wallAtEnd = 0;
    size_t pauses = 0;
    int status = -1;
};

// Plays a seeded game with keys at fixed ticks; `pause` adds a pause to the script.
Trace PlayGame(const std::function<void(HeadlessHost&, GameRun&)>& pause, int32_t pauseTick) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.seed = 5;
    run.lastTick = 400;
    for (int32_t tick = 10; tick < 400; tick += 37)
        run.keys.emplace(tick, std::string(1, "ad\rw\r"[tick % 5]));
    if (pause)
        pause(m.host, run);
    Trace trace;
    run.beforeTick = [&](Machine&, int32_t tick) {
        if (tick == pauseTick) {
            m.host.Pause();
            m.host.TypeAt(m.host.wallMicros() + kPauseMicros, "a");  // a steering key, unused
        }
    };
    run.afterTick = [&](Machine& machine, int32_t) {
        trace.clock.push_back(ClockFigure(machine.game.clock));
        trace.score.push_back(machine.game.score);
        trace.micros.push_back(m.host.NowMicros());
    };
    trace.status = run.Play(m);
    trace.wallAtEnd = m.host.wallMicros();
    trace.pauses = m.host.pauses().size();
    return trace;
}

TEST(HeadlessPause, APausedGameIsTheGamePlayedWithoutThePause) {
    const Trace plain = PlayGame(nullptr, 0);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.clock.size(), 400u);
    ASSERT_EQ(plain.pauses, 0u);

    struct Case {
        const char* where;
        std::function<void(HeadlessHost&, GameRun&)> script;
        int32_t pauseTick;
    };
    const std::vector<Case> cases = {
        {"at the prompt",
         [](HeadlessHost& host, GameRun& run) {
             host.PauseAt(0);
             host.TypeAt(kPauseMicros, "7");
             run.typedAtMicros = kPauseMicros;
         },
         0},
        {"at the mission text",
         [](HeadlessHost& host, GameRun& run) {
             run.missionKey = "";
             host.PauseAt(1);
             host.TypeAt(1 + kPauseMicros, "\r");
             host.TypeAt(1 + kPauseMicros, " ");
         },
         0},
        {"in play", nullptr, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Trace paused = PlayGame(c.script, c.pauseTick);
        EXPECT_EQ(paused.status, 0);
        EXPECT_EQ(paused.pauses, 1u);
        EXPECT_EQ(paused.clock, plain.clock);
        EXPECT_EQ(paused.score, plain.score);
        // The program's clock saw no pause: no burst to catch up, no stretch skipped.
        const int64_t offset = paused.micros.front() - plain.micros.front();
        for (size_t i = 0; i < plain.micros.size(); ++i)
            ASSERT_EQ(paused.micros[i] - plain.micros[i], offset) << "tick " << i + 1;
        EXPECT_GE(paused.wallAtEnd - plain.wallAtEnd, kPauseMicros);
    }
}

}  // namespace
}  // namespace brakmor
