// The music player: the note table, the speaker's ports, and the sequencer tick by tick. Each
// trace row is a note text and what sounds after each tick from the first tick after PlayMusic
// up to the tick that finds the sequencer idle: a divisor, or "-" for silence, with "*n" for n
// ticks in a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "music/music_player.h"
#include "music/note_table.h"
#include "music/speaker_ports.h"

namespace brakmor {
namespace {

TEST(NoteTable, HoldsTheDivisorsOfTheScaleFixedByItsTopNote) {
    NoteTable table{};
    BuildNoteTable(table);
    const std::pair<int, uint16_t> known[] = {
        {0, 18019}, {2, 16053}, {7, 12027}, {28, 3576}, {48, 1126}, {57, 670}, {72, 282}, {83, 149},
    };
    for (const auto& [index, divisor] : known) {
        EXPECT_EQ(table[index], divisor) << "index " << index;
    }
    for (int i = 1; i < kNoteCount; ++i) {
        EXPECT_LT(table[i], table[i - 1]) << "index " << i;
    }
}

TEST(SpeakerPorts, ToneOnAndToneOffTouchOnlyTheirBits) {
    struct Case {
        uint8_t before;
        bool on;  // ToneOn(12027), else ToneOff
        uint8_t after;
    };
    const Case cases[] = {
        {0x00, true, 0x03},  {0xF0, true, 0xF3},  {0xFC, true, 0xFF},
        {0xFF, false, 0xF8}, {0x07, false, 0x00}, {0xAB, false, 0xA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port 0x61 = " << int{c.before});
        HeadlessHost host;
        SpeakerPorts ports(host);
        ports.Out(kSpeakerGatePort, c.before);
        if (c.on) {
            ToneOn(ports, 12027);
        } else {
            ToneOff(ports);
        }
        EXPECT_EQ(ports.In(kSpeakerGatePort), c.after);
    }
}

TEST(SpeakerPorts, SoundIsTheLoadedCountWhileGateAndSpeakerBitsAreSet) {
    HeadlessHost host;
    SpeakerPorts ports(host);
    EXPECT_FALSE(ports.SoundingDivisor());
    ToneOff(ports);
    ToneOn(ports, 12027);
    EXPECT_EQ(ports.SoundingDivisor(), 12027);
    // Half a count written after a control word: the counter waits, the speaker is silent.
    ports.Out(kTimerControlPort, kCounter2SquareWave);
    ports.Out(kCounter2Port, 0x26);
    EXPECT_FALSE(ports.SoundingDivisor());
    ports.Out(kCounter2Port, 0x02);
    EXPECT_EQ(ports.SoundingDivisor(), 0x0226);
    // The gate alone or the speaker bit alone is silence.
    ports.Out(kSpeakerGatePort, 0x01);
    EXPECT_FALSE(ports.SoundingDivisor());
    ports.Out(kSpeakerGatePort, 0x02);
    EXPECT_FALSE(ports.SoundingDivisor());
    ToneOff(ports);
    ASSERT_EQ(host.speakerChanges().size(), 4u);
    EXPECT_EQ(host.speakerChanges()[0].divisor, 12027);
    EXPECT_EQ(host.speakerChanges()[1].divisor, 0);
    EXPECT_EQ(host.speakerChanges()[2].divisor, 0x0226);
    EXPECT_EQ(host.speakerChanges()[3].divisor, 0);
}

// A fresh player, its tick driven by hand.
struct Sequencer {
    HeadlessHost host;
    Runtime runtime{host};
    MusicPlayer music{runtime};

    Sequencer() { music.InitMusic(); }

    std::string Sounding() const {
        const auto divisor = music.SoundingDivisor();
        return divisor ? std::to_string(*divisor) : "-";
    }

    std::string Trace(std::string_view text, int maxTicks = 70000) {
        music.PlayMusic(text);
        std::vector<std::string> ticks;
        for (int tick = 1; tick <= maxTicks; ++tick) {
            music.MusicTick();
            ticks.push_back(Sounding());
            if (music.IsIdle()) {
                break;
            }
        }
        std::string out;
        for (size_t i = 0; i < ticks.size();) {
            size_t run = 1;
            while (i + run < ticks.size() && ticks[i + run] == ticks[i]) {
                ++run;
            }
            out += (out.empty() ? "" : " ") + ticks[i];
            if (run > 1) {
                out += "*" + std::to_string(run);
            }
            i += run;
        }
        return out;
    }
};

TEST(MusicTick, PlaysEachNoteTextAsItsTrace) {
    struct Case {
        std::string text;
        std::string trace;
    };
    const Case cases[] = {
        // The explosion: 99.2 Hz for exactly one tick, then silence and idle.
        {"mf o0 l64;g", "12027 -"},
        // A quarter at tempo 120: 9 ticks, 8 sounding and 1 silent; idle one tick after.
        {"C", "1126*8 -*2"},
        // ">" and "<" shift only the note that follows.
        {">C", "563*8 -*2"},
        {"<C", "2252*8 -*2"},
        {">C#", "532*8 -*2"},
        {"><C", "1126*8 -*2"},
        {"<>C", "2252*8 - 1126*8 -*2"},
        {">>", "563*8 -*2"},
        {">", "563*8 -*2"},
        {"<", "2252*8 -*2"},
        {">CC", "563*8 - 1126*8 -*2"},
        // The octave limits, and a sharp that does not pass the top note.
        {"O6>C", "282*8 -*2"},
        {"O0<C-", "18019*8 -*2"},
        {"O0C-", "18019*8 -*2"},
        {"O5>B#", "149*8 -*2"},
        {"O5>B", "149*8 -*2"},
        {"O6B+", "149*8 -*2"},
        // Sharps and flats right after the letter, at most one of each, "#" before "-".
        {"c#", "1063*8 -*2"},
        {"d-", "1063*8 -*2"},
        {"e+", "844*8 -*2"},
        {"C#-", "1126*8 -*2"},
        {"C-#", "1193*8 -*3"},
        // Numbers: a bare O is octave 0; out of range gives the default, not the current value.
        {"OC", "18019*8 -*2"},
        {"O7C", "1126*8 -*2"},
        {"O9C", "1126*8 -*2"},
        {"L8LC", "1126*8 -*2"},
        {"L8L0C", "1126*8 -*2"},
        {"T60T31C", "1126*8 -*2"},
        {"T60T256C", "1126*8 -*2"},
        {"L65600C", "1126 -"},
        {"L=abc;C", "1126*8 -*2"},
        // N: a note by number, or a pause; it takes all the digits.
        {"N0", "-*10"},
        {"N85", "-*10"},
        {"N1", "18019*8 -*2"},
        {"N84", "149*8 -*2"},
        {"N408", "-*10"},
        {"N49.", "1126*11 -*2"},
        // What is not a command is skipped, and reading it sounds nothing new.
        {"C8#", "1126*6 -"},
        {"XABC;D", "1003*8 -*2"},
        {"X;", "-*2"},
        {"P8C", "-*5 1126*8 -*2"},
        {"CL8", "1126*8 -*3"},
        {"MLCL8", "1126*10 -"},
        {"", "-"},
        {"  ;;.#19", "-*2"},
        // Lengths, dots and articulation.
        {"L1C", "1126*32 -*5"},
        {"MSL1C", "1126*27 -*10"},
        {"MLL1C", "1126*36 -"},
        {"L8C", "1126*5 -"},
        {"MSL8C", "1126*4 -*2"},
        {"T32L1C", "1126*120 -*18"},
        {"T32MSL1C", "1126*103 -*35"},
        {"C4.", "1126*11 -*2"},
        {"C4..", "1126*14 -*3"},
        {"MLC", "1126*9 -"},
        {"MSC", "1126*7 -*3"},
        {"MFC", "1126*8 -*2"},
        {"MNC", "1126*8 -*2"},
        {"M", "-*2"},
        {"T255L64CDE", "1126 1003 894 -"},
        {"T255L64C.", "1126 -"},
        // 16-bit tick counts: 76522 ticks keep their low 16 bits; a staccato product wraps.
        {"MLT32L1C" + std::string(22, '.'), "1126*10986 -"},
        {"MST32L1C" + std::string(23, '.'), "1126*35562 -*932"},
        // Only the first 255 characters are played.
        {std::string(254, ' ') + "C", "1126*8 -*2"},
        {std::string(255, ' ') + "C", "-*2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 12) + "..." : c.text);
        Sequencer sequencer;
        EXPECT_EQ(sequencer.Trace(c.text), c.trace);
    }
}

TEST(MusicTick, FollowsTheDefaultsAfterAPieceThatChangedThem) {
    Sequencer sequencer;
    EXPECT_EQ(sequencer.Trace("O2 L8 MS T60 E"), "3576*7 -*3");
    EXPECT_EQ(sequencer.music.State().octave, 2);
    EXPECT_EQ(sequencer.Trace("C"), "1126*8 -*2");
}

TEST(PlayMusic, ReplacesASoundingNoteAtOnce) {
    Sequencer sequencer;
    sequencer.music.PlayMusic("O2 T32 L1 E");
    for (int tick = 0; tick < 3; ++tick) {
        sequencer.music.MusicTick();
    }
    EXPECT_EQ(sequencer.Sounding(), "3576");
    sequencer.music.PlayMusic("D");
    // Silent at once, before any tick; the new piece starts at the next tick, from the defaults.
    EXPECT_EQ(sequencer.Sounding(), "-");
    const MusicState state = sequencer.music.State();
    EXPECT_EQ(state.position, 1);
    EXPECT_EQ(state.toneTicks, 0);
    EXPECT_EQ(state.gapTicks, 0);
    sequencer.music.MusicTick();
    EXPECT_EQ(sequencer.Sounding(), "1003");
}

TEST(StopMusic, LeavesItIdleAndSilentForAPieceStartedRightAfter) {
    Sequencer sequencer;
    sequencer.music.PlayMusic("MLC");
    sequencer.music.MusicTick();
    sequencer.music.StopMusic();
    EXPECT_TRUE(sequencer.music.IsIdle());
    EXPECT_EQ(sequencer.Sounding(), "-");
    EXPECT_EQ(sequencer.Trace("mf o0 l64;g"), "12027 -");
}

TEST(InitMusic, HooksTheTickAndJoinsTheExitChainThatItsHandlerRestores) {
    HeadlessHost host;
    Runtime runtime(host);
    bool olderRan = false;
    runtime.exitProc = [&] { olderRan = true; };
    MusicPlayer music(runtime);
    music.InitMusic();
    EXPECT_TRUE(host.periodicTickRunning());
    EXPECT_EQ(music.noteTable()[83], 149);
    // The tick now plays a piece on the host's own clock.
    music.PlayMusic("mf o0 l64;g");
    host.SleepUntil(3 * kPcTimerTickMicros);
    ASSERT_EQ(host.speakerChanges().size(), 2u);
    EXPECT_EQ(host.speakerChanges()[0].micros, 54925);
    EXPECT_EQ(host.speakerChanges()[0].divisor, 12027);
    EXPECT_EQ(host.speakerChanges()[1].micros, 109850);
    EXPECT_EQ(host.speakerChanges()[1].divisor, 0);

    music.PlayMusic("MLT32L1C");
    host.SleepUntil(5 * kPcTimerTickMicros);
    EXPECT_EQ(host.speakerDivisor(), 1126);
    runtime.exitProc();
    EXPECT_EQ(host.speakerDivisor(), 0);
    EXPECT_FALSE(host.periodicTickRunning());
    ASSERT_TRUE(runtime.exitProc);
    runtime.exitProc();
    EXPECT_TRUE(olderRan);
}

}  // namespace
}  // namespace brakmor
