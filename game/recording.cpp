// The recording format: its reader and its writer.
#include "game/recording.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <ostream>

#include "display/crt.h"
#include "runtime/cp437.h"
#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// Reads and writes a recorded game as lines of text: a format line, the prompt, the seed and the
// pace, then key lines in tick order and an end line. Reader takes the header lines strictly in
// that order and throws a RecordingError at the first line that breaks a rule. RecordingWriter
// expects Begin first, then KeyRead and TickPlayed as the game runs, then KeysLeft and End. It
// holds its lines in memory until a tick has been played, and from then on passes each one
// straight to its stream or file.
constexpr uint8_t kDeleteCode = 127;
constexpr std::string_view kDeleteGlyph = "\u2302";  // the house that code 127 shows

constexpr char kTab = '\t';

// The prompt line in UTF-8. A Tab, which line input keeps, stays a Tab; code 127 becomes its
// glyph, which the code page's Unicode table leaves out as a control.
std::string PromptToUtf8(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
        if (c == kTab)
            out += kTab;
        else if (static_cast<uint8_t>(c) == kDeleteCode)
            out += kDeleteGlyph;
        else
            out += Cp437ToUtf8(std::string_view(&c, 1));
    }
    return out;
}

// The prompt line back in code page 437, if every character of it is one line input keeps.
std::optional<std::string> PromptFromUtf8(std::string_view utf8) {
    std::string out;
    while (!utf8.empty()) {
        // The nearer of the two specials. npos is the largest size_t, so min gives it only when
        // neither is left, and the piece is then the whole rest.
        const size_t special = std::min(utf8.find(kDeleteGlyph), utf8.find(kTab));
        const std::string_view piece = utf8.substr(0, special);
        const std::string converted = Utf8ToCp437(piece);
        // A character outside the code page does not come back as itself, which shows up as a
        // difference here.
        if (Cp437ToUtf8(converted) != piece)
            return std::nullopt;
        // Tabs were cut out before the conversion, so a control code found here is one the prompt
        // may not hold.
        for (const char c : converted) {
            if (static_cast<uint8_t>(c) < ' ')
                return std::nullopt;
        }
        out += converted;
        if (special == std::string_view::npos)
            break;
        if (utf8[special] == kTab) {
            out += kTab;
            utf8.remove_prefix(special + 1);
        } else {
            out += static_cast<char>(kDeleteCode);
            // The glyph takes several bytes in UTF-8 but stands for one code, so its whole length
            // is skipped.
            utf8.remove_prefix(special + kDeleteGlyph.size());
        }
    }
    return out;
}

// Goes through the text once, line by line. lineNumber_ is the number of the last line read, which
// the error messages name.
class Reader {
public:
    Reader(std::string_view text, std::string_view fileName)
        : lines_(text, fileName), empty_(text.empty()) {}

