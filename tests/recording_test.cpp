// Recordings: the file format and its errors, and games recorded and replayed on the real
// program flow.
#include "game/recording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/recording_file.h"
#include "game/state_json.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

const std::string kHeader = "brakmor-recording 1\nprompt 0\nseed 7\npace 100\n";

TEST(RecordingFormat, ABadFileIsNamedWithItsLineAndWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Binary texts with zero bytes need an explicit length: from the bare literal, std::string
    // would stop at the first zero and lose both at the end of the 10. The prompt with a control
    // code is split into two literals because "\x012" would read the 2 as a further hex digit of
    // the escape.
    const std::vector<Case> cases = {
        {"empty", "", "game.rec:1: an empty file, not a Brakmor recording"},
        {"some other text", "hello\nworld\n",
         "game.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording 1\""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "game.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording 1\""},
        {"version 0", "brakmor-recording 0\n",
         "game.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording 1\""},
        {"version 01", "brakmor-recording 01\n",
         "game.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording 1\""},
        {"a byte order mark and then no recording", "\xEF\xBB\xBFhello\n",
         "game.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording 1\""},
        {"newer version", "brakmor-recording 2\nwhatever comes in version 2\n",
         "game.rec:1: a recording of format version 2, newer than this Brakmor reads (version 1)"},
        {"cut off in the first line", "brakmor-rec", "game.rec:1: cut off in the middle of a line"},
        {"only the first line", "brakmor-recording 1\n",
         "game.rec:2: cut off before the prompt line"},
        {"cut off before the pace", "brakmor-recording 1\nprompt 0\nseed 7\n",
         "game.rec:4: cut off before the pace line"},
        {"cut off in a header line", "brakmor-recording 1\nprompt 0\nse",
         "game.rec:3: cut off in the middle of a line"},
        {"no prompt line", "brakmor-recording 1\nseed 7\n",
         "game.rec:2: expected \"prompt\" and the line typed at the prompt"},
        {"a prompt with a control code",
         "brakmor-recording 1\nprompt 1\x01"
         "2\nseed 7\npace 100\n",
         "game.rec:2: the prompt line holds a character the console cannot type"},
        {"a prompt longer than a console line",
         "brakmor-recording 1\nprompt " + std::string(127, '1') + "\nseed 7\npace 100\n",
         "game.rec:2: the prompt line is longer than the console's 126 characters"},
        // The number input passes over blank lines, so no game ended its prompt with one.
        {"an empty prompt line", "brakmor-recording 1\nprompt \nseed 7\npace 100\n",
         "game.rec:2: the prompt line is blank, and a blank line does not end the prompt"},
        {"a blank prompt line", "brakmor-recording 1\nprompt  \t \nseed 7\npace 100\n",
         "game.rec:2: the prompt line is blank, and a blank line does not end the prompt"},
        {"a seed that is no number", "brakmor-recording 1\nprompt 0\nseed x\npace 100\n",
         "game.rec:3: expected \"seed\" and a number from 0 to 4294967295"},
        {"a seed beyond 32 bits", "brakmor-recording 1\nprompt 0\nseed 4294967296\npace 100\n",
         "game.rec:3: expected \"seed\" and a number from 0 to 4294967295"},
        {"pace 0", "brakmor-recording 1\nprompt 0\nseed 7\npace 0\n",
         "game.rec:4: expected \"pace\" and a number from 1 to 1000"},
        {"a key line with a bad tick", kHeader + "1:d\nx:d\n",
         "game.rec:6: 'x:d' has no tick number of 1 or more"},
        {"a key line with tick 0", kHeader + "0:d\n",
         "game.rec:5: '0:d' has no tick number of 1 or more"},
        {"a key line without a key", kHeader + "12\n", "game.rec:5: '12' is not TICK:KEY"},
        {"a key line with a bad key", kHeader + "5:nonsense\n",
         "game.rec:5: 'nonsense' is not a key name or one character"},
        // Bytes that are no text are quoted escaped, so the message itself is clean text.
        {"a key that is no UTF-8", kHeader + "5:\xFF\n",
         "game.rec:5: '\\xFF' is not a key name or one character"},
        {"a key that is a control code", kHeader + "5:\x1B[2J\n",
         "game.rec:5: '\\x1B[2J' is not a key name or one character"},
        {"a tick that is no UTF-8", kHeader + "\xC3(:d\n",
         "game.rec:5: '\\xC3(:d' has no tick number of 1 or more"},
        // A damaged key line is quoted by its first 80 bytes only, however long it is.
        {"a key line of 15 MB", kHeader + "5:" + std::string(15'000'000, 'x') + "\n",
         "game.rec:5: '" + std::string(80, 'x') + "'... is not a key name or one character"},
        {"a long line without a colon", kHeader + std::string(100, '7') + "\n",
         "game.rec:5: '" + std::string(80, '7') + "'... is not TICK:KEY"},
        {"a scan code beyond a byte", kHeader + "5:ext:256\n",
         "game.rec:5: '5:ext:256' needs a scan code 0 to 255"},
        {"ticks going back", kHeader + "9:d\n5:a\n",
         "game.rec:6: tick 5 comes before the tick of the key above it (9)"},
        {"cut off in a key line", kHeader + "1:d\n30:En",
         "game.rec:6: cut off in the middle of a line"},
        {"a key after the end", kHeader + "1:d\nend 5\n6:a\n",
         "game.rec:7: nothing but comments may follow the end line"},
        {"an end before the last key", kHeader + "9:d\nend 5\n",
         "game.rec:6: the game cannot end at tick 5, before the key of tick 9"},
    };
    // The case name goes into the trace, as a failed check in this loop would otherwise not tell
    // which text it was about.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Returning at all is the failure. An exception of another type is not caught here,
            // and GoogleTest then fails the whole test, so the remaining cases do not run.
            ParseRecording(c.text, "game.rec");
            ADD_FAILURE() << "read without complaint";
        } catch (const RecordingError& error) {
            // One side is a C string and the other a std::string, so this compares the characters
            // and not the pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(RecordingFormat, AFileThatIsNoRecordingIsRefusedBeforeItIsReadWhole) {
    ScratchFolder folder(false);
    // Nobody writes to this pipe, so a plain open for reading would block. A reader that opens
    // first and looks at the type afterwards hangs the test instead of failing it.
    ASSERT_EQ(::mkfifo("pipe.rec", 0600), 0);
    std::filesystem::create_directory("folder.rec");
    // Sparse files: the largest a recording may be, and one byte more.
    std::ofstream("largest.rec").close();
    // Growing a file this way fills it with zero bytes, which take no writing of 16 MiB. The zeros
    // hold no line feed, yet the expected message is the one for a wrong first line, not the one
    // for a line cut off, since they are not the beginning of the right line as "brakmor-rec" is.
    std::filesystem::resize_file("largest.rec", kMaxRecordingBytes);
    std::ofstream("too-large.rec").close();
    std::filesystem::resize_file("too-large.rec", kMaxRecordingBytes + 1);
    struct Case {
        const char* path;
        std::string message;
    };
    // Messages without a line number come from looking at the file itself, before its text is
    // parsed. The ":1:" of the last case shows that a file of exactly the limit is passed on to
    // the parser, so the limit is inclusive.
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file, so not a recording"},  // never ends
        {"pipe.rec", "pipe.rec: not a regular file, so not a recording"},    // opening waits
        {"folder.rec", "folder.rec: a folder, not a recording"},
        {"absent.rec", "absent.rec: cannot be read: No such file or directory"},
        {"too-large.rec", "too-large.rec: larger than 16 MiB, too large for a recording"},
        // Read whole, and then refused for what it holds.
        {"largest.rec",
         "largest.rec:1: not a Brakmor recording: its first line must be \"brakmor-recording "
         "1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadRecordingFile(c.path);
            ADD_FAILURE() << "read without complaint";
        } catch (const RecordingError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// One text holds the liberties the format allows: a CRLF line end, blank lines, comments, two keys
// on one tick, and an end at the same tick as the last key.
TEST(RecordingFormat, ReadsHeaderKeysCommentsAndTheEnd) {
    const std::string text =
        "brakmor-recording 1\r\n"
        "prompt   7\trest \xE2\x8C\x82\xC3\xA4\n"
        "seed 4294967295\n"
        "pace 250\n"
        "\n"
        "# the player turns right, fires, and an arrow key\n"
        "1:d\n"
        "1:a\n"
        "30:Enter\n"
        "31:ext:77\n"
        "40:code:0\n"
        "41:\xC3\xA4\n"
        "end 41\n"
        "# nothing after this\n";
    const Recording recording = ParseRecording(text, "game.rec");
    // Exactly one space parts the word "prompt" from its text, so of the three spaces two belong
    // to the prompt. The file is UTF-8 but the recording holds code page 437 bytes: U+2302 becomes
    // 0x7F and U+00E4 becomes 0x84.
    EXPECT_EQ(recording.promptLine, "  7\trest \x7F\x84");
    // The largest seed that is accepted; one more is refused in the test of bad files.
    EXPECT_EQ(recording.seed, 4294967295u);
    EXPECT_EQ(recording.ticksPerSecond, 250);
    // A key is held as the bytes the console gives: an extended key is a zero and then its scan
    // code, so ext:77 is a zero and 'M' (77), while code:0 is a zero alone. Both need a
    // std::string with a length, because a C string ends at the zero.
    const std::vector<KeyAtTick> keys = {
        {1, "d"},    {1, "a"}, {30, "\r"}, {31, std::string("\0M", 2)}, {40, std::string(1, '\0')},
        {41, "\x84"}};
    EXPECT_EQ(recording.keys, keys);
    EXPECT_EQ(recording.endTick, 41);

    std::ostringstream written;
    // The writer must turn the code page bytes back into text that parses to the same prompt,
    // leading spaces and tab included. TickPlayed follows Begin because a writer may hold its
    // header back until a tick has run, as the file tests further down require. End is not called,
    // and the text still parses.
    RecordingWriter writer(written);
    writer.Begin(recording.promptLine, recording.seed, 250);
    writer.TickPlayed(1);
    EXPECT_EQ(ParseRecording(written.str(), "again.rec").promptLine, recording.promptLine);
    // The end line may be missing. The recording is then valid, and endTick stays empty instead of
    // taking the last key's tick.
    EXPECT_FALSE(ParseRecording(kHeader, "game.rec").endTick.has_value());
    // A byte order mark before the first line, as some editors write, is passed over.
    EXPECT_EQ(ParseRecording("\xEF\xBB\xBF" + text, "game.rec"), recording);
}

// Covers all 512 keys: the 256 single codes and the 256 pairs of a zero and a scan code. The names
// must keep the two kinds apart, or a lone zero or a scan code that is also a letter would read
// back as a different key.
TEST(KeyWords, EveryCodeAndExtendedKeyReadsBackAsItsName) {
    std::vector<std::string> keys;
    for (int code = 0; code < 256; ++code) {
        keys.emplace_back(1, static_cast<char>(code));
        keys.push_back(std::string(1, '\0') + static_cast<char>(code));
    }
    for (const std::string& codes : keys) {
        // ParseKeyWord reads TICK:KEY and not a bare name, so any valid tick is put in front.
        const std::string word = "12:" + KeyName(codes);
        SCOPED_TRACE(word);
        std::string error;
        // A bad word is reported by an empty result and the error text, not by an exception. The
        // assertion after it has to stop the test before the result is dereferenced.
        const std::optional<KeyAtTick> key = ParseKeyWord(word, error);
        ASSERT_TRUE(key.has_value()) << error;
        EXPECT_EQ(key->tick, 12);
        EXPECT_EQ(key->codes, codes);
    }
    EXPECT_EQ(KeyName("d"), "d");
    EXPECT_EQ(KeyName("\r"), "Enter");
    EXPECT_EQ(KeyName(std::string("\0H", 2)), "ext:72");
    // Codes that are visible characters are named by their UTF-8 text, while other codes without a
    // name of their own are written as a number, as the next check shows.
    EXPECT_EQ(KeyName("\x99"), "\xC3\x96");  // the O with umlaut
    EXPECT_EQ(KeyName("\x04"), "code:4");
    // A script is many such words parted by spaces or line ends. A word holds one key, so "2:dd"
    // is refused, here with an exception and not with an error text.
    EXPECT_EQ(ParseKeyScript("1:d  30:Enter\n31:Space").size(), 3u);
    EXPECT_THROW(ParseKeyScript("1:d 2:dd"), RecordingError);
}

// A path that cannot be opened gives an empty string, just as an empty file does. Tests that care
// about the difference check for existence separately.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Recording, TheFileIsMadeOnlyOnceTheFirstTickHasRun) {
    ScratchFolder folder(false);
    const std::string kept = kHeader + "1:d\nend 5\n";
    std::ofstream("kept.rec") << kept;
    std::filesystem::create_symlink("kept.rec", "link.rec");
    ASSERT_EQ(::mkfifo("pipe.rec", 0600), 0);
    std::filesystem::create_directory("folder");
    // The four paths are a free name, an existing recording, a link to that recording, and a pipe
    // without a reader, where a plain open for writing would wait.
    for (const char* path : {"new.rec", "kept.rec", "link.rec", "pipe.rec"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RecordingPathProblem(path), std::nullopt);
        // The first round ends the writer without a Begin. The second has the header and a key
        // waiting but no TickPlayed, and that call is the one that opens the file.
        for (const bool headerWritten : {false, true}) {
            // A game ended at the prompt, or after it but before its first tick (a picture
            // missing, the window closed at the mission text): nothing made, emptied, removed.
            RecordingWriter writer{std::filesystem::path(path)};
            if (headerWritten) {
                writer.Begin("0", 7, 100);
                writer.KeyRead(1, 'd');  // read by a first tick that was broken off
            }
            // Ending with tick 0 must not create the file in order to write an end line. A writer
            // that never began also counts as not failed, so there is nothing to report.
            writer.End(0);
            EXPECT_FALSE(writer.begun());
            EXPECT_FALSE(writer.failed());
        }
        // Of the four only the free name may still be absent. For the link this follows through to
        // kept.rec, which is why the link itself is checked below.
        EXPECT_EQ(std::filesystem::exists(path), std::string(path) != "new.rec");
        EXPECT_EQ(FileText("kept.rec"), kept);
        EXPECT_TRUE(std::filesystem::is_symlink("link.rec"));
        EXPECT_TRUE(std::filesystem::is_fifo("pipe.rec"));
    }
    // The path is taken from the folder current when the writer is made; the file is there,
    // header and all, as soon as the first tick has run.
    {
        // The writer has to turn the relative path into a full one here. The change of folder
        // comes before the first tick on purpose: a path looked up when the file is opened would
        // create folder/link.rec, which the last check rules out.
        RecordingWriter writer{std::filesystem::path("link.rec")};
        std::filesystem::current_path("folder");
        writer.Begin("0", 7, 100);
        writer.KeyRead(1, 'a');
        // The key has been handed over but its tick has not finished, so the old recording must
        // still be whole.
        EXPECT_EQ(FileText("../kept.rec"), kept);
        writer.TickPlayed(1);
        EXPECT_TRUE(writer.begun());
        // The first finished tick replaces the old text through the link and brings out the header
        // with the key held back. It is readable from outside while the writer is still open, so a
        // program that stops suddenly leaves a usable recording.
        EXPECT_EQ(FileText("../kept.rec"), kHeader + "1:a\n");
        writer.End(1);
        EXPECT_FALSE(writer.failed());
        // The checks that follow use paths relative to the scratch folder again.
        std::filesystem::current_path("..");
    }
    EXPECT_TRUE(std::filesystem::is_symlink("link.rec"));
    EXPECT_EQ(FileText("kept.rec"), kHeader + "1:a\nend 1\n");
    EXPECT_FALSE(std::filesystem::exists("folder/link.rec"));
}

// Only a recording (or nothing) is written over: never a picture or any other file, which a
// mistyped --record would otherwise destroy.
TEST(Recording, APathIsRefusedUnlessItIsFreeEmptyOrARecording) {
    ScratchFolder folder(false);
    std::filesystem::create_directory("folder");
    // The first line must be the whole of a recording's first line, with its line end. "notes.txt"
    // begins with the right words but goes on, and "cut.rec" has no line end, so both are kept.
    // "newer.rec" may be written over although the parser here cannot read version 2.
    const std::pair<const char*, std::string> files[] = {
        {"recording.rec", kHeader + "end 1\n"},
        {"newer.rec", "brakmor-recording 2\r\n"},
        {"marked.rec", "\xEF\xBB\xBF" + kHeader},
        {"empty.rec", ""},
        {"Bang.dat", std::string("\x64\x00\x32\x00\x00\xff", 6)},
        {"notes.txt", "brakmor-recording 1 is the first line of a recording\n"},
        {"leading-zero.rec", "brakmor-recording 01\n"},
        {"cut.rec", "brakmor-recording 1"},
    };
    for (const auto& [name, text] : files)
        std::ofstream(name, std::ios::binary) << text;
    const std::string notRecording = "it is no recording, and only a recording is written over";
    // An empty optional means the path may be used. Otherwise it holds just the reason, without
    // the path. The last three reasons are the system's own error texts.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"absent.rec", std::nullopt},
        {"recording.rec", std::nullopt},
        {"newer.rec", std::nullopt},
        {"marked.rec", std::nullopt},
        {"empty.rec", std::nullopt},
        {"/dev/null", std::nullopt},  // keeps nothing a recording could destroy
        {"Bang.dat", notRecording},
        {"notes.txt", notRecording},
        {"leading-zero.rec", notRecording},
        {"cut.rec", notRecording},
        {"folder", "Is a directory"},
        {"no/such/folder/game.rec", "No such file or directory"},
        {"recording.rec/game.rec", "Not a directory"},
    };
    for (const auto& [path, problem] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RecordingPathProblem(path), problem);
    }
}

