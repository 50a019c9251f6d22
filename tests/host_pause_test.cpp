// The pause as a table of inputs: what pauses, what resumes, what still acts, and the hold that
// stops the game's clock.
#include "hosts/support/host_pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

// The pause, one input at a time.
struct PauseStep {
    // Break is a break from outside and goes to OnBreak(); a break key is a Press whose role is
    // PressRole::Break.
    enum Kind { Press, LookAway, Click, Break } kind;
    PressRole role = PressRole::Types;
    bool resumes = true;
    PressAnswer answer = PressAnswer::Act;  // for presses
    bool wanted = false;                    // afterwards
    // Checked after each step, like `wanted`. It tells a pause ended by a break from one that a
    // key or click has ended, since `wanted` is false after both.
    bool ending = false;
};

PauseStep Press(PressRole role, bool resumes, PressAnswer answer, bool wanted,
                bool ending = false) {
    return {PauseStep::Press, role, resumes, answer, wanted, ending};
}
// The role, `resumes` and answer are fillers: the loop reads them for Press steps only.
PauseStep Other(PauseStep::Kind kind, bool wanted, bool ending = false) {
    return {kind, PressRole::Types, true, PressAnswer::Act, wanted, ending};
}

TEST(HostPause, WhatPausesWhatResumesAndWhatStillActs) {
    using enum PressRole;
    constexpr auto kAct = PressAnswer::Act;
    // A swallowed press is not typed, but it may still change the pause, as the pausing and
    // resuming keys do.
    constexpr auto kSwallow = PressAnswer::Swallow;
    struct Case {
        const char* name;
        std::vector<PauseStep> steps;
    };
    // A break during a pause sets `ending` at once. Without a pause it leaves `ending` false until
    // something tries to start one: LookAway then gives wanted false and ending true.
    const std::vector<Case> cases = {
        {"keys type while not paused", {Press(Types, true, kAct, false)}},
        {"the pause key pauses and types nothing", {Press(PauseKey, true, kSwallow, true)}},
        {"a key resumes and is not typed",
         {Press(PauseKey, true, kSwallow, true), Press(Types, true, kSwallow, false),
          Press(Types, true, kAct, false)}},
        {"the pause key resumes as any key",
         {Press(PauseKey, true, kSwallow, true), Press(PauseKey, true, kSwallow, false)}},
        {"a modifier or a repeat resumes nothing",
         {Press(PauseKey, true, kSwallow, true), Press(Types, false, kSwallow, true),
          Press(PauseKey, false, kSwallow, true)}},
        {"the window's keys act while paused",
         {Other(PauseStep::LookAway, true), Press(WindowKey, true, kAct, true)}},
        {"looking away pauses, a click resumes",
         {Other(PauseStep::LookAway, true), Other(PauseStep::LookAway, true),
          Other(PauseStep::Click, false)}},
        {"a break key ends a pause for good",
         {Press(PauseKey, true, kSwallow, true), Press(Break, true, kAct, false, true),
          Other(PauseStep::Click, false, true), Press(PauseKey, true, kSwallow, false, true)}},
        {"a close ends a pause for good",
         {Other(PauseStep::LookAway, true), Other(PauseStep::Break, false, true)}},
        {"a break without a pause ends nothing yet",
         {Other(PauseStep::Break, false), Press(Types, true, kAct, false)}},
        {"no pause begins after a break",
         {Other(PauseStep::Break, false), Other(PauseStep::LookAway, false, true)}},
    };
    // A new HostPause for each case, because `ending` stays set once a break has ended a pause and
    // would spoil the cases after it.
    for (const Case& c : cases) {
        HostPause pause;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const PauseStep& step = c.steps[i];
            switch (step.kind) {
                case PauseStep::Press:
                    EXPECT_EQ(pause.OnPress(step.role, step.resumes), step.answer)
                        << c.name << ", step " << i;
                    break;
                case PauseStep::LookAway:
                    pause.OnLookedAway();
                    break;
                case PauseStep::Click:
                    pause.OnClick();
                    break;
                case PauseStep::Break:
                    pause.OnBreak();
                    break;
            }
            EXPECT_EQ(pause.wanted(), step.wanted) << c.name << ", step " << i;
            EXPECT_EQ(pause.ending(), step.ending) << c.name << ", step " << i;
        }
    }
}

// A host's side of a hold, on a clock the test moves: each round is one thing the user does.
struct ScriptedHold final : PauseHold {
    // The same pause that runs the hold, so that a round can press keys or break while Hold() is
    // waiting.
    HostPause& pause;
    // Moves only in WaitARound, by one second a round, so the length of a hold is exactly its
    // number of rounds.
    int64_t now = 0;
    std::vector<std::function<void()>> rounds;
    size_t round = 0;
    std::string calls;

    explicit ScriptedHold(HostPause& p) : pause(p) {}
    int64_t HostMicros() override { return now; }
    void Freeze() override { calls += "freeze "; }
    void WaitARound() override {
        calls += "wait ";
        now += 1'000'000;
        // The clock has moved before the user acts, so the round that resumes counts in full. at()
        // throws when a hold waits longer than its script, where an unchecked index would be
        // undefined.
        rounds.at(round++)();
    }
    void Thaw() override { calls += "thaw"; }
};

TEST(HostPause, AHoldStopsTheGamesClockUntilTheResumingKey) {
    HostPause pause;
    ScriptedHold hold(pause);
    hold.now = 5'000;
    // `rounds` is still empty, so even a single wait would throw here.
    pause.Hold(hold);
    EXPECT_EQ(hold.calls, "") << "nothing holds without a pause";
    pause.OnLookedAway();
    // The first press may not resume, so the hold goes on for a second round; the second press
    // ends it.
    hold.rounds = {[&] { pause.OnPress(PressRole::Types, false); },
                   [&] { pause.OnPress(PressRole::Types, true); }};
    pause.Hold(hold);
    EXPECT_EQ(hold.calls, "freeze wait wait thaw");
    EXPECT_FALSE(pause.holding());
    // The host clock stands at 5'000 + 2 x 1'000'000 = 2'005'000. Less the two held seconds, the
    // game is back at the 5'000 where it stopped.
    EXPECT_EQ(pause.GameMicros(hold.now), 5'000);
    EXPECT_EQ(pause.GameMicros(hold.now + 7), 5'007);
    // The opposite direction adds the held time: game time 6'000 falls at host time 6'000 +
    // 2'000'000.
    EXPECT_EQ(pause.HostMicros(6'000), 2'006'000);
}

TEST(HostPause, ABreakInAHoldEndsItAndTheMachineStaysHeld) {
    HostPause pause;
    ScriptedHold hold(pause);
    pause.OnPress(PressRole::PauseKey, true);
    hold.rounds = {[&] { pause.OnBreak(); }};
    pause.Hold(hold);
    // No thaw follows: a break ends the waiting but not the hold, unlike a resuming key.
    EXPECT_EQ(hold.calls, "freeze wait ");
    EXPECT_TRUE(pause.holding());
    EXPECT_TRUE(pause.ending());
    // The hold began at 0, and the game's clock stays there although the host time asked about is
    // 2'000'000.
    EXPECT_EQ(pause.GameMicros(hold.now + 1'000'000), 0);
    // With the clock held at 0, game time 1 is never reached; the largest value stands for that.
    EXPECT_EQ(pause.HostMicros(1), std::numeric_limits<int64_t>::max());
    pause.Hold(hold);  // held already: nothing more to wait for
    EXPECT_EQ(hold.calls, "freeze wait ");
}

}  // namespace
}  // namespace brakmor
