// The settings file as a table of lines: what each sets, what is reported, what is kept (never
// more than the reader reads back), and which keys a change of the run carries into a file that
// another window changed meanwhile.
#include "hosts/user/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

// Feeds text to ParseSettings and checks what comes back: the settings, the problems with their
// line numbers, and the lines to keep. FormatSettings turns settings and kept lines into text
// again, which is parsed once more to show that the round trip neither loses nor adds anything.
// ChangedSettings and TakeSettings are then used as a pair, the first naming the keys that differ
// and the second copying just those into another UserSettings. Expected values start from a
// default UserSettings and set only the fields the text changes. Everything happens on strings in
// memory; the name given to ParseSettings serves as the start of its messages.
TEST(UserSettings, GoodLinesSetTheirSettings) {
    const std::string text =
        "# my own note\n"
        "window-size = 1280x960\n"
        "  window-position=  -300 , 40  \r\n"
        "display = 1\n"
        "fullscreen = yes\n"
        "volume = 0\n"
        "mute = yes\n"
        "ticks-per-second = 120\n"
        "extra-keys = no\n";
    const ParsedSettings parsed = ParseSettings(text, "s.conf");
    EXPECT_TRUE(parsed.problems.empty());
    UserSettings expected;
    expected.windowWidth = 1280;
    expected.windowHeight = 960;
    expected.windowPosition = WindowPosition{-300, 40};
    expected.display = 1;
    expected.fullscreen = true;
    expected.volume = 0;
    expected.muted = true;
    expected.ticksPerSecond = 120;
    expected.extraKeys = false;
    EXPECT_EQ(parsed.settings, expected);
    // Lines that were understood are not kept, because FormatSettings writes each setting itself;
    // keeping them too would give the key twice in the next file.
    EXPECT_EQ(parsed.keptLines, std::vector<std::string>{"# my own note"});
}

TEST(UserSettings, EmptyFileAndWordsGiveTheDefaults) {
    EXPECT_EQ(ParseSettings("", "s").settings, UserSettings{});
    // The words auto and centred stand for the defaults themselves, and the blank line at the end
    // is neither a problem nor a kept line.
    const ParsedSettings parsed =
        ParseSettings("window-size = auto\nwindow-position = centred\n\n", "s");
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.settings, UserSettings{});
}

// Some editors begin a UTF-8 file with a byte order mark; it is no part of the first line.
TEST(UserSettings, AByteOrderMarkAtTheStartIsPassedOver) {
    // A hex escape runs on for as long as hex digits follow. The v ends the last one here; a key
    // beginning with a to f would need the string split after the mark.
    const ParsedSettings parsed = ParseSettings("\xEF\xBB\xBFvolume = 40\r\nmute = yes\r\n", "s");
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
    EXPECT_EQ(parsed.settings.volume, 40);
    EXPECT_TRUE(parsed.settings.muted);
}

TEST(UserSettings, EachBadLineIsReportedAndLeavesItsDefault) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Two kinds of report: a line without a known key is passed over, while a known key with a bad
    // value names the values it takes and stays at its default. Several values lie just outside
    // their range, such as 101 for 0 to 100, -1 for 0 to 63 and 0 for 1 to 1000.
    const std::vector<Case> cases = {
        {"volume 60", "s.conf:2: expected \"key = value\", found no '='; the line is passed over"},
        {"colour = red",
         "s.conf:2: unknown setting 'colour'; expected one of window-size, window-position, "
         "display, fullscreen, volume, mute, ticks-per-second, extra-keys; the line is passed "
         "over"},
        {"volume = 101",
         "s.conf:2: '101' is no value for volume: expected a whole number from 0 to 100; volume "
         "stays at its default"},
        {"volume = 5x",
         "s.conf:2: '5x' is no value for volume: expected a whole number from 0 to 100; volume "
         "stays at its default"},
        {"volume =",
         "s.conf:2: '' is no value for volume: expected a whole number from 0 to 100; volume stays "
         "at its default"},
        {"mute = on",
         "s.conf:2: 'on' is no value for mute: expected yes or no; mute stays at its default"},
        {"window-size = 100x100",
         "s.conf:2: '100x100' is no value for window-size: expected WIDTHxHEIGHT from 320x240 "
         "to 16384x16384, or auto; window-size stays at its default"},
        {"window-size = 800",
         "s.conf:2: '800' is no value for window-size: expected WIDTHxHEIGHT from 320x240 to "
         "16384x16384, or auto; window-size stays at its default"},
        {"window-position = 10;20",
         "s.conf:2: '10;20' is no value for window-position: expected X,Y in pixels, or centred; "
         "window-position stays at its default"},
        {"display = -1",
         "s.conf:2: '-1' is no value for display: expected a display number from 0 to 63; display "
         "stays at its default"},
        {"ticks-per-second = 0",
         "s.conf:2: '0' is no value for ticks-per-second: expected a whole number from 1 to "
         "1000; ticks-per-second stays at its default"},
        {"fullscreen = 99999999999999999999",
         "s.conf:2: '99999999999999999999' is no value for fullscreen: expected yes or no; "
         "fullscreen stays at its default"},
    };
    for (const Case& c : cases) {
        // Line 1 sets something good, line 2 is bad, line 3 is good again.
        const ParsedSettings parsed =
            ParseSettings("extra-keys = no\n" + c.line + "\nfullscreen = yes\n", "s.conf");
        // Must stop the test on failure, since the next lines read problems[0].
        ASSERT_EQ(parsed.problems.size(), 1u) << c.line;
        EXPECT_EQ(parsed.problems[0].line, 2) << c.line;
        EXPECT_EQ(parsed.problems[0].message, c.message);
        UserSettings expected;
        expected.extraKeys = false;
        expected.fullscreen = true;  // a bad line does not count: line 3 is no repeat
        EXPECT_EQ(parsed.settings, expected) << c.line;
        // The bad line is kept as a comment, so the user's text survives a rewrite without being
        // reported again at the next start.
        EXPECT_EQ(parsed.keptLines, std::vector<std::string>{"# not understood, kept: " + c.line});
    }
}

