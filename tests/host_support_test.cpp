// The host support layer's rules as tables, without any host: the key queue, the pause, the
// frame decisions, the text screen as text and the time of day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "hosts/support/frames.h"
#include "hosts/support/host_pause.h"
#include "hosts/support/key_queue.h"
#include "hosts/support/screen_text.h"
#include "hosts/support/time_of_day.h"
#include "runtime/decimal_number.h"

namespace brakmor {
namespace {

// A console with room for `room` keys, writing down what it was handed: the codes as
// characters, "!" for a break.
struct RecordingSink final : InputSink {
    size_t room = 64;
    std::string got;
    // Runs inside Key once the code is written down, so a test can queue more keys while HandOver
    // is still at work.
    std::function<void()> onKey;

    void Key(uint8_t code) override {
        got += static_cast<char>(code);
        // Uses up one place, so HandOver has to ask HasKeyRoom before each key: a key sent at room
        // 0 would wrap this unsigned count and leave the sink with room for nearly everything.
        --room;
        if (onKey)
            onKey();
    }
    void Break() override { got += '!'; }
    bool HasKeyRoom() const override { return room > 0; }
};

// Queues `typed`, where '!' stands for a break; returns how many keys were dropped.
int Queue(KeyQueue& queue, const std::string& typed) {
    int dropped = 0;
    for (const char c : typed) {
        // A break is not counted as dropped, and a literal '!' cannot be queued as a key through
        // this helper.
        if (c == '!')
            queue.QueueBreak();
        else if (!queue.QueueCode(static_cast<uint8_t>(c)))
            ++dropped;
    }
    return dropped;
}

TEST(KeyQueue, HandsOverBreaksAtOnceAndKeysInOrderAsTheConsoleHasRoom) {
    struct Case {
        const char* name;
        std::string typed;
        size_t room;
        std::string handedFirst;  // by the first hand-over
        std::string handedNext;   // by a second one, with room for everything
    };
    const std::string keys200(200, 'k');
    // With 200 keys and room for 64, the break passes the 136 that do not fit, and those follow at
    // the second hand-over. In "ab!cd" with room 1, 'a' goes, the break overtakes 'b', and "bcd"
    // stays in the order typed.
    const std::vector<Case> cases = {
        {"keys with room", "abc", 64, "abc", ""},
        {"keys beyond the room wait", "abcde", 2, "ab", "cde"},
        {"a break goes behind the keys that fit", "abc!", 2, "ab!", "c"},
        {"a break behind 200 keys", keys200 + "!", 64, std::string(64, 'k') + "!",
         std::string(136, 'k')},
        {"keys after a break keep their order", "ab!cd", 1, "a!", "bcd"},
        {"no room at all", "ab!", 0, "!", "ab"},
    };
    for (const Case& c : cases) {
        KeyQueue queue;
        EXPECT_EQ(Queue(queue, c.typed), 0) << c.name;
        RecordingSink sink;
        sink.room = c.room;
        queue.HandOver(sink);
        EXPECT_EQ(sink.got, c.handedFirst) << c.name;
        // Expected after the first hand-over even at room 0, because a break needs no room.
        EXPECT_EQ(queue.breakHandedOver(), c.typed.find('!') != std::string::npos) << c.name;
        sink.got.clear();
        // More than the 136 keys the longest case leaves, so this hand-over has to empty the
        // queue.
        sink.room = 1000;
        queue.HandOver(sink);
        EXPECT_EQ(sink.got, c.handedNext) << c.name;
        EXPECT_TRUE(queue.empty()) << c.name;
    }
}

TEST(KeyQueue, AFullRingDropsKeysWholeAndNeverABreak) {
    KeyQueue queue;
    // Leaves exactly one place free.
    const std::string filler(KeyQueue::kCapacity - 1, 'x');
    ASSERT_EQ(Queue(queue, filler), 0);
    // An extended key needs two places: with one left it is dropped whole, and one code fits.
    const uint8_t arrow[2] = {0, 77};
    EXPECT_FALSE(queue.QueueCodes(arrow));
    EXPECT_EQ(queue.size(), KeyQueue::kCapacity - 1);
    EXPECT_TRUE(queue.QueueCode('y'));
    EXPECT_FALSE(queue.QueueCode('z'));
    // Full: a break takes the newest key's place.
    queue.QueueBreak();
    EXPECT_EQ(queue.size(), KeyQueue::kCapacity);
    EXPECT_TRUE(queue.HasBreak());
    RecordingSink sink;
    sink.room = 1000;
    queue.HandOver(sink);
    // 'y' took the last place and gave it up to the break; 'z' did not get in.
    EXPECT_EQ(sink.got, filler + "!");
    EXPECT_TRUE(queue.HasBreak()) << "a break handed over still ends the program";
}

TEST(KeyQueue, WhatTheConsoleQueuesWhileHandedKeysComesAfterTheKeptOnes) {
    KeyQueue queue;
    Queue(queue, "abc");
    RecordingSink sink;
    sink.room = 1;
    // Queues 'n' from within the hand-over, when "bc" is still waiting. Taking all keys out and
    // putting the rest back at the end would give "nbc" below.
    sink.onKey = [&] { queue.QueueCode('n'); };
    queue.HandOver(sink);
    EXPECT_EQ(sink.got, "a");
    // Without this, keys of the second hand-over would queue further 'n's.
    sink.onKey = nullptr;
    sink.room = 10;
    sink.got.clear();
    queue.HandOver(sink);
    EXPECT_EQ(sink.got, "bcn");
}

// The pause, one input at a time.
struct PauseStep {
    // Break here is a break that comes from outside the key presses and goes through OnBreak. A
    // break key is a Press with the role PressRole::Break and goes through OnPress.
    enum Kind { Press, LookAway, Click, Break } kind;
    PressRole role = PressRole::Types;
    // False for a modifier or a repeat, which must not end a pause.
    bool resumes = true;
    PressAnswer answer = PressAnswer::Act;  // for presses
    bool wanted = false;                    // afterwards
    bool ending = false;
};

PauseStep Press(PressRole role, bool resumes, PressAnswer answer, bool wanted,
                bool ending = false) {
    return {PauseStep::Press, role, resumes, answer, wanted, ending};
}
// The role, the resume flag and the answer are only fillers here: the test reads them for presses
// alone.
PauseStep Other(PauseStep::Kind kind, bool wanted, bool ending = false) {
    return {kind, PressRole::Types, true, PressAnswer::Act, wanted, ending};
}

TEST(HostPause, WhatPausesWhatResumesAndWhatStillActs) {
    using enum PressRole;
    constexpr auto kAct = PressAnswer::Act;
    constexpr auto kSwallow = PressAnswer::Swallow;
    struct Case {
        const char* name;
        std::vector<PauseStep> steps;
    };
    // A break is remembered even when nothing is paused. In the last case it leaves ending false
    // at first; looking away then would start a pause, but wanted stays false and ending turns
    // true instead. Once ending is true it stays so: after the break key neither a click nor the
    // pause key changes it, and the pause key is still swallowed rather than typed.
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
    for (const Case& c : cases) {
        // One pause lives through all steps of a case, so each step starts from the state the one
        // before it left.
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
            // Both flags are compared after every step, so a step names the full state even where
            // it changes nothing.
            EXPECT_EQ(pause.wanted(), step.wanted) << c.name << ", step " << i;
            EXPECT_EQ(pause.ending(), step.ending) << c.name << ", step " << i;
        }
    }
}

// A host's side of a hold, on a clock the test moves: each round is one thing the user does.
struct ScriptedHold final : PauseHold {
    HostPause& pause;
    int64_t now = 0;
    std::vector<std::function<void()>> rounds;
    size_t round = 0;
    std::string calls;

