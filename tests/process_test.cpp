// The program as a real process, through the headless runner: exit statuses and the exact bytes
// the program writes to its standard output and error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/processes.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::ScratchFolder;
using testing::Slurp;

// What one finished process left behind. The status starts at -1, outside the 0 to 255 of a normal
// exit, so an Outcome that was never filled cannot pass for a success.
struct Outcome {
    int status = -1;
    // Stays empty when RunRunner was given an output file by name, so a check of it means
    // something only for runs that went without one.
    std::string out;
    std::string err;
};

// Runs `program` (the runner unless said) with the arguments; `environment` replaces the
// process's own when given; `output` is the file its standard output goes to, if not a scratch
// file that `out` then holds.
Outcome RunRunner(const std::vector<std::string>& arguments, const char* program = BRAKMOR_RUNNER,
                  char* const* environment = environ, const char* output = nullptr) {
    // The scratch names are fixed and lie in the current folder, so two runs in one folder must
    // follow each other and not overlap.
    const auto outPath = output != nullptr ? std::filesystem::path(output)
                                           : std::filesystem::current_path() / "runner.out";
    const auto errPath = std::filesystem::current_path() / "runner.err";
    Outcome outcome;
    // The status is fetched before the files are read: read while the process still ran, they
    // could hold just a part of its text.
    outcome.status = testing::ExitStatusOf(
        testing::StartProgram(program, arguments, outPath, errPath, environment));
    // A file named by the caller is neither read nor removed. The tests pass /dev/full, which
    // gives zero bytes without end to a reader, and /dev/null, and a device node must not be
    // deleted.
    if (output == nullptr) {
        outcome.out = Slurp(outPath);
        std::filesystem::remove(outPath);
    }
    outcome.err = Slurp(errPath);
    std::filesystem::remove(errPath);
    return outcome;
}

