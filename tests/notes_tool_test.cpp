// brakmor-notes as a user runs it: the trace, the WAV file it writes, and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/speaker_synth.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::ScratchFolder;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs brakmor-notes with `arguments` (already quoted for the shell) in the current folder.
Outcome RunNotes(const std::string& arguments) {
    const std::string command = std::string(BRAKMOR_NOTES) + " " + arguments + " 2>notes.err";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        outcome.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err("notes.err", std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    err.close();
    std::filesystem::remove("notes.err");
    return outcome;
}

std::vector<char> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The little-endian 16-bit word at `at`.
uint16_t Word(const std::vector<char>& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(NotesTool, TracesTheDivisorAfterEachTickUntilIdle) {
    const struct {
        const char* arguments;
        const char* trace;
    } cases[] = {
        {"--trace 'mf o0 l64;g'", "1 12027\n2 -\n"},
        {"--trace 'T255L64CDE'", "1 1126\n2 1003\n3 894\n4 -\n"},
        {"--trace ''", "1 -\n"},
        {"--trace 'MSC'",
         "1 1126\n2 1126\n3 1126\n4 1126\n5 1126\n6 1126\n7 1126\n8 -\n9 -\n10 -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = RunNotes(c.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.trace);
    }
}

TEST(NotesTool, WritesA48kHzMono16BitWaveFromTheFirstTickToTheTail) {
    ScratchFolder folder(false);
    ASSERT_EQ(RunNotes("'T120 L8 CDEFGAB>C' -o scale.wav --tail 0.5").status, 0);
    const std::vector<char> bytes = ReadBytes("scale.wav");
    ASSERT_GE(bytes.size(), 44u);
    const auto u16 = [&](size_t at) { return Word(bytes, at); };
    const auto u32 = [&](size_t at) { return uint32_t{u16(at)} | uint32_t{u16(at + 2)} << 16; };
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 4), "WAVE");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u16(34), 16);
    // Eight notes of 5 ticks, the tick that finds the end (tick 41), then half a second.
    const int64_t expected = TimerTickStartSample(41) + 24000;
    EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
    EXPECT_EQ(u32(40), static_cast<uint32_t>(expected * 2));
}

TEST(NotesTool, WritesTheUnfilteredSquareWithoutClippingItsOvershoot) {
    // A clipped top note would fold its harmonics back into the band at about -30 dB.
    ScratchFolder folder(false);
    ASSERT_EQ(RunNotes("'ML O6 L1 B' --unfiltered -o top.wav").status, 0);
    const std::vector<char> bytes = ReadBytes("top.wav");
    ASSERT_GT(bytes.size(), 44u + 2 * 48000);
    int peak = 0;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<int16_t>(Word(bytes, at));
        peak = std::max(peak, std::abs(int{sample}));
    }
    EXPECT_GT(peak, 16384);  // the square at half scale, with its overshoot
    EXPECT_LT(peak, 24000);
}

TEST(NotesTool, RefusesWhatItCannotDo) {
    ScratchFolder folder(false);
    // CLI11's statuses: 105 a value that fails its check, 106 a missing one.
    EXPECT_EQ(RunNotes("'C'").status, 105);                        // neither -o nor --trace
    EXPECT_EQ(RunNotes("").status, 106);                           // no text
    EXPECT_EQ(RunNotes("'C' -o no/such/folder/x.wav").status, 1);  // cannot write
    EXPECT_FALSE(std::filesystem::exists("no"));
    // A trace that cannot be written is said and is a failure, as a file that cannot be.
    const Outcome full = RunNotes("--trace 'mf o0 l64;g' >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "brakmor-notes: cannot write the trace to the standard output\n");
    // A piece longer than the limit stops at its last tick, 18.2 ticks a second.
    const Outcome limited = RunNotes("--trace --limit 1 'T32L1C'");
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 19);
    EXPECT_TRUE(limited.out.ends_with("\n19 1126\n"));

    // Every comparison with NaN is false, so a range check alone would let it reach the tick
    // count's conversion.
    struct Bad {
        const char* arguments;
        const char* err;
    };
    const Bad bad[] = {
        {"--limit nan", "--limit: 'nan' is not a number of seconds from 0.001 to 86400"},
        {"--limit -nan", "--limit: '-nan' is not a number of seconds from 0.001 to 86400"},
        {"--limit inf", "--limit: 'inf' is not a number of seconds from 0.001 to 86400"},
        {"--limit 0", "--limit: '0' is not a number of seconds from 0.001 to 86400"},
        {"--tail nan", "--tail: 'nan' is not a number of seconds from 0 to 60"},
        {"--tail 61", "--tail: '61' is not a number of seconds from 0 to 60"},
        {"--tail soon", "--tail: 'soon' is not a number of seconds from 0 to 60"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = RunNotes(std::string("--trace 'C' ") + c.arguments);
        EXPECT_EQ(outcome.status, 105);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind(c.err, 0), 0u) << outcome.err;
    }
}

}  // namespace
}  // namespace brakmor
