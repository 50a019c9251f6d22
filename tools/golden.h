// Golden replays: what a recorded game showed, ended in and played, kept in a small text file
// beside its recording, so that any change of behaviour shows as a difference that names the
// tick and what differs. brakmor-run writes and checks them (--golden); the file:
//
//   golden 1                       format version
//   status 0                       the program's exit status
//   ticks 7279                     the game ticks it played
//   screen 1 4f0c2d1e9a8b7c6d      after tick 1, the digest of the screen's pixels
//   state {"accelerator":0,...}    the final GameState, as --state prints it
//   result-screen 9e8d7c6b5a4f3e2d the digest of the last screen's pixels
//   result 1 Du hast gewonnen !    a row of the last text screen that is not blank (UTF-8)
//   speaker 812 8120000 12027      a speaker change: its tick, its time in µs, its divisor or off
//
// Lines that begin with '#' are comments. The ticks of the screen lines are the ones to look at:
// writing a golden file again keeps them, so they can be chosen by editing the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/video.h"

namespace brakmor {

inline constexpr int kGoldenVersion = 1;
// The largest file read as a golden file, far above any game's.
inline constexpr std::uintmax_t kMaxGoldenBytes = 16u << 20;

struct GoldenScreen {
    int32_t tick = 0;
    uint64_t digest = 0;
    friend bool operator==(const GoldenScreen&, const GoldenScreen&) = default;
};

struct GoldenSpeakerChange {
    int32_t tick = 0;  // the game tick during which it came; 0 before the first
    int64_t micros = 0;
    uint16_t divisor = 0;  // 0: off
    friend bool operator==(const GoldenSpeakerChange&, const GoldenSpeakerChange&) = default;
};

struct GoldenResultRow {
    int row = 0;
    std::string text;  // UTF-8
    friend bool operator==(const GoldenResultRow&, const GoldenResultRow&) = default;
};

struct Golden {
    int status = 0;
    int32_t lastTick = 0;
    std::vector<GoldenScreen> screens;  // in order of tick
    std::string state;
    uint64_t resultDigest = 0;
    std::vector<GoldenResultRow> result;
    std::vector<GoldenSpeakerChange> speaker;
    friend bool operator==(const Golden&, const Golden&) = default;
};

class GoldenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FNV-1a over the RGB bytes of the active screen: a change of any one byte changes it.
uint64_t ScreenDigest(const Video& video);

// The text of a golden file; `comment` becomes its first lines, each behind "# ".
std::string FormatGolden(const Golden& golden, std::string_view comment);
// Reads one; errors name `fileName` and the line, as "FILE:LINE: what".
Golden ParseGolden(std::string_view text, std::string_view fileName);

// Ticks for the screens of a game of `lastTick` ticks that has no golden file yet: the first,
// the last and three between.
std::vector<int32_t> DefaultGoldenTicks(int32_t lastTick);

// What differs between the stored golden and the game just played, one sentence each, most
// beginning with the tick. A screen past the game's end is named; of the speaker trace only the
// first difference is, as those after it follow from it.
std::vector<std::string> CompareGolden(const Golden& stored, const Golden& now);

// The active screen as a 640x350 PNG: the pictures of a golden check, and the runner's --png.
bool WriteScreenPng(const Video& video, const std::string& path, std::string& error);

struct Machine;
class HeadlessHost;

// A golden replay: what the game shows at chosen ticks, ends in and plays, gathered as it runs
// and then written to its file or compared with it. Messages go to standard error.
class GoldenCheck {
public:
    // `write`: write the file anew instead of comparing; `pictures`: where the screens that
    // differ are put as PNGs (none when empty).
    GoldenCheck(std::filesystem::path file, bool write, std::filesystem::path pictures);

    // Reads the stored file; false (with a message) if it cannot be used. Writing needs no file,
    // but keeps the screen ticks of one that is there.
    bool Load(std::optional<int32_t> knownLastTick);
    void AfterTick(const Machine& machine, const HeadlessHost& host, int32_t tick);
    // After the program: the rest of what it left; writes the file or compares with it. Returns
    // 0, 1 for a game that no longer plays as stored, 2 for a file that cannot be written.
    int Finish(const Machine& machine, const HeadlessHost& host, int status, int32_t lastTick);

private:
    static constexpr const char* kRefresh = "scripts/refresh-goldens";

    void LabelSpeakerChanges(const HeadlessHost& host, int32_t tick);
    void SavePicture(const Video& video, const std::string& what);
    int Write();

    std::filesystem::path file_;
    std::string game_;
    bool write_;
    std::filesystem::path pictures_;
    std::optional<Golden> stored_;
    Golden now_;
    std::vector<int32_t> ticks_;
    size_t labelled_ = 0;
    std::vector<std::string> picturesSaved_;
};

}  // namespace brakmor
