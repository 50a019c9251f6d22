// Golden files: their text, their errors, the screen digest, and what a comparison says. The
// games themselves are the golden.* tests, which run brakmor-run on tests/golden/.
#include "tools/golden.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brakmor {
namespace {

// The stored game the tests below share: they write it out, read it back and alter copies of it.
// The expected messages quote its numbers, so a changed value here has to be changed there too.
Golden SampleGolden() {
    Golden golden;
    golden.status = 0;
    golden.lastTick = 400;
    golden.screens = {{1, 0x0123456789abcdefull}, {200, 0xfedcba9876543210ull}, {400, 42}};
    golden.state = R"({"accelerator":0,"score":700,"clock":0.0})";
    golden.resultDigest = 0x00000000ffffffffull;
    // Row 3 is left out, and row 4 begins with blanks and a character of three UTF-8 bytes, so
    // reading back must keep row numbers, leading blanks and bytes beyond ASCII.
    golden.result = {{1, "Du hast verloren"}, {2, "Punkte : 700"}, {4, "  \xE2\x96\x88 indented"}};
    // Each entry is tick, microseconds and divisor, where divisor 0 is silence and is written as
    // "off". Two changes may share a tick, unlike the screens, whose ticks must grow.
    golden.speaker = {
        {120, 1200000, 12027}, {120, 1254925, 0}, {300, 3000000, 12027}, {300, 3054925, 0}};
    return golden;
}

TEST(GoldenFile, ReadsBackWhatItWrites) {
    const Golden golden = SampleGolden();
    const std::string text = FormatGolden(golden, "first line\nsecond line");
    // Each line of the note gets its own "# " ahead of the "golden 1" line. The parser has to skip
    // them, or the comparison at the end would fail.
    EXPECT_TRUE(text.starts_with("# first line\n# second line\ngolden 1\n")) << text;
    // The newlines on both sides pin the whole line, including the digest's leading zero: a digest
    // shorter than 16 digits is refused on reading.
    EXPECT_NE(text.find("\nscreen 1 0123456789abcdef\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nspeaker 120 1254925 off\n"), std::string::npos) << text;
    EXPECT_EQ(ParseGolden(text, "game.golden"), golden);
}

TEST(GoldenFile, ABadFileIsNamedWithItsLine) {
    const std::string head = "golden 1\nstatus 0\n";
    const std::pair<std::string, std::string> cases[] = {
        {"# only a comment\n", "game.golden: no \"golden 1\" line, not a golden file"},
        {"brakmor-recording 1\n",
         "game.golden:1: not a golden file: its first line must be \"golden 1\""},
        {"# a comment\ngolden 2\n",
         "game.golden:2: a golden file of version 2, newer than this one reads"},
        {head + "screen 10 12345\n",
         "game.golden:3: expected a digest of 16 hexadecimal digits, not '12345'"},
        {head + "screen x 0123456789abcdef\n", "game.golden:3: expected a tick, not 'x'"},
        {head + "screen 10 0123456789abcdef\nscreen 10 0123456789abcdef\n",
         "game.golden:4: the screen ticks must grow from line to line"},
        {head + "speaker 5 100 loud\n", "game.golden:3: expected a divisor or off, not 'loud'"},
        {head + "speaker 5 100 0\n", "game.golden:3: expected a divisor or off"},
        {head + "music 5\n", "game.golden:3: \"music\" is no line of a golden file"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            ParseGolden(text, "game.golden");
            ADD_FAILURE() << "read without complaint";
        } catch (const GoldenError& error) {
            // The message is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(GoldenDigest, OnePixelOrOneColourChangesIt) {
    auto video = std::make_unique<Video>();
    video->mode = VideoMode::Graphics;
    const uint64_t sea = ScreenDigest(*video);
    EXPECT_EQ(ScreenDigest(*video), sea);
    // Pixels count from 0, so this is the last one of a 640 by 350 picture; a digest that stopped
    // short would miss it.
    video->graphics.At(639, 349) = 1;
    const uint64_t onePixel = ScreenDigest(*video);
    EXPECT_NE(onePixel, sea);
    // Flipping the lowest bit changes the value whatever it was.
    video->graphics.palette[1].b ^= 1;
    EXPECT_NE(ScreenDigest(*video), onePixel);
    video->mode = VideoMode::Text;
    const uint64_t text = ScreenDigest(*video);
    // Text cells count from 1, unlike pixels, so this is the last cell of 80 by 25.
    video->text.At(80, 25).character = 'x';
    EXPECT_NE(ScreenDigest(*video), text);
}

TEST(GoldenCompare, NamesTheTickAndWhatDiffers) {
    struct Case {
        const char* name;
        std::function<void(Golden&)> change;
        std::vector<std::string> said;
    };
    // Messages count speaker changes from 1, so speaker[2] is named as change 3.
    const Case cases[] = {
        {"the same game", [](Golden&) {}, {}},
        {"one screen",
         [](Golden& g) { g.screens[1].digest ^= 1; },
         {"tick 200: the screen differs (digest now fedcba9876543211, stored fedcba9876543210)"}},
        {"a shorter game",
         [](Golden& g) {
             // The shorter game gives two messages, one for its end and one for the stored screen
             // at 400 that has no partner.
             g.lastTick = 300;
             g.screens.pop_back();
         },
         {"tick 300: the game ends after tick 300, stored 400",
          "tick 400: no screen to compare, the game ended before it"}},
        {"the exit status",
         [](Golden& g) { g.status = 255; },
         {"the exit status is 255, stored 0"}},
        {"two fields of the state",
         [](Golden& g) { g.state = R"({"accelerator":0,"score":1000,"clock":1.5})"; },
         {"the final state differs: score is 1000, stored 700; clock is 1.5, stored 0.0"}},
        {"a state of other fields",
         [](Golden& g) { g.state = R"({"score":700})"; },
         {R"(the final state differs: now {"score":700}, stored {"accelerator":0,"score":700,)"
          R"("clock":0.0})"}},
        {"a result row",
         [](Golden& g) { g.result[1].text = "Punkte : 800"; },
         {"the result screen differs in row 2: now \"Punkte : 800\", stored \"Punkte : 700\""}},
        {"a result row more",
         [](Golden& g) {
             // The stored game has no row 25, which compares as an empty text.
             g.result.push_back({25, "Fehler"});
         },
         {"the result screen differs in row 25: now \"Fehler\", stored \"\""}},
        {"the result's pixels alone",
         [](Golden& g) { g.resultDigest = 7; },
         {"the result screen's pixels differ with the same text (digest now 0000000000000007, "
          "stored 00000000ffffffff)"}},
        {"one speaker change",
         [](Golden& g) { g.speaker[2].divisor = 12000; },
         {"tick 300: speaker change 3 differs: now 12000 at 3000000 µs in tick 300, stored 12027 "
          "at 3000000 µs in tick 300 (4 changes now, 4 stored)"}},
        {"a speaker change later",
         [](Golden& g) {
             // All four changes move, but only the first is reported: 1200000 + 54945 = 1254945 in
             // tick 121, under the stored tick 120.
             for (GoldenSpeakerChange& c : g.speaker) {
                 c.tick += 1;
                 c.micros += 54945;
             }
         },
         {"tick 120: speaker change 1 differs: now 12027 at 1254945 µs in tick 121, stored "
          "12027 at 1200000 µs in tick 120 (4 changes now, 4 stored)"}},
        {"a speaker change more",
         [](Golden& g) {
             // With no stored partner, the message takes its tick from the new change.
             g.speaker.push_back({401, 4100000, 0});
         },
         {"tick 401: speaker change 5 is new: off at 4100000 µs (5 changes now, 4 stored)"}},
        {"a speaker change less",
         [](Golden& g) { g.speaker.pop_back(); },
         {"tick 300: speaker change 4 is missing: stored off at 3054925 µs (3 changes now, 4 "
          "stored)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Golden now = SampleGolden();
        c.change(now);
        // The stored game comes first; swapped arguments would turn "now" and "stored" round. The
        // whole list must match, so an extra message fails too.
        EXPECT_EQ(CompareGolden(SampleGolden(), now), c.said);
    }
}

TEST(GoldenTicks, TheFirstTheLastAndThreeBetween) {
    // A long game is cut into quarters, 400 giving 100, 200 and 300 between its ends. Short games
    // give fewer ticks, without repeats, as the file format needs growing screen ticks.
    EXPECT_EQ(DefaultGoldenTicks(400), (std::vector<int32_t>{1, 100, 200, 300, 400}));
    EXPECT_EQ(DefaultGoldenTicks(3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(DefaultGoldenTicks(1), (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace brakmor
