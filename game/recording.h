// Recordings: a game kept as the few things that decide it, in a small text file a person can
// read and diff. A game depends only on the line typed at the prompt, the random seed and which
// key each tick's key step read, so these replay it exactly; the pace only sets how fast it is
// shown. The file:
//
//   brakmor-recording 1       format name and version
//   prompt 0                  the line typed at the accelerator prompt (UTF-8)
//   seed 1234567              the random seed
//   pace 100                  game ticks per second
//   1:d                       TICK:KEY, the key waiting before that tick's key step
//   120:Enter
//   end 870                   the last tick the game played (absent if the recorder was killed)
//
// Key lines are the words of brakmor-run's --keys (key_words.h). After the header, empty lines
// and lines that begin with '#' are comments. The file side, reading a file and checking a path
// before a game, is recording_file.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "game/key_words.h"
#include "runtime/file_service.h"

namespace brakmor {

inline constexpr std::string_view kRecordingFormat = "brakmor-recording";
inline constexpr int kRecordingVersion = 1;
inline constexpr int32_t kMaxRecordedPace = 1'000;  // ticks per second, as fast as the loop runs

struct Recording {
    std::string promptLine;  // in code page 437, as the console read it
    uint32_t seed = 0;
    int32_t ticksPerSecond = 0;
    std::vector<KeyAtTick> keys;     // in order of tick
    std::optional<int32_t> endTick;  // the recorded game ended after this tick
    friend bool operator==(const Recording&, const Recording&) = default;
};

// Reads a recording from the text of a file; `fileName` only names it in messages. Throws
// RecordingError, which quotes at most the first 80 bytes of a bad line.
Recording ParseRecording(std::string_view text, std::string_view fileName);
// The version a first line names, "brakmor-recording N" with N written plainly (no sign, no
// leading zero), or nothing.
std::optional<int> RecordingFormatVersion(std::string_view firstLine);

// Writes a recording as the game goes, one whole line at a time, at once, so that a game broken
// off in any way leaves a valid recording of the ticks it played. The recording begins with the
// game's first tick: until that tick has run, nothing is written, and a file at the path stays
// as it was.
class RecordingWriter {
public:
    explicit RecordingWriter(std::ostream& out) : out_(&out) {}
    // To the file `open` opens, once the first tick has run.
    using FileOpener = std::function<CreatedFile()>;
    explicit RecordingWriter(FileOpener open);
    // To the file at `path` (from the current folder now), made or emptied only once the first
    // tick has run. The open never waits: a pipe without a reader is a failed recording.
    explicit RecordingWriter(const std::filesystem::path& path);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // The header, once the prompt line and the seed are known.
    void Begin(std::string_view promptLine, uint32_t seed, int32_t ticksPerSecond);
    // A code that the key step of `tick` read.
    void KeyRead(int32_t tick, uint8_t code);
    // The game's tick `tick` has run; the first one begins the recording.
    void TickPlayed(int32_t tick);
    // Codes that had reached the game and were still unread when its loop ended: the result
    // line reads them, so a replay types them with the keys of the last tick.
    void KeysLeft(int32_t lastTick, std::string_view codes);
    // The game ended (or was broken off) after `lastTick`, 0 if it played none.
    void End(int32_t lastTick);

    // The recording has begun: its first tick ran, and its lines went to the file or stream.
    bool begun() const { return begun_; }
    // A line could not be written, or the file not be made or closed; failure() says why.
    bool failed() const;
    std::string failure() const;

private:
    void WriteLine(const std::string& line);
    void FlushPendingPrefix();

    std::ostream* out_ = nullptr;
    FileOpener open_;
    std::unique_ptr<FileWriter> file_;  // made when the recording begins
    std::string held_;                  // the lines written before the first tick
    std::error_code error_;             // the system's reason a write to the file failed
    bool headerWritten_ = false;
    bool begun_ = false;
    bool ended_ = false;
    // An extended key's 0, held back one tick to be written with its scan code as ext:N.
    std::optional<int32_t> pendingPrefixTick_;
};

}  // namespace brakmor