    Recording Read() {
        if (empty_)
            Fail(1, "an empty file, not a Brakmor recording");
        ReadHeader();
        Recording recording;
        recording.promptLine = ReadPrompt();
        recording.seed = ReadField<uint32_t>("seed", 0, UINT32_MAX);
        recording.ticksPerSecond = ReadField<int32_t>("pace", 1, kMaxRecordedPace);
        ReadBody(recording);
        return recording;
    }

private:
    // Does not return, so callers may use the value they have just checked without an else branch.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw RecordingError(LineProblem(lines_.fileName(), line, what));
    }

    // The next line without its line break; false at the end of the text.
    bool NextLine(std::string_view& line, bool& complete) {
        // At the end of the text lineNumber_ keeps its value, so HeaderValue can name the missing
        // line as lineNumber_ + 1.
        if (!lines_.Next(line))
            return false;
        lineNumber_ = lines_.lineNumber();
        complete = lines_.complete();
        return true;
    }

    void ReadHeader() {
        std::string_view line;
        bool complete = false;
        // The result can be ignored: without a line, `line` stays empty and fails below as not a
        // recording.
        NextLine(line, complete);
        const std::string expected =
            std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion);
        // An unfinished line that matches the start of the expected one is reported as cut off,
        // not as a foreign file.
        if (!complete && !line.empty() && std::string_view(expected).starts_with(line))
            Fail(1, "cut off in the middle of a line");
        const std::optional<int> version = RecordingFormatVersion(line);
        if (!version)
            Fail(1, "not a Brakmor recording: its first line must be \"" + expected + "\"");
        // Versions from 1 up to the current one pass and are read by the same rules. This test
        // comes before the one for a missing line end, so an unfinished line naming a newer
        // version is reported as newer.
        if (*version > kRecordingVersion) {
            Fail(1, "a recording of format version " + std::to_string(*version) +
                        ", newer than this Brakmor reads (version " +
                        std::to_string(kRecordingVersion) + ")");
        }
        if (!complete)
            Fail(1, "cut off in the middle of a line");
    }

    // The value of the header line that must come next: "NAME VALUE".
    std::string_view HeaderValue(std::string_view name, std::string_view what) {
        std::string_view line;
        bool complete = false;
        if (!NextLine(line, complete))
            Fail(lineNumber_ + 1, "cut off before the " + std::string(name) + " line");
        if (!complete)
            Fail(lineNumber_, "cut off in the middle of a line");
        const std::string prefix = std::string(name) + " ";
        // The prefix includes one blank. Further blanks belong to the value, which matters for the
        // prompt: two blanks before a 7 give a prompt line of a blank and 7.
        if (!line.starts_with(prefix))
            Fail(lineNumber_, "expected \"" + std::string(name) + "\" and " + std::string(what));
        return line.substr(prefix.size());
    }

    std::string ReadPrompt() {
        const std::string_view value = HeaderValue("prompt", "the line typed at the prompt");
        const std::optional<std::string> line = PromptFromUtf8(value);
        if (!line)
            Fail(lineNumber_, "the prompt line holds a character the console cannot type");
        if (line->size() > kMaxInputLine)
            Fail(lineNumber_, "the prompt line is longer than the console's " +
                                  std::to_string(kMaxInputLine) + " characters");
        // The number input passes over a line of nothing but blanks and waits for the next, which
        // a replay has not got: no game read such a line as its last.
        if (std::all_of(line->begin(), line->end(), [](char c) { return c == ' ' || c == kTab; }))
            Fail(lineNumber_, "the prompt line is blank, and a blank line does not end the prompt");
        return *line;
    }

    template <typename Number>
    Number ReadField(std::string_view name, Number low, Number high) {
        // The same wording serves when another line stands in this place and when the number is
        // bad or out of range.
        const std::string range =
            "a number from " + std::to_string(low) + " to " + std::to_string(high);
        const std::string_view value = HeaderValue(name, range);
        const NumberField<Number> number = ReadNumber<Number>(value, low, high);
        if (!number)
            Fail(lineNumber_, "expected \"" + std::string(name) + "\" and " + range);
        return *number;
    }

    void ReadBody(Recording& recording) {
        std::string_view line;
        bool complete = false;
        // Ticks may repeat but not fall: several keys can wait for one tick. 1 is the lowest tick
        // ParseKeyWord accepts.
        int32_t lastTick = 1;
        while (NextLine(line, complete)) {
            // Tested before comments are skipped, so even a last comment line needs its line end.
            if (!complete)
                Fail(lineNumber_, "cut off in the middle of a line");
            if (line.empty() || line.front() == '#')
                continue;
            // This also refuses a second end line. A text with no end line is accepted and leaves
            // endTick empty.
            if (recording.endTick)
                Fail(lineNumber_, "nothing but comments may follow the end line");
            if (line.starts_with("end ")) {
                const auto end = ReadNumber<int32_t>(line.substr(4), 1, INT32_MAX);
                if (!end)
                    Fail(lineNumber_, "expected \"end\" and a tick number of 1 or more");
                const int32_t tick = *end;
                // The end may share its tick with the last key, as KeysLeft writes the keys left
                // over under the last tick played.
                if (tick < lastTick && !recording.keys.empty())
                    Fail(lineNumber_, "the game cannot end at tick " + std::to_string(tick) +
                                          ", before the key of tick " + std::to_string(lastTick));
                recording.endTick = tick;
                continue;
            }
            std::string error;
            std::optional<KeyAtTick> key = ParseKeyWord(line, error);
            if (!key)
                Fail(lineNumber_, error);
            if (key->tick < lastTick)
                Fail(lineNumber_, "tick " + std::to_string(key->tick) +
                                      " comes before the tick of the key above it (" +
                                      std::to_string(lastTick) + ")");
            lastTick = key->tick;
            recording.keys.push_back(std::move(*key));
        }
    }

    LineReader lines_;
    bool empty_;
    int lineNumber_ = 0;
};

}  // namespace

std::optional<int> RecordingFormatVersion(std::string_view line) {
    const std::string prefix = std::string(kRecordingFormat) + " ";
    // A leading zero is refused, so neither "0" nor "01" counts as a version.
    if (!line.starts_with(prefix) || line.substr(prefix.size()).starts_with('0'))
        return std::nullopt;
    const auto version = ReadNumber<int>(line.substr(prefix.size()), 1, INT_MAX);
    return version.value;
}

Recording ParseRecording(std::string_view text, std::string_view fileName) {
    return Reader(text, fileName).Read();
}

RecordingWriter::RecordingWriter(FileOpener open) : open_(std::move(open)) {}

// The path is made absolute now because the file is opened only at the first tick played; a change
// of directory in between does not move it.
RecordingWriter::RecordingWriter(const std::filesystem::path& path)
    : RecordingWriter([where = std::filesystem::absolute(path)] {
          return OpenForWriting(where, CreateMode::kOverwrite);
      }) {}

// Writes no end line; End has to be called for that.
RecordingWriter::~RecordingWriter() = default;