// A file that cannot take the recording is a failure the programs report, with the reason.
TEST(Recording, AFileThatCannotBeWrittenIsAFailureWithItsReason) {
    ScratchFolder folder(false);
    ASSERT_EQ(::mkfifo("pipe.rec", 0600), 0);
    // Linux's /dev/full opens normally and fails when written to, while the pipe fails at the
    // opening itself. The two cases so reach the writer's failure from both steps.
    const std::pair<const char*, std::string> cases[] = {
        {"/dev/full", "No space left on device"},
        {"pipe.rec", "No such device or address"},  // no reader: opening never waits for one
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        RecordingWriter writer{std::filesystem::path(path)};
        writer.Begin("0", 7, 100);
        writer.TickPlayed(1);
        // Calling End after a failure has to be harmless and must leave a reason to read.
        writer.End(1);
        // Here begun tells that the first tick was reached and the writing tried, not that it
        // worked. A program has to ask failed as well.
        EXPECT_TRUE(writer.begun());
        EXPECT_TRUE(writer.failed());
        EXPECT_EQ(writer.failure(), reason);
    }
}

// A game played on the headless host and recorded; the recording's text and the final state.
struct Recorded {
    std::string text;
    std::string finalState;
    std::vector<std::string> states;  // after each tick
    // The games below end with 0 when they finish normally and with 255 when they are broken off
    // or left waiting for a key.
    int status = 0;
};