// Each row checks both streams in full, since the kinds of end differ in where they speak: a
// runtime error goes to the standard output with CR and LF, the BGI error to the standard error
// with LF alone.
TEST(Process, EndsWithTheStatusAndExactReportOfEachKindOfEnd) {
    struct Case {
        const char* name;
        // Null when the case needs all files in place.
        const char* removedFile;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    // A runtime error ends with its own number as the status: 106 for the bad number, 2 for the
    // one printed as 002. The missing driver ends with 1, and giving up with Esc is a good end, 0.
    const std::vector<Case> cases = {
        {"a bad number",
         nullptr,
         {"--prompt", "abc"},
         106,
         "Runtime error 106 at ReadLn, reading a number.\r\n",
         ""},
        {"a missing picture",
         "Bang.dat",
         {},
         2,
         "Runtime error 002 at LoadImages, opening Bang.dat.\r\n",
         ""},
        {"no driver file",
         "EGAVGA.BGI",
         {},
         1,
         "",
         "BGI Error: Graphics not initialized (use InitGraph)\n"},
        {"given up", nullptr, {"--keys", "1:Esc"}, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because a case may delete a file that the next one needs.
        // The removal below names the file relative to this folder, so it has to come after this
        // line and before the run.
        ScratchFolder folder;
        if (c.removedFile != nullptr)
            std::filesystem::remove(c.removedFile);
        const Outcome outcome = RunRunner(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST(Process, TheRunnerReportsStateScreenAndPictures) {
    ScratchFolder folder;
    const Outcome state = RunRunner({"--prompt", "0", "--keys", "1:d", "--ticks", "60", "--state"});
    EXPECT_EQ(state.status, 0);
    // The comma after 545 keeps a longer number such as 5450 from matching, and the brace after
    // 994.0 in the next check pins the clock as the last field of the state.
    EXPECT_NE(state.out.find("\"playerX\":545,"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("\"clock\":994.0}"), std::string::npos) << state.out;

    // "\t" at the prompt types a Tab, a blank to the number reader.
    const Outcome tab = RunRunner({"--prompt", "1\\t2", "--ticks", "1", "--state"});
    // The doubled backslash hands the runner a backslash and a t, which it turns into the Tab
    // itself. The number reader stops at that blank, so the accelerator is 1; the comma in the
    // search rules out 12.
    EXPECT_NE(tab.out.find("{\"accelerator\":1,"), std::string::npos) << tab.out;

    const Outcome screen = RunRunner({"--keys", "1:Esc", "--screen", "--png", "1:shot.png"});
    EXPECT_EQ(screen.status, 0);
    // 34 characters are 16 of the first line, its line end, 10 of the points line, and 7 line
    // ends: the one that closes the points line and six blank rows.
    EXPECT_EQ(screen.out.substr(0, 34), "Du hast verloren\nPunkte : 0\n\n\n\n\n\n\n");
    // One line end for each of the 25 rows of the text screen, blank rows included, so nothing
    // else may be printed beside the screen.
    EXPECT_EQ(std::count(screen.out.begin(), screen.out.end(), '\n'), 25);
    // A PNG starts with the byte 0x89, which is no text; the letters stand in bytes 1 to 3.
    EXPECT_EQ(Slurp("shot.png").substr(1, 3), "PNG");
}

TEST(Process, TheRunnerTracesTheStateAfterEveryTickPlayed) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        size_t ticks;  // lines traced
    };
    const Case cases[] = {
        {{"--seed", "7", "--keys", "1:Enter", "--ticks", "300"}, 300},
        {{"--keys", "1:d 5:Esc"}, 5},  // the game ends before the last tick asked for
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Both reports are asked for in one run, so that the last traced line can be held against
        // the final state of the very same game.
        arguments.push_back("--trace-state");
        arguments.push_back("--state");
        const Outcome outcome = RunRunner(arguments);
        EXPECT_EQ(outcome.status, 0);
        std::vector<std::string> lines;
        std::istringstream text(outcome.out);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // An ASSERT, as the indexing below relies on the count: with fewer lines, lines[i] would
        // run past the end. It leaves the whole test, so a later case is then not tried.
        ASSERT_EQ(lines.size(), c.ticks + 1) << "one line a tick, then the final state";
        for (size_t i = 0; i < c.ticks; ++i) {
            const std::string head = "{\"tick\":" + std::to_string(i + 1) + ",\"accelerator\":";
            ASSERT_EQ(lines[i].substr(0, head.size()), head);
            ASSERT_EQ(lines[i].back(), '}');
        }
        // The last tick's line holds the same fields as the final state.
        const std::string& last = lines[c.ticks - 1];
        // The two lines differ in their heads, so both are cut to start at "accelerator": the find
        // lands on the comma after the tick number and the 1 steps over it, while the final state
        // loses just its opening brace.
        EXPECT_EQ(last.substr(last.find(",\"accelerator\":") + 1), lines.back().substr(1));
    }
}

TEST(Process, TheRunnerReplaysWhatItRecordedToTheSameState) {
    ScratchFolder folder;
    // Seed 7: ships are hit and a depth charge ends the game; and one game broken off by --ticks.
    std::string keys = "1:d 81:ext:77 300:a 700:d 1100:a";
    // Enter at ticks 2, 62, 122 and so on to 2942, 50 presses. They are appended after the
    // steering keys and so out of tick order; the recording checked below lists them sorted, with
    // 62:Enter before 81:ext:77.
    for (int tick = 2; tick < 3000; tick += 60)
        keys += " " + std::to_string(tick) + ":Enter";
    // "0" stands for no --ticks at all, a game played to its own end; "700" breaks the same game
    // off. The second round records over the game.rec of the first, which is allowed because that
    // file is a recording.
    for (const std::string ticks : {"0", "700"}) {
        SCOPED_TRACE("--ticks " + ticks);
        std::vector<std::string> arguments = {"--prompt", "2",       "--seed",   "7",
                                              "--keys",   keys,      "--record", "game.rec",
                                              "--state",  "--screen"};
        if (ticks != "0") {
            arguments.push_back("--ticks");
            arguments.push_back(ticks);
        }
        const Outcome played = RunRunner(arguments);
        ASSERT_EQ(played.status, 0) << played.err;
        // A score of 0 would mean that no ship was hit, and a replay could then agree without
        // showing that hits are reproduced.
        EXPECT_EQ(played.out.find("\"score\":0,"), std::string::npos) << played.out;
        const std::string recording = Slurp("game.rec");
        // The settings lines come first and in this order. The pace is written although the
        // command line gave none, so a replay need not rely on a default.
        EXPECT_TRUE(
            recording.starts_with("brakmor-recording 1\nprompt 2\nseed 7\npace 100\n"
                                  "1:d\n2:Enter\n62:Enter\n81:ext:77\n"))
            << recording;
        if (ticks != "0") {
            EXPECT_TRUE(recording.ends_with("\nend 700\n")) << recording;
        }

        // No prompt, seed or keys are passed here: whatever makes the two games agree has to come
        // out of the recording.
        const Outcome replayed = RunRunner({"--replay", "game.rec", "--state", "--screen"});
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        if (ticks == "0") {
            EXPECT_EQ(replayed.out, played.out);
        } else {
            // The game broken off after its tick 700 replays to it, then shows its result.
            const size_t stateEnd = played.out.find('\n');
            // Just the first line, the state, is compared, as the screens after it need not agree:
            // one run stopped in the middle of play, the other went on to the result.
            EXPECT_EQ(replayed.out.substr(0, stateEnd), played.out.substr(0, stateEnd));
            // The leading line end ties the result to the line right after the state.
            EXPECT_NE(replayed.out.find("\nDu hast verloren\nPunkte : "), std::string::npos);
        }
    }
}

TEST(Process, ABadRecordingIsReportedAndNothingElseHappens) {
    ScratchFolder folder;
    std::ofstream("newer.rec") << "brakmor-recording 3\n";
    std::ofstream("blank.rec") << "brakmor-recording 1\nprompt  \nseed 1\npace 100\n";
    // Opening a pipe that has no writer normally waits for one, so this case would hang, not fail,
    // if the runner opened the golden file in the plain way before it looked at what kind of file
    // it is.
    ASSERT_EQ(::mkfifo("pipe.golden", 0600), 0);
    // Kept to compare at the end: the refusal to record over a picture must come before the file
    // is opened for writing, which would already have emptied it.
    const std::string picture = Slurp("Bang.dat");
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // Order matters for newer.rec: the case that reads its version 3 stands before the one that
    // records over it, which may leave another text there.
    const std::vector<Case> cases = {
        {{"--replay", "newer.rec", "--state"},
         "brakmor-run: newer.rec:1: a recording of format version 3, newer than this Brakmor "
         "reads (version 1)\n"},
        {{"--replay", "absent.rec"},
         "brakmor-run: absent.rec: cannot be read: No such file or directory\n"},
        {{"--record", "no/such/folder/game.rec"},
         "brakmor-run: cannot write the recording no/such/folder/game.rec: No such file or "
         "directory\n"},
        {{"--record", "."}, "brakmor-run: cannot write the recording .: Is a directory\n"},
        {{"--record", "newer.rec"}, ""},  // a recording may be written over: no complaint yet
        {{"--record", "Bang.dat"},
         "brakmor-run: cannot write the recording Bang.dat: it is no recording, and only a "
         "recording is written over\n"},
        {{"--replay", "blank.rec"},
         "brakmor-run: blank.rec:2: the prompt line is blank, and a blank line does not end the "
         "prompt\n"},
        {{"--golden", "/dev/zero", "--ticks", "10"},
         "brakmor-run: /dev/zero: not a regular file, so not a golden file\n"},
        {{"--golden", "pipe.golden", "--ticks", "10"},
         "brakmor-run: " + (folder.path() / "pipe.golden").string() +
             ": not a regular file, so not a golden file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        // An empty text marks the case that must succeed; the checks for a refusal do not apply to
        // it.
        if (c.err.empty()) {
            EXPECT_EQ(RunRunner(c.arguments).status, 0);
            continue;
        }
        const Outcome outcome = RunRunner(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        // Empty even for the case that asks for --state: the complaint comes before any game is
        // played and reported.
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_EQ(Slurp("Bang.dat"), picture);
}

// An output that was asked for and could not be written is said and ends with status 2, though
// the game itself ended well.
TEST(Process, AFailedOutputIsReportedWithStatus2) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        // Null sends it to RunRunner's scratch file.
        const char* output;  // the standard output
        std::string err;
    };
    // /dev/full can be opened but fails each write for lack of space, so the first two cases fail
    // while writing, after the checks on the path have passed. The third fails at tick 4 of 5,
    // where its picture is due in a folder that does not exist.
    const std::vector<Case> cases = {
        {{"--state", "--screen"},
         "/dev/full",
         "brakmor-run: cannot write to the standard output\n"},
        {{"--record", "/dev/full", "--ticks", "5"},
         nullptr,
         "brakmor-run: writing the recording /dev/full failed: No space left on device\n"},
        {{"--png", "4:" + (folder.path() / "absent/x.png").string(), "--ticks", "5"},
         nullptr,
         "brakmor-run: cannot write " + (folder.path() / "absent/x.png").string() +
             ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const Outcome outcome = RunRunner(c.arguments, BRAKMOR_RUNNER, environ, c.output);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.err);
    }
    // The same runs with outputs that can be written end with the game's 0.
    EXPECT_EQ(RunRunner({"--state", "--screen"}, BRAKMOR_RUNNER, environ, "/dev/null").status, 0);
    // The same tick and the same length as the failing picture above, so the path alone makes the
    // difference.
    EXPECT_EQ(RunRunner({"--png", "4:x.png", "--ticks", "5"}).status, 0);
}

TEST(Process, AGameEndedBeforeItsFirstTickLeavesTheRecordingPathAsItWas) {
    ScratchFolder folder;
    // A well-formed recording, which the runner would be free to write over. If it stays, that is
    // because the game never reached a tick and not because the file was refused.
    const std::string kept = "brakmor-recording 1\nprompt 0\nseed 1\npace 100\n1:d\nend 9\n";
    std::ofstream("target.rec") << kept;
    std::filesystem::create_symlink("target.rec", "link.rec");
    ASSERT_EQ(::mkfifo("pipe.rec", 0600), 0);  // opened, it would wait for a reader
    // Ended at the prompt, and ended after it by a missing picture.
    const std::pair<std::vector<std::string>, int> ends[] = {
        {{"--prompt", "x"}, 106},
        {{"--seed", "1", "--data", "no-bang"}, 2},
    };
    std::filesystem::create_directory("no-bang");
    // Copies each picture but Bang.dat, so the game gets past its prompt and fails at that
    // picture. The new folder lies inside the one being walked but has no .dat ending, so it is
    // passed over.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().extension() == ".dat" && entry.path().filename() != "Bang.dat")
            std::filesystem::copy_file(entry.path(), "no-bang" / entry.path().filename());
    }
    // Two ways to end early times four paths, eight runs in one folder. A path touched by any of
    // them stays touched, so the checks on the paths come once, after the loops.
    for (const auto& [arguments, status] : ends) {
        for (const char* path : {"link.rec", "pipe.rec", "new.rec", "target.rec"}) {
            SCOPED_TRACE(arguments[0] + " " + path);
            std::vector<std::string> words = {"--record", path};
            words.insert(words.end(), arguments.begin(), arguments.end());
            const Outcome outcome = RunRunner(words);
            EXPECT_EQ(outcome.status, status);
            EXPECT_NE(outcome.err.find("brakmor-run: nothing recorded to " + std::string(path) +
                                       ": the game ended before its first tick, and the path "
                                       "is as it was\n"),
                      std::string::npos)
                << outcome.err;
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink("link.rec"));
    // Covers two of the paths: target.rec was named directly and also through link.rec, and a
    // write by either way would show here.
    EXPECT_EQ(Slurp("target.rec"), kept);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.rec"));
    // Not even an empty file may be left at a path that was free before.
    EXPECT_FALSE(std::filesystem::exists("new.rec"));
}

TEST(Process, TheRunnerRefusesMalformedArguments) {
    ScratchFolder folder;
    // CLI11's statuses: 105 a value that fails its check, 108 two options that exclude each
    // other, 109 an option it does not know.
    const std::pair<std::vector<std::string>, int> refused[] = {
        {{"--keys", "x:d"}, 105},
        {{"--keys", "5:nonsense"}, 105},
        {{"--keys", "0:d"}, 105},
        {{"--png", "shot.png"}, 105},
        {{"--png", "40x:shot.png"}, 105},
        {{"--png", "4 0:shot.png"}, 105},
        {{"--png", "0x28:shot.png"}, 105},
        {{"--ticks", "-3"}, 105},
        {{"--replay", "x.rec", "--keys", "1:d"}, 108},
        {{"--unknown"}, 109},
    };
    for (const auto& [arguments, status] : refused) {
        // --unknown stands alone, so a second word is read only where there is one.
        SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
        const Outcome outcome = RunRunner(arguments);
        EXPECT_EQ(outcome.status, status);
        // The wording of these refusals is not pinned, just that something is said.
        EXPECT_FALSE(outcome.err.empty());
    }
    const Outcome help = RunRunner({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--trace-speaker"), std::string::npos);

    // A seed is digits and nothing else: no time-of-day seed for "", no 16 for "0x10".
    for (const char* seed : {"", "0x10", "16abc", " 7", "-1", "4294967296"}) {
        // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds: it
        // must be refused, not wrapped round to 0. The blank before the 7 is refused as well,
        // where a lenient number reader would skip it.
        SCOPED_TRACE(seed);
        const Outcome outcome = RunRunner({"--seed", seed, "--ticks", "1"});
        EXPECT_EQ(outcome.status, 105) << "CLI11's status for a value that fails its check";
        EXPECT_NE(outcome.err.find("--seed: "), std::string::npos) << outcome.err;
    }
    // A tick count is told in words, not as CLI11's floating-point range.
    for (const char* ticks : {"0", "-3", "1.5", "many", "99999999999"}) {
        SCOPED_TRACE(ticks);
        const Outcome outcome = RunRunner({"--ticks", ticks});
        EXPECT_EQ(outcome.status, 105) << "CLI11's status for a value that fails its check";
        // Searching backwards from position 0 can match at position 0 alone, so this asks whether
        // the text starts with the message; what follows it is left open.
        EXPECT_EQ(outcome.err.rfind(
                      "--ticks: '" + std::string(ticks) + "' is not a tick number of 1 or more", 0),
                  0u)
            << outcome.err;
    }
}

// Piped into head, which stops reading after a line: the runner is told by a failed write, not
// killed by SIGPIPE (141 in the shell), and says so with the status of a lost output.
TEST(Process, TheRunnerSurvivesAClosedPipeAndSaysSo) {
    ScratchFolder folder;
    // Far more trace than a pipe holds, so that the runner writes on after head has gone.
    const std::string command = std::string("bash -c '") + BRAKMOR_RUNNER +
                                " --seed 7 --keys 1:Enter --trace-state 2>err | head -1 >/dev/null;"
                                " exit ${PIPESTATUS[0]}'";
    // The pipeline needs bash for PIPESTATUS, whose entry 0 is the runner's own status; a plain
    // exit would give that of head. What system returns is a wait status, so it must be known to
    // be a normal exit before WEXITSTATUS may be applied.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(Slurp("err"), "brakmor-run: cannot write to the standard output\n");
}

TEST(Process, TheGameTellsAUsageErrorWithStatus2BeforeAnyWindowOpens) {
    ScratchFolder folder;
    // A display that is not there: had the game tried to open its window, it would end with
    // status 1 and say that there is no display.
    std::string display = "DISPLAY=:5999";
    std::string noWayland = "WAYLAND_DISPLAY=";
    std::string videoDriver = "SDL_VIDEODRIVER=x11";
    // These entries replace the whole environment, and the null ends the list. The array points
    // into the strings above, which therefore have to live and stay unchanged through all runs of
    // the test.
    char* const environment[] = {display.data(), noWayland.data(), videoDriver.data(), nullptr};
    std::ofstream("blank.rec") << "brakmor-recording 1\nprompt \nseed 1\npace 100\n";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--replay", "blank.rec"},
                                               {"--record", "Bang.dat"},
                                               {"--ticks-per-second", "0"},
                                               {"--ticks-per-second", "1001"},
                                               {"--ticks-per-second", "120.5"},
                                               {"--ticks-per-second", "fast"},
                                               {"--ticks-per-second"},
                                               {"--seed", ""},
                                               {"--seed", "0x10"},
                                               {"--seed", "16abc"},
                                               {"--seed", "-1"},
                                               {"--seed", "4294967296"},
                                               {"--volume", "0x10"},
                                               {"--replay-best", "+1"}}) {
        SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
        // The game uses 2 for each of these, where the runner gives CLI11's 105 for a bad seed.
        const Outcome outcome = RunRunner(arguments, BRAKMOR_PROGRAM, environment);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("brakmor: ", 0), 0u) << outcome.err;
        // The missing display would be named here had the window been tried, so the absence of the
        // word shows that the arguments were judged first.
        EXPECT_EQ(outcome.err.find("display"), std::string::npos) << outcome.err;
    }
    const Outcome bad = RunRunner({"--ticks-per-second", "0"}, BRAKMOR_PROGRAM, environment);
    EXPECT_NE(bad.err.find("--ticks-per-second: '0' is not a whole number from 1 to 1000"),
              std::string::npos)
        << bad.err;

    const Outcome help = RunRunner({"--help"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--ticks-per-second N"), std::string::npos) << help.out;
    // A good value gets past the command line to the window, which is not there.
    const Outcome good = RunRunner({"--ticks-per-second", "120"}, BRAKMOR_PROGRAM, environment);
    // With the same environment as above, 1 in place of 2 shows how far the run got.
    EXPECT_EQ(good.status, 1);
    EXPECT_NE(good.err.find("display"), std::string::npos) << good.err;
    // An argument it does not know is named and passed over; the game goes on to its window.
    const Outcome extra = RunRunner({"--replya", "x.rec"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(extra.status, 1);
    // The unknown option does not swallow the word after it: both are named, each in its own
    // message.
    EXPECT_NE(extra.err.find("brakmor: ignoring '--replya'"), std::string::npos) << extra.err;
    EXPECT_NE(extra.err.find("brakmor: ignoring 'x.rec'"), std::string::npos) << extra.err;
    EXPECT_NE(extra.err.find("display"), std::string::npos) << extra.err;
}

// A run that only prints (the help, the table) and could not print it tells so, with the
// program's status for an output that failed.
TEST(Process, WhatOnlyPrintsFailsWhenItsOutputIsLost) {
    ScratchFolder folder;
    // The scores are looked up under HOME, so this keeps the player's own table out of the test.
    std::string home = "HOME=" + folder.path().string();
    std::string display = "DISPLAY=:5999";
    char* const environment[] = {home.data(), display.data(), nullptr};
    const std::string full = ": cannot write to the standard output\n";
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int status;  // into /dev/full
        std::string err;
    };
    const std::vector<Case> cases = {
        {BRAKMOR_PROGRAM, {"--help"}, 2, "brakmor" + full},
        {BRAKMOR_PROGRAM, {"--scores"}, 2, "brakmor" + full},
        {BRAKMOR_RUNNER, {"--help"}, 2, "brakmor-run" + full},
        {BRAKMOR_NOTES, {"--help"}, 1, "brakmor-notes" + full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments[0]);
        // The two runs differ in nothing but where the output goes, so the complaint and the
        // status can only come from the lost output.
        const Outcome lost = RunRunner(c.arguments, c.program, environment, "/dev/full");
        EXPECT_EQ(lost.status, c.status);
        EXPECT_EQ(lost.err, c.err);
        const Outcome kept = RunRunner(c.arguments, c.program, environment, "/dev/null");
        EXPECT_EQ(kept.status, 0);
        EXPECT_EQ(kept.err, "");
    }
}

TEST(Process, TheScoresTellATableThatCannotBeReadFromAnEmptyOne) {
    ScratchFolder folder;
    // A home folder of over 500 characters: no line of the table is cut.
    std::filesystem::path longHome = folder.path();
    // Each round adds a slash and 60 characters, so the path ends up between 500 and 560 long. It
    // is built from several folders because one name may not exceed 255 characters on the usual
    // file systems.
    while (longHome.string().size() < 500)
        longHome /= std::string(60, 'h');
    const std::filesystem::path games = longHome / ".local/share/brakmor/games";
    std::filesystem::create_directories(games);
    std::string home = "HOME=" + longHome.string();
    char* const environment[] = {home.data(), nullptr};
    const Outcome none = RunRunner({"--scores"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out,
              "No game finished yet: the best games are kept in " + games.string() + "\n");

    // An empty file is enough here: the table lists the recording by its path and the run still
    // ends with 0.
    std::ofstream(games / "g1.rec") << "";
    std::ofstream(games / "best.txt") << "1 300 lost 2 2026-12-25 13:05 g1.rec\n";
    const Outcome one = RunRunner({"--scores"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out,
              "place  points  result  accelerator  date              recording\n"
              "    1     300  lost              2  2026-12-25 13:05  " +
                  (games / "g1.rec").string() + "\n");

    // 70000 characters and the line end exceed 64 KiB, which is 65536 bytes. Opening the stream
    // also drops the good row written before, and the status must now be 2, not the 0 of an empty
    // table.
    std::ofstream(games / "best.txt") << std::string(70000, '#') << "\n";
    const Outcome large = RunRunner({"--scores"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(large.status, 2);
    EXPECT_EQ(large.out, "");
    EXPECT_EQ(large.err, "brakmor: " + (games / "best.txt").string() +
                             ": larger than 64 KiB, too large for a table of best games; the "
                             "best games are left out\n");
    // The file has to go first, since a folder cannot be created under a name that is taken.
    std::filesystem::remove(games / "best.txt");
    std::filesystem::create_directory(games / "best.txt");
    const Outcome folderTable = RunRunner({"--scores"}, BRAKMOR_PROGRAM, environment);
    EXPECT_EQ(folderTable.status, 2);
    EXPECT_NE(folderTable.err.find("a folder, not a table of best games"), std::string::npos)
        << folderTable.err;
}

TEST(Process, ARecordingOverOneOfTheBestGamesIsRefusedBeforeTheWindow) {
    ScratchFolder folder;
    const std::filesystem::path games = folder.path() / ".local/share/brakmor/games";
    std::filesystem::create_directories(games);
    std::ofstream(games / "g1.rec") << "brakmor-recording 1\nprompt 0\nseed 1\npace 100\nend 5\n";
    std::ofstream(games / "best.txt") << "1 300 lost 0 2026-12-25 13:05 g1.rec\n";
    std::string home = "HOME=" + folder.path().string();
    std::string display = "DISPLAY=:5999";
    std::string videoDriver = "SDL_VIDEODRIVER=x11";
    char* const environment[] = {home.data(), display.data(), videoDriver.data(), nullptr};
    struct Case {
        std::string name;
        int status;  // 1: past the check, to the window that is not there
        std::string err;
    };
    // The first name is refused because the table lists it. The second is in no table and no such
    // file exists; its form alone is reserved. The third lies in the same folder and is accepted,
    // so the folder as such is not closed to recordings.
    const std::vector<Case> cases = {
        {"g1.rec", 2,
         "the best games' table (" + (games / "best.txt").string() +
             ") names it, and its recordings are the table's\n"},
        {"brakmor-2027-01-02-103000.rec", 2,
         "the best games' folder names its own recordings so\n"},
        {"mine.rec", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (games / c.name).string();
        const Outcome outcome = RunRunner({"--record", path}, BRAKMOR_PROGRAM, environment);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        // For the accepted name the text is about the missing display and is not compared.
        if (!c.err.empty()) {
            EXPECT_EQ(outcome.err, "brakmor: cannot write the recording " + path + ": " + c.err);
        }
    }
    EXPECT_EQ(Slurp(games / "g1.rec"), "brakmor-recording 1\nprompt 0\nseed 1\npace 100\nend 5\n");
}

TEST(Process, TheLauncherNamesRecordingsFromTheFolderItWasStartedIn) {
    ScratchFolder folder(false);
    // Taken once the scratch folder is in place; the messages below must carry this full path in
    // front of a relative name.
    const std::string here = std::filesystem::current_path().string();
    std::ofstream("game.rec") << "brakmor-recording 1\nprompt 0\nseed 7\npace 100\nend 1\n";
    // No display: the game ends with status 1 once it has read its options and recordings.
    std::string path = "PATH=/usr/bin:/bin";
    std::string display = "DISPLAY=:5999";
    std::string videoDriver = "SDL_VIDEODRIVER=x11";
    char* const environment[] = {path.data(), display.data(), videoDriver.data(), nullptr};
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;  // the start of it
    };
    // The option is tried with its value as a separate word and joined by an equals sign, there
    // with a blank inside the folder name, which must not split it. An absolute path must come
    // through unchanged, and after "--" the same words are no longer options.
    const std::vector<Case> cases = {
        {{"--replay", "absent.rec"},
         2,
         "brakmor: " + here + "/absent.rec: cannot be read: No such file or directory\n"},
        {{"--replay=sub folder/absent.rec"},
         2,
         "brakmor: " + here +
             "/sub folder/absent.rec: cannot be read: No such file or directory\n"},
        {{"--record", "no/such/game.rec"},
         2,
         "brakmor: cannot write the recording " + here +
             "/no/such/game.rec: No such file or directory\n"},
        {{"--replay", "/no/such/absent.rec"},
         2,
         "brakmor: /no/such/absent.rec: cannot be read: No such file or directory\n"},
        {{"--replay", "game.rec"}, 1, "brakmor: "},          // read, and then no display
        {{"--record", "game.rec"}, 1, "brakmor: "},          // its folder is writable
        {{"--", "--replay", "absent.rec"}, 1, "brakmor: "},  // not an option: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        const Outcome outcome = RunRunner(c.arguments, BRAKMOR_LAUNCHER, environment);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        // Compared over the length of the expected text, so for the status 1 cases just the
        // program's name in front is pinned.
        EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err);
    }
    // The 19 characters are the first line of the recording. The file was also given to --record,
    // and with no game begun it must not have been emptied.
    EXPECT_EQ(Slurp("game.rec").substr(0, 19), "brakmor-recording 1");
}

}  // namespace
}  // namespace brakmor