void RecordingWriter::WriteLine(const std::string& line) {
    // Held lines keep their line ends, so TickPlayed can later write them out as one block.
    if (!begun_) {
        held_ += line;
        held_ += '\n';
        return;
    }
    if (out_ != nullptr) {
        *out_ << line << '\n';
        // Flushed line by line, so the lines written so far have left the stream's buffer if the
        // run breaks off.
        out_->flush();
        return;
    }
    if (!file_)
        return;  // the file could not be made, or a write failed: the rest is lost too
    if (const std::error_code error = file_->Write(line + '\n')) {
        // Dropping the file makes later calls return above, so the first error is the one kept.
        error_ = error;
        file_.reset();
    }
}

void RecordingWriter::Begin(std::string_view promptLine, uint32_t seed, int32_t ticksPerSecond) {
    WriteLine(std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion));
    WriteLine("prompt " + PromptToUtf8(promptLine));
    WriteLine("seed " + std::to_string(seed));
    WriteLine("pace " + std::to_string(ticksPerSecond));
    // Opens the way for the other calls, which do nothing before this. The four lines are still in
    // held_, as no tick has been played.
    headerWritten_ = true;
}

void RecordingWriter::TickPlayed(int32_t tick) {
    // Only the first call with a tick of 1 or more does any work, so the loop can call this after
    // every tick.
    if (begun_ || !headerWritten_ || tick < 1)
        return;
    // Set before the WriteLine below, which would otherwise put the text back into held_. It stays
    // set if opening fails, so there is no second attempt.
    begun_ = true;
    if (open_) {
        CreatedFile created = open_();
        file_ = std::move(created.file);
        if (!file_) {
            error_ = created.error;
            return;
        }
    }
    std::string held = std::move(held_);
    held_.clear();
    // held is not empty here, since headerWritten_ means that Begin has stored its lines. Keys
    // read during the first tick may follow them.
    held.pop_back();  // WriteLine adds the last line end again
    WriteLine(held);
}

void RecordingWriter::FlushPendingPrefix() {
    if (pendingPrefixTick_) {
        WriteLine(std::to_string(*pendingPrefixTick_) + ":code:0");
        pendingPrefixTick_.reset();
    }
}

void RecordingWriter::KeyRead(int32_t tick, uint8_t code) {
    if (!headerWritten_ || ended_)
        return;
    if (pendingPrefixTick_) {
        // An extended key's scan code is read by the tick after its 0: together they are one
        // key, waiting before the first of the two ticks.
        if (tick == *pendingPrefixTick_ + 1) {
            // A 0 read in tick 40 and a 72 in tick 41 become "40:ext:72".
            WriteLine(std::to_string(*pendingPrefixTick_) + ":ext:" + std::to_string(code));
            pendingPrefixTick_.reset();
            return;
        }
        // No scan code followed in the next tick, so the 0 is written as a key of its own, ahead
        // of the newer code to keep the ticks in order.
        FlushPendingPrefix();
    }
    if (code == 0) {
        // Nothing is written yet: the next code, KeysLeft or End decides which line this 0
        // becomes.
        pendingPrefixTick_ = tick;
        return;
    }
    WriteLine(std::to_string(tick) + ":" + KeyName(std::string(1, static_cast<char>(code))));
}

void RecordingWriter::KeysLeft(int32_t lastTick, std::string_view codes) {
    if (!headerWritten_ || ended_ || codes.empty())
        return;
    // The pending 0 was read before these codes, so it goes first. If it was read in last tick 40
    // and 72 is left, the lines are "40:code:0" and "40:H", which type the same two codes.
    FlushPendingPrefix();
    // The replay types the same codes in the same order; a 0 and the code after it are named
    // as the extended key they make.
    while (!codes.empty()) {
        // Codes 0, 72, 13 give ext:72 and then Enter; a 0 with nothing after it is taken alone and
        // becomes code:0.
        const size_t length = codes.size() >= 2 && codes[0] == '\0' ? 2 : 1;
        WriteLine(std::to_string(lastTick) + ":" + KeyName(codes.substr(0, length)));
        codes.remove_prefix(length);
    }
}

void RecordingWriter::End(int32_t lastTick) {
    // A second call does nothing, so the end line is written once.
    if (!headerWritten_ || ended_)
        return;
    // Begins the recording if no earlier call did. With a last tick of 0 it does nothing, and the
    // held lines are not written.
    TickPlayed(lastTick);
    ended_ = true;
    if (!begun_)
        return;  // no tick ran: there is no recording, and the path stays as it was
    // Must come before the end line, as the reader refuses a key after it.
    FlushPendingPrefix();
    WriteLine("end " + std::to_string(lastTick));
    // After a failed write file_ is already empty, so the earlier error is not overwritten by the
    // result of closing.
    if (file_) {
        error_ = file_->Close();
        file_.reset();
    }
}

bool RecordingWriter::failed() const {
    // A stream keeps its own failure state; for a file, error_ holds what opening, writing or
    // closing reported.
    return out_ != nullptr ? out_->fail() : static_cast<bool>(error_);
}

std::string RecordingWriter::failure() const {
    if (out_ != nullptr)
        return out_->fail() ? "the stream failed" : "";
    return error_ ? error_.message() : "";
}

}  // namespace brakmor