// Plays the game with a writer on a string stream and notes the state after each tick. The run is
// left pointing at the writer and the result in here, which end with this call, so give each call
// a GameRun of its own.
Recorded RecordGame(GameRun& run, const std::string& prompt) {
    ScratchFolder folder;
    HeadlessMachine m;
    std::ostringstream out;
    RecordingWriter writer(out);
    run.recorder = &writer;
    Recorded recorded;
    run.afterTick = [&](Machine& machine, int32_t) {
        recorded.states.push_back(GameStateJson(machine.game));
    };
    recorded.status = run.Play(m, prompt);
    // The writer still exists here, so the end line must have been written during Play and not by
    // the writer's destructor.
    recorded.text = out.str();
    recorded.finalState = GameStateJson(m->game);
    return recorded;
}

// Plays a recording and collects the same things as RecordGame, so the two results can be compared
// field by field. Neither a prompt nor a seed is given: both have to come from the recording. The
// recording is held by pointer and must last until Play returns, which a temporary in the caller's
// argument does.
Recorded ReplayGame(const Recording& recording, GameRun& run) {
    ScratchFolder folder;
    HeadlessMachine m;
    run.replay = &recording;
    Recorded replayed;
    run.afterTick = [&](Machine& machine, int32_t) {
        replayed.states.push_back(GameStateJson(machine.game));
    };
    replayed.status = run.Play(m);
    replayed.finalState = GameStateJson(m->game);
    return replayed;
}

