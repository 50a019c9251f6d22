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
// Key lines are the words of brakmor-run's --keys. After the header, empty lines and lines that
// begin with '#' are comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

inline constexpr std::string_view kRecordingFormat = "brakmor-recording";
inline constexpr int kRecordingVersion = 1;
inline constexpr int32_t kMaxRecordedPace = 1'000;  // ticks per second, as fast as the loop runs
// The largest file read as a recording, far above any game's (a key every tick of a game is
// well under a megabyte).
inline constexpr std::uintmax_t kMaxRecordingBytes = 16u << 20;

// A key by tick: the codes (one, or 0 and a scan code) waiting before the tick's key step.
struct KeyAtTick {
    int32_t tick = 0;
    std::string codes;
    friend bool operator==(const KeyAtTick&, const KeyAtTick&) = default;
};

struct Recording {
    std::string promptLine;  // in code page 437, as the console read it
    uint32_t seed = 0;
    int32_t ticksPerSecond = 0;
    std::vector<KeyAtTick> keys;     // in order of tick
    std::optional<int32_t> endTick;  // the recorded game ended after this tick
    friend bool operator==(const Recording&, const Recording&) = default;
};

// What is wrong with a file, as "FILE:LINE: what" (or "FILE: what" when no line is to blame).
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a recording from the text of a file; `fileName` only names it in messages.
Recording ParseRecording(std::string_view text, std::string_view fileName);
// Reads the named file; a file that cannot be read, one that is no regular file (a device, a
// pipe) and one larger than kMaxRecordingBytes are RecordingErrors too, read no further.
Recording ReadRecordingFile(const std::string& path);
// The whole text of a file that must be small, with the checks of ReadRecordingFile; `what`
// names what it should be in messages ("a recording").
std::string ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes,
                            std::string_view what);

// One TICK:KEY word of a key script or a recording. KEY is Enter, Esc, Backspace, Tab, Space,
// ext:N (an extended key with scan code N), code:N (the single code N) or one character. On a
// bad word returns nothing and sets `error` to a sentence that quotes it.
std::optional<KeyAtTick> ParseKeyWord(std::string_view word, std::string& error);
// Words separated by blanks, as --keys takes them; throws RecordingError naming the bad word.
std::vector<KeyAtTick> ParseKeyScript(std::string_view script);
// The KEY part for the codes of a key (the reverse of ParseKeyWord).
std::string KeyName(std::string_view codes);

// Why a recording could not be written to `path`, or nothing if it can be as far as can be told
// before the game: `path` is no folder, it or the folder that is to hold it is writable, and a
// regular file there is empty or a recording already (a picture, say, is never written over).
// Checks only: whatever is at `path` stays as it is.
std::optional<std::string> RecordingPathProblem(const std::filesystem::path& path);

// Writes a recording as the game goes, one whole line at a time, at once, so that a game broken
// off in any way leaves a valid recording of the ticks it played. The recording begins with the
// game's first tick: until that tick has run, nothing is written, and a file at the path stays
// as it was.
class RecordingWriter {
public:
    explicit RecordingWriter(std::ostream& out) : out_(&out) {}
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
    // A line could not be written, or the file not be made; failure() says why.
    bool failed() const;
    std::string failure() const;

private:
    void WriteLine(const std::string& line);
    void FlushPendingPrefix();

    std::ostream* out_ = nullptr;
    int fd_ = -1;  // the file a path names, made when the recording begins
    std::filesystem::path path_;
    std::string held_;  // the lines written before the first tick
    int error_ = 0;     // the system's reason a write to the file failed
    bool headerWritten_ = false;
    bool begun_ = false;
    bool ended_ = false;
    // An extended key's 0, held back one tick to be written with its scan code as ext:N.
    std::optional<int32_t> pendingPrefixTick_;
};

}  // namespace brakmor