TEST(UserSettings, ASettingGivenTwiceKeepsTheFirst) {
    const ParsedSettings parsed = ParseSettings("volume = 30\nvolume = 80\n", "s.conf");
    EXPECT_EQ(parsed.settings.volume, 30);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].message,
              "s.conf:2: volume is set already on line 1, which counts; this line is passed over");
}

TEST(UserSettings, AWrittenFileReadsBackAndKeepsWhatItCouldNotRead) {
    const ParsedSettings first =
        ParseSettings("# mine\nvolume = loud\nwindow-size = 800x600\n", "s");
    UserSettings changed = first.settings;
    changed.muted = true;
    // "loud" is no volume, so the default of 100 is written, with the user's line kept as a
    // comment.
    const std::string written = FormatSettings(changed, first.keptLines);
    // Every setting is written under a comment that names its values.
    EXPECT_NE(written.find("# The speaker's volume in per cent (F9 quieter, F10 louder): 0 to "
                           "100\nvolume = 100\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("window-size = 800x600\n"), std::string::npos);
    const ParsedSettings again = ParseSettings(written, "s");
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.settings, changed);
    // The kept lines stay once, however often the file is written.
    EXPECT_EQ(again.keptLines,
              (std::vector<std::string>{"# mine", "# not understood, kept: volume = loud"}));
    // Writing a second time gives the same bytes. That holds only if ParseSettings leaves out the
    // comments FormatSettings writes above each setting; if they came back as kept lines, the file
    // would grow with every save.
    EXPECT_EQ(FormatSettings(again.settings, again.keptLines), written);
}

TEST(UserSettings, AFileOfRubbishIsWrittenBackWithinWhatItsReaderReads) {
    // 30000 lines of "x": each kept as a comment 12 times its own length.
    std::string text = "volume = 50\n";
    for (int i = 0; i < 30000; ++i) {
        text += "x\n";
    }
    // Each "x" becomes a comment of 25 characters and a line break, so keeping all 30000 would
    // take 780,000 bytes.
    const ParsedSettings parsed = ParseSettings(text, "s.conf");
    size_t leftOut = 0;
    const std::string written = FormatSettings(parsed.settings, parsed.keptLines, &leftOut);
    EXPECT_LE(written.size(), kMaxSettingsBytes);
    // A kept line takes 26 bytes here, so a gap of 64 or more would mean that lines were dropped
    // which still had room.
    EXPECT_GT(written.size(), kMaxSettingsBytes - 64) << "as many kept lines as fit";
    EXPECT_GT(leftOut, 0u);
    const ParsedSettings again = ParseSettings(written, "s.conf");
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.settings.volume, 50);
    // The lines read back and the lines left out add up to all that were kept, so none is lost
    // uncounted.
    EXPECT_EQ(again.keptLines.size(), parsed.keptLines.size() - leftOut);
    // Kept once more, each line is as it was: never marked a second time.
    size_t none = 1;
    EXPECT_EQ(FormatSettings(again.settings, again.keptLines, &none), written);
    // Starts at 1 to show that FormatSettings sets the count to 0 when every line fits, rather
    // than leaving it alone.
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(again.keptLines.front(), "# not understood, kept: x");
}

TEST(UserSettings, OnlyTheKeysARunChangedGoOverAnotherWindowsFile) {
    UserSettings before;  // what this run started from
    before.volume = 80;
    UserSettings theirs = before;  // the file, as another window left it
    theirs.fullscreen = true;
    theirs.windowPosition = WindowPosition{10, 20};
    struct Case {
        const char* what;
        void (*change)(UserSettings&);
        std::vector<std::string_view> keys;
    };
    // The keys are compared in order, and that order is the settings' own, not the order of the
    // changes: muted is set first below, yet window-size comes before mute.
    const std::vector<Case> cases = {
        {"nothing", [](UserSettings&) {}, {}},
        {"three steps down", [](UserSettings& s) { s.volume = 50; }, {"volume"}},
        {"muted and resized",
         [](UserSettings& s) {
             s.muted = true;
             // Width and height are two fields under one key, so changing both names window-size
             // once.
             s.windowWidth = 800;
             s.windowHeight = 600;
         },
         {"window-size", "mute"}},
        {"moved to the second display",
         [](UserSettings& s) {
             s.display = 1;
             // The other window has stored 10,20 for the same key; the position this run changed
             // replaces it.
             s.windowPosition = WindowPosition{2000, 100};
         },
         {"window-position", "display"}},
    };
    for (const Case& c : cases) {
        UserSettings mine = before;
        c.change(mine);
        const std::vector<std::string_view> keys = ChangedSettings(before, mine);
        EXPECT_EQ(keys, c.keys) << c.what;
        UserSettings merged = theirs;
        // In the muted and resized case, merged takes 800x600 and mute from mine but keeps the
        // other window's fullscreen and position. Copying all of mine would turn fullscreen off
        // again.
        TakeSettings(merged, mine, keys);
        // The other window's file with this run's change made to it, and nothing else.
        UserSettings expected = theirs;
        c.change(expected);
        EXPECT_EQ(merged, expected) << c.what;
    }
}

}  // namespace
}  // namespace brakmor