TEST(Recording, WritesTheKeysAsTheTicksReadThem) {
    GameRun run;
    run.seed = 99;
    // The mission text's wait takes the zero alone and leaves the scan code, 'd', in the keyboard.
    // Tick 1 reads it, so the text below has "1:d" though no key is typed for that tick.
    run.missionKey = std::string("\0d", 2);  // its scan code is the first key of the game
    run.keys = {{5, "da"},                   // two keys before one tick are read on two ticks
                {20, std::string("\0M", 2)},
                {30, "\r"},
                {40, "\x1b"}};
    // The Enter in front is a blank line the prompt passes over, so it is not recorded. The line
    // kept is "  3 rest", which gives three spaces after the word "prompt".
    const Recorded recorded = RecordGame(run, "\r  3 rest");
    EXPECT_EQ(recorded.status, 0);
    // The ticks are those of reading, not of typing: "da" typed for tick 5 becomes 5:d and 6:a.
    // The two bytes of an extended key are read together on one tick, hence the single 20:ext:77.
    EXPECT_EQ(recorded.text,
              "brakmor-recording 1\n"
              "prompt   3 rest\n"
              "seed 99\n"
              "pace 100\n"
              "1:d\n"
              "5:d\n"
              "6:a\n"
              "20:ext:77\n"
              "30:Enter\n"
              "40:Esc\n"
              "end 40\n");
}