    explicit ScriptedHold(HostPause& p) : pause(p) {}
    int64_t HostMicros() override { return now; }
    void Freeze() override { calls += "freeze "; }
    void WaitARound() override {
        calls += "wait ";
        // A round lasts one second, and the clock moves before the user acts, so the action falls
        // at the round's end.
        now += 1'000'000;
        // at() throws once the script runs out, so a hold that fails to end breaks the test
        // instead of looping forever.
        rounds.at(round++)();
    }
    void Thaw() override { calls += "thaw"; }
};

TEST(HostPause, AHoldStopsTheGamesClockUntilTheResumingKey) {
    HostPause pause;
    ScriptedHold hold(pause);
    hold.now = 5'000;
    pause.Hold(hold);
    EXPECT_EQ(hold.calls, "") << "nothing holds without a pause";
    pause.OnLookedAway();
    // The first press is one that cannot resume, so the hold has to go on to a second round.
    hold.rounds = {[&] { pause.OnPress(PressRole::Types, false); },
                   [&] { pause.OnPress(PressRole::Types, true); }};
    pause.Hold(hold);
    EXPECT_EQ(hold.calls, "freeze wait wait thaw");
    EXPECT_FALSE(pause.holding());
    // The hold began at 5'000 and lasted two rounds, so host time 2'005'000 is still game time
    // 5'000. From here on the two clocks run side by side, 2'000'000 apart.
    EXPECT_EQ(pause.GameMicros(hold.now), 5'000);
    EXPECT_EQ(pause.GameMicros(hold.now + 7), 5'007);
    // The way back: game time 6'000 plus the 2'000'000 spent in the hold.
    EXPECT_EQ(pause.HostMicros(6'000), 2'006'000);
}

TEST(HostPause, ABreakInAHoldEndsItAndTheMachineStaysHeld) {
    HostPause pause;
    ScriptedHold hold(pause);
    pause.OnPress(PressRole::PauseKey, true);
    hold.rounds = {[&] { pause.OnBreak(); }};
    pause.Hold(hold);
    EXPECT_EQ(hold.calls, "freeze wait ");
    EXPECT_TRUE(pause.holding());
    EXPECT_TRUE(pause.ending());
    // Without a thaw the game's clock stays where the hold began, here at 0, however far the
    // host's clock moves.
    EXPECT_EQ(pause.GameMicros(hold.now + 1'000'000), 0);
    // Game time 1 is not reached any more, so the largest value stands for a host time that does
    // not come.
    EXPECT_EQ(pause.HostMicros(1), std::numeric_limits<int64_t>::max());
    // The script has no second round, so another wait would throw.
    pause.Hold(hold);  // held already: nothing more to wait for
    EXPECT_EQ(hold.calls, "freeze wait ");
}

// --- Frames ---------------------------------------------------------------------------------

TEST(ShownPicture, DrawsTheChangesAndTheCursorsOldAndNewCells) {
    Video video;
    // Columns and rows count from 1 and a cell is 8 by 14 pixels, so this cell spans 16 to 24
    // across and 14 to 28 down.
    video.text.cursorColumn = 3;
    video.text.cursorRow = 2;
    ShownPicture shown;
    const CursorMark on = ShownPicture::CursorAt(&video, 0, false);
    ASSERT_TRUE(on.on);
    EXPECT_FALSE(ShownPicture::CursorAt(&video, 0, true).on) << "a pause hides the cursor";
    EXPECT_FALSE(ShownPicture::CursorAt(nullptr, 0, false).on);

    // The first frame is drawn whole.
    EXPECT_TRUE(shown.Changed(&video, on));
    ShownPicture::Frame frame = shown.Take(&video, on);
    EXPECT_TRUE(frame.whole);
    // Take hands out what to draw and clears the marks; Shown then reports which cursor was drawn
    // and whether the drawing worked. Both calls are needed for each frame, in this order.
    shown.Shown(on, true);
    EXPECT_FALSE(shown.Changed(&video, on));

    // A written cell: that cell alone.
    video.MarkText(5, 1, 5, 1);
    EXPECT_TRUE(shown.Changed(&video, on));
    frame = shown.Take(&video, on);
    EXPECT_FALSE(frame.whole);
    // The cursor is the same as in the last frame shown, so its cell adds no second rectangle.
    ASSERT_EQ(frame.region.rects().size(), 1u);
    // Column 5 starts at (5 - 1) * 8 = 32; the right and bottom edges lie just outside the cell.
    EXPECT_EQ(frame.region.rects()[0], (ScreenRect{32, 0, 40, 14}));
    EXPECT_TRUE(video.dirty.empty()) << "the frame took the marks";
    shown.Shown(on, true);

    // The blink's dark half: the cursor's last two lines of its cell, 16 to 24 across.
    const CursorMark off = ShownPicture::CursorAt(&video, kCursorHalfPeriodMicros, false);
    EXPECT_FALSE(off.on);
    // No cell was marked since the last frame: the differing cursor alone counts as a change.
    EXPECT_TRUE(shown.Changed(&video, off));
    frame = shown.Take(&video, off);
    ASSERT_EQ(frame.region.rects().size(), 1u);
    EXPECT_EQ(frame.region.rects()[0], (ScreenRect{16, 26, 24, 28}));
    // A frame that could not be drawn: the next one whole.
    shown.Shown(off, false);
    // Take has already cleared the marks, so after a failed drawing they no longer tell which
    // cells are stale, and only a whole frame makes up for it.
    EXPECT_TRUE(shown.Take(&video, off).whole);
}

TEST(FrameCadence, KeepsTheDisplaysBeatAndFitsFramesIntoWaits) {
    FrameCadence cadence;
    cadence.SetPeriodMicros(10'000);
    EXPECT_TRUE(cadence.Due(0));
    // Drawn takes a frame's start and end. The next beat is counted from the start, 0 + 10'000,
    // not from the end.
    cadence.Drawn(0, 1'000);
    EXPECT_FALSE(cadence.Due(9'999));
    EXPECT_TRUE(cadence.Due(10'000));
    // The frame began 500 late, yet the next is due at 20'000 and not at 20'500, so small delays
    // do not add up.
    cadence.Drawn(10'500, 11'000);  // keeping up: the beat stays at 20 ms
    EXPECT_TRUE(cadence.Due(20'000));
    cadence.Drawn(95'000, 96'000);  // after a gap it starts afresh from the frame
    EXPECT_FALSE(cadence.Due(104'999));
    EXPECT_TRUE(cadence.Due(105'000));
    // The exact cost is left open; the fits below are built from it instead of from a fixed
    // number.
    const int64_t cost = cadence.drawCostMicros();
    EXPECT_GT(cost, 0);

    struct Case {
        int64_t now;
        bool changed;
        bool cursorBlinks;
        int64_t next;
    };
    // A changed picture waits for the beat at 105'000, or is due now when the beat has passed, as
    // at 110'000. An unchanged one waits for the cursor's next blink, a multiple of 266'667: the
    // first after 100'000, the second (533'334) after 300'000. With neither, no frame is due.
    for (const Case& c : std::vector<Case>{
             {100'000, true, false, 105'000},
             {110'000, true, true, 110'000},
             {100'000, false, true, 266'667},
             {300'000, false, true, 533'334},
             {100'000, false, false, kNoFrameDue},
         }) {
        EXPECT_EQ(cadence.NextFrameMicros(c.now, c.changed, c.cursorBlinks), c.next) << c.now;
    }

    // A frame fits a wait when it is done before the deadline, or when the picture has waited
    // longer than the longest gap since the last frame (which ended at 96 ms).
    struct Fit {
        int64_t at;
        int64_t deadline;
        bool fits;
    };
    // Both limits are strict. A frame that would end exactly on its deadline does not fit, and a
    // gap of exactly kLongestFrameGapMicros does not yet override a deadline that has passed; one
    // microsecond more does. With kNoFrameDue as the frame's time nothing fits, even when the
    // deadline is kNoFrameDue too.
    for (const Fit& f : std::vector<Fit>{
             {100'000, 100'000 + cost + 1, true},
             {100'000, 100'000 + cost, false},
             {100'000, 90'000, false},
             {96'000 + kLongestFrameGapMicros, 0, false},
             {96'000 + kLongestFrameGapMicros + 1, 0, true},
             {kNoFrameDue, kNoFrameDue, false},
         }) {
        EXPECT_EQ(cadence.FitsBefore(f.at, f.deadline), f.fits) << f.at << " " << f.deadline;
    }
    EXPECT_FALSE(cadence.Overdue(96'000 + kLongestFrameGapMicros));
    EXPECT_TRUE(cadence.Overdue(96'000 + kLongestFrameGapMicros + 1));
}

// --- The text screen and the time of day ---------------------------------------------------

TEST(ScreenText, RowsInCodePage437AndTheScreenInUtf8) {
    Video video;
    const std::string text = "Sch\x94n \x99l \xdb";  // "Schön Öl █"
    // Each byte fills one cell. Columns count from 1, and the cast keeps codes above 127 positive
    // where char is signed.
    for (size_t i = 0; i < text.size(); ++i)
        video.text.At(static_cast<int>(i) + 1, 2).character = static_cast<uint8_t>(text[i]);
    video.text.At(kTextColumns, kTextRows).character = 'z';
    EXPECT_EQ(TextRow(video, 1), "");
    EXPECT_EQ(TextRow(video, 2), text) << "trailing blanks cut";
    const std::string screen = TextScreenUtf8(video);
    // Row 1 is empty, row 2 holds the text, rows 3 to 24 are the 22 bare line ends, and row 25
    // keeps its 79 leading blanks, since only trailing ones are cut.
    EXPECT_EQ(screen, "\nSchön Öl █\n" + std::string(22, '\n') + std::string(79, ' ') + "z\n");
}

TEST(TimeOfDay, HoursMinutesSecondsAndHundredthsCut) {
    const char* previous = std::getenv("TZ");
    // Copied now, because setenv may invalidate the pointer from getenv. Afterwards previous is
    // only compared with null, which tells an unset variable from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using std::chrono::milliseconds;
    const auto midnight = std::chrono::sys_days{std::chrono::year{2026} / 12 / 25};
    struct Case {
        milliseconds since;
        TimeOfDay expected;
    };
    // 987 ms is 98.7 hundredths and gives 98. The day's last millisecond gives 99 and must not
    // round up into the next day.
    for (const Case& c : std::vector<Case>{
             {milliseconds(0), {0, 0, 0, 0}},
             {milliseconds(((13 * 60 + 45) * 60 + 7) * 1000 + 987), {13, 45, 7, 98}},
             {milliseconds(86'399'999), {23, 59, 59, 99}},
         }) {
        const TimeOfDay got = TimeOfDayAt(midnight + c.since);
        EXPECT_EQ(got.hour, c.expected.hour) << c.since.count();
        EXPECT_EQ(got.minute, c.expected.minute) << c.since.count();
        EXPECT_EQ(got.second, c.expected.second) << c.since.count();
        EXPECT_EQ(got.hundredths, c.expected.hundredths) << c.since.count();
    }
    // The environment belongs to the whole process, so later tests would otherwise run in UTC.
    if (previous != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(ParseDecimal, DigitsThatFitAndNothingElse) {
    struct Case {
        const char* text;
        bool reads;
        uint32_t value;
    };
    // 4294967295 is the largest uint32_t; one more has to fail rather than wrap to 0.
    for (const Case& c : std::vector<Case>{
             {"0", true, 0},
             {"007", true, 7},
             {"4294967295", true, 4294967295u},
             {"4294967296", false, 0},
             {"", false, 0},
             {"+1", false, 0},
             {"-1", false, 0},
             {" 1", false, 0},
             {"1 ", false, 0},
             {"0x10", false, 0},
             {"12a", false, 0},
         }) {
        // No row expects 99, so a value written on failure shows up.
        uint32_t value = 99;
        EXPECT_EQ(ParseDecimal(c.text, value), c.reads) << c.text;
        EXPECT_EQ(value, c.reads ? c.value : 99) << c.text << ": left as it was on failure";
    }
    int32_t tick = 0;
    // A minus sign is refused even where the type could hold the value, and the upper limit
    // follows the signed type.
    EXPECT_FALSE(ParseDecimal("-5", tick));
    EXPECT_TRUE(ParseDecimal("2147483647", tick));
    EXPECT_FALSE(ParseDecimal("2147483648", tick));
}

}  // namespace
}  // namespace brakmor