TEST(Recording, ReplaysTheGameTickForTick) {
    GameRun run;
    run.seed = 12345;
    // Entries with two keys, such as "ww" for tick 95, are read on 95 and 96, so the replay has to
    // follow the recorded ticks. Esc at tick 300 ends the game.
    run.keys = {{1, "d"},
                {40, "\r"},
                {70, "a"},
                {90, "\r"},
                {95, "ww"},
                {120, "x\r"},
                {150, std::string("\0K", 2)},
                {160, "d"},
                {300, "\x1b"}};
    const Recorded played = RecordGame(run, "2");
    const Recording recording = ParseRecording(played.text, "game.rec");
    GameRun replay;
    const Recorded replayed = ReplayGame(recording, replay);
    EXPECT_EQ(replayed.status, played.status);
    // Comparing the whole list finds a difference in any tick, and in the number of ticks, even if
    // both games happen to end alike.
    EXPECT_EQ(replayed.states, played.states);
    EXPECT_EQ(replayed.finalState, played.finalState);
}

TEST(Recording, AGameBrokenOffEndsWithItsLastWholeTickAndReplaysToIt) {
    GameRun run;
    run.keys = {{1, "d"}};
    // The break is asked for before tick 50, which is then not finished. The last whole tick is
    // 49, so the end line says 49 and there are 49 states.
    run.beforeTick = [](Machine& machine, int32_t tick) {
        if (tick == 50)
            static_cast<HeadlessHost&>(machine.host).RequestBreak();
    };
    const Recorded played = RecordGame(run, "0");
    EXPECT_EQ(played.status, 255);
    EXPECT_TRUE(played.text.ends_with("\n1:d\nend 49\n")) << played.text;

    GameRun replay;
    const Recorded replayed = ReplayGame(ParseRecording(played.text, "broken.rec"), replay);
    EXPECT_EQ(replayed.status, 0);  // the replay ends with the result and the final Enter
    // Checks the number on its own first, so a replay of the wrong length is not reported as a
    // dump of all the states.
    ASSERT_EQ(replayed.states.size(), 49u);
    EXPECT_EQ(replayed.states, played.states);
}

// Keys still waiting when the game ends are read by the result line; the recording keeps them
// at the last tick, so that its replay ends as the game did. A lone 0 there takes the runner's
// one closing Enter as its scan code, and the run ends as one left waiting (255).
TEST(Recording, KeysLeftAtTheEndAreKeptSoTheReplayEndsAlike) {
    struct Case {
        const char* name;
        std::string codes;  // all before tick 5, whose key step reads the first
        std::string keptLines;
        int status;
    };
    // The recording keeps the leftover keys on tick 5 too, unlike keys typed together during play,
    // which move on to later ticks. The zeros need explicit lengths again, and "\x1b" is parted
    // from "a" because a is a hex digit and would become part of the escape.
    const Case cases[] = {
        {"Esc and a lone 0", std::string("\x1b\0", 2), "5:Esc\n5:code:0\n", 255},
        {"Esc, a letter and a lone 0",
         std::string("\x1b"
                     "a\0",
                     3),
         "5:Esc\n5:a\n5:code:0\n", 255},
        {"Esc and Enter", "\x1b\r", "5:Esc\n5:Enter\n", 0},
        {"Esc, an arrow and Enter", std::string("\x1b\0M\r", 4), "5:Esc\n5:ext:77\n5:Enter\n", 0},
        {"Esc alone", "\x1b", "5:Esc\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run;
        run.keys = {{5, c.codes}};
        const Recorded played = RecordGame(run, "0");
        EXPECT_EQ(played.status, c.status);
        // Starting the match at the pace line shows that no other key line comes before the kept
        // ones.
        EXPECT_TRUE(played.text.ends_with("pace 100\n" + c.keptLines + "end 5\n")) << played.text;
        GameRun replay;
        const Recorded replayed = ReplayGame(ParseRecording(played.text, "game.rec"), replay);
        EXPECT_EQ(replayed.status, played.status);
        EXPECT_EQ(replayed.finalState, played.finalState);
    }
}

TEST(Replay, TheKeyboardGivesOnlyEscWhileItPlays) {
    const Recording recording = ParseRecording(kHeader + "1:d\nend 200\n", "game.rec");
    GameRun untouched;
    const Recorded alone = ReplayGame(recording, untouched);
    // The undisturbed replay sets the measure for the next one, so its length has to be right
    // first: one key, then on to the end line at tick 200.
    ASSERT_EQ(alone.states.size(), 200u);

    GameRun typedInto;
    // If the replay looked at single bytes, the 0x1B after the zero would pass for Esc and end it
    // at tick 60. The extended key has to be taken as a pair and dropped whole.
    typedInto.beforeTick = [](Machine& machine, int32_t tick) {
        // Letters, Enter and an extended key whose scan code equals Esc's code.
        if (tick == 60)
            static_cast<HeadlessHost&>(machine.host).Type(std::string("aw\r\0\x1b", 5));
    };
    EXPECT_EQ(ReplayGame(recording, typedInto).states, alone.states);

    GameRun givenUp;
    givenUp.beforeTick = [](Machine& machine, int32_t tick) {
        if (tick == 60)
            static_cast<HeadlessHost&>(machine.host).Type("\x1b");
    };
    const Recorded ended = ReplayGame(recording, givenUp);
    EXPECT_EQ(ended.status, 0);
    // Esc is typed before tick 60 and read by it, so tick 60 still finishes and counts. A break
    // asked for at the same moment would lose that tick.
    EXPECT_EQ(ended.states.size(), 60u);
    // A plain search of the text, so it depends on GameStateJson writing the name and the number
    // without a space between them.
    EXPECT_NE(ended.finalState.find("\"clock\":0.0"), std::string::npos) << ended.finalState;
}

}  // namespace
}  // namespace brakmor
