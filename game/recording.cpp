// The recording format: its reader, its writer and the key words it shares with --keys.
#include "game/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "display/crt.h"
#include "runtime/cp437.h"
#include "runtime/decimal_number.h"
#include "runtime/runtime.h"

namespace brakmor {
namespace {

constexpr uint8_t kDeleteCode = 127;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDeleteGlyph = "\u2302";  // the house that code 127 shows

struct NamedKey {
    std::string_view name;
    uint8_t code;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13}, {"Esc", 27}, {"Backspace", 8}, {"Tab", 9}, {"Space", 32},
};

bool ParseCode(std::string_view text, uint8_t& code) {
    unsigned value = 0;
    if (!ParseDecimal(text, value) || value > 255)
        return false;
    code = static_cast<uint8_t>(value);
    return true;
}

// One printable code page 437 character as UTF-8, if it reads back as that one code.
std::optional<std::string> PrintableAsUtf8(uint8_t code) {
    if (code <= ' ' || code == kDeleteCode || code == 255)  // 255 shows as a blank
        return std::nullopt;
    const std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(code)));
    if (Utf8ToCp437(utf8) != std::string(1, static_cast<char>(code)))
        return std::nullopt;
    return utf8;
}

constexpr char kTab = '\t';

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
size_t Utf8CharacterLength(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    if (length <= 1 || length > text.size())
        return length <= 1 ? length : 0;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            return 0;
    }
    const auto second = static_cast<uint8_t>(text[1]);
    // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// Text from a file or the command line, fit to be quoted in a message: a control code, a
// backslash and a byte that is no part of a UTF-8 character are written as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto byte = static_cast<uint8_t>(text[0]);
        const size_t length = Utf8CharacterLength(text);
        const bool control = byte < 0x20 || byte == 0x7F ||
                             (byte == 0xC2 && length == 2 && static_cast<uint8_t>(text[1]) < 0xA0);
        if (length == 0 || control || byte == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
            text.remove_prefix(1);
            continue;
        }
        out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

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
        const size_t special = std::min(utf8.find(kDeleteGlyph), utf8.find(kTab));
        const std::string_view piece = utf8.substr(0, special);
        const std::string converted = Utf8ToCp437(piece);
        if (Cp437ToUtf8(converted) != piece)
            return std::nullopt;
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
            utf8.remove_prefix(special + kDeleteGlyph.size());
        }
    }
    return out;
}

// The version a first line names, "brakmor-recording N" with N written plainly (no sign, no
// leading zero), or nothing.
std::optional<int> FormatVersion(std::string_view line) {
    const std::string prefix = std::string(kRecordingFormat) + " ";
    int version = 0;
    if (!line.starts_with(prefix) || !ParseDecimal(line.substr(prefix.size()), version) ||
        version < 1 || line[prefix.size()] == '0') {
        return std::nullopt;
    }
    return version;
}

class Reader {
public:
    Reader(std::string_view text, std::string_view fileName) : text_(text), file_(fileName) {}

    Recording Read() {
        if (text_.empty())
            Fail(1, "an empty file, not a Brakmor recording");
        // Some editors begin a UTF-8 file with a byte order mark; it is no part of the text.
        if (text_.starts_with(kUtf8ByteOrderMark))
            position_ = kUtf8ByteOrderMark.size();
        ReadHeader();
        Recording recording;
        recording.promptLine = ReadPrompt();
        recording.seed = ReadField<uint32_t>("seed", 0, UINT32_MAX);
        recording.ticksPerSecond = ReadField<int32_t>("pace", 1, kMaxRecordedPace);
        ReadBody(recording);
        return recording;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw RecordingError(std::string(file_) + ":" + std::to_string(line) + ": " + what);
    }

    // The next line without its line break; false at the end of the text.
    bool NextLine(std::string_view& line, bool& complete) {
        if (position_ >= text_.size())
            return false;
        ++lineNumber_;
        const size_t end = text_.find('\n', position_);
        complete = end != std::string_view::npos;
        line = text_.substr(position_, complete ? end - position_ : std::string_view::npos);
        position_ = complete ? end + 1 : text_.size();
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }

    void ReadHeader() {
        std::string_view line;
        bool complete = false;
        NextLine(line, complete);
        const std::string expected =
            std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion);
        if (!complete && !line.empty() && std::string_view(expected).starts_with(line))
            Fail(1, "cut off in the middle of a line");
        const std::optional<int> version = FormatVersion(line);
        if (!version)
            Fail(1, "not a Brakmor recording: its first line must be \"" + expected + "\"");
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
        const std::string range =
            "a number from " + std::to_string(low) + " to " + std::to_string(high);
        const std::string_view value = HeaderValue(name, range);
        Number number = 0;
        if (!ParseDecimal(value, number) || number < low || number > high)
            Fail(lineNumber_, "expected \"" + std::string(name) + "\" and " + range);
        return number;
    }

    void ReadBody(Recording& recording) {
        std::string_view line;
        bool complete = false;
        int32_t lastTick = 1;
        while (NextLine(line, complete)) {
            if (!complete)
                Fail(lineNumber_, "cut off in the middle of a line");
            if (line.empty() || line.front() == '#')
                continue;
            if (recording.endTick)
                Fail(lineNumber_, "nothing but comments may follow the end line");
            int32_t tick = 0;
            if (line.starts_with("end ")) {
                if (!ParseDecimal(line.substr(4), tick) || tick < 1)
                    Fail(lineNumber_, "expected \"end\" and a tick number of 1 or more");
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

    std::string_view text_;
    std::string_view file_;
    size_t position_ = 0;
    int lineNumber_ = 0;
};

}  // namespace

std::optional<KeyAtTick> ParseKeyWord(std::string_view word, std::string& error) {
    const std::string quoted = "'" + Printable(word) + "'";
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        error = quoted + " is not TICK:KEY";
        return std::nullopt;
    }
    KeyAtTick key;
    if (!ParseDecimal(word.substr(0, colon), key.tick) || key.tick < 1) {
        error = quoted + " has no tick number of 1 or more";
        return std::nullopt;
    }
    const std::string_view name = word.substr(colon + 1);
    uint8_t code = 0;
    for (const NamedKey& named : kNamedKeys) {
        if (name == named.name) {
            key.codes = std::string(1, static_cast<char>(named.code));
            return key;
        }
    }
    if (name.starts_with("ext:")) {
        if (!ParseCode(name.substr(4), code)) {
            error = quoted + " needs a scan code 0 to 255";
            return std::nullopt;
        }
        key.codes = std::string(1, '\0') + static_cast<char>(code);
        return key;
    }
    if (name.starts_with("code:")) {
        if (!ParseCode(name.substr(5), code)) {
            error = quoted + " needs a key code 0 to 255";
            return std::nullopt;
        }
        key.codes = std::string(1, static_cast<char>(code));
        return key;
    }
    const std::string converted = Utf8ToCp437(name);
    if (converted.size() != 1 || Cp437ToUtf8(converted) != name ||
        static_cast<uint8_t>(converted[0]) <= ' ') {
        error = "'" + Printable(name) + "' is not a key name or one character";
        return std::nullopt;
    }
    key.codes = converted;
    return key;
}

std::vector<KeyAtTick> ParseKeyScript(std::string_view script) {
    std::vector<KeyAtTick> keys;
    std::istringstream words{std::string(script)};
    std::string word;
    while (words >> word) {
        std::string error;
        std::optional<KeyAtTick> key = ParseKeyWord(word, error);
        if (!key)
            throw RecordingError(error);
        keys.push_back(std::move(*key));
    }
    return keys;
}

std::string KeyName(std::string_view codes) {
    if (codes.size() == 2 && codes[0] == '\0')
        return "ext:" + std::to_string(static_cast<uint8_t>(codes[1]));
    if (codes.size() != 1)
        return {};
    const auto code = static_cast<uint8_t>(codes[0]);
    for (const NamedKey& named : kNamedKeys) {
        if (code == named.code)
            return std::string(named.name);
    }
    if (const std::optional<std::string> printable = PrintableAsUtf8(code))
        return *printable;
    return "code:" + std::to_string(code);
}

Recording ParseRecording(std::string_view text, std::string_view fileName) {
    return Reader(text, fileName).Read();
}

std::string ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes,
                            std::string_view what) {
    const std::string noun(what);
    // A device or a pipe may never end (/dev/zero), and opening a pipe could wait for a writer:
    // only a regular file is opened for good, and the open never waits.
    const RegularFile file = OpenRegularFile(path.c_str());
    if (file.fd < 0 && file.error == 0) {
        throw RecordingError(path + (file.isFolder ? ": a folder, not " + noun
                                                   : ": not a regular file, so not " + noun));
    }
    if (file.fd < 0)
        throw RecordingError(path + ": cannot be read: " + std::strerror(file.error));
    // Read in blocks, stopping one byte past the largest file, so that the file's own size
    // (which may change while it is read) bounds nothing.
    std::string text;
    char block[1 << 16];
    int error = 0;
    while (text.size() <= maxBytes) {
        const ssize_t got = ::read(file.fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(file.fd);
    if (error != 0)
        throw RecordingError(path + ": cannot be read: " + std::strerror(error));
    if (text.size() > maxBytes) {
        throw RecordingError(path + ": larger than " + std::to_string(maxBytes >> 20) +
                             " MiB, too large for " + noun);
    }
    return text;
}

Recording ReadRecordingFile(const std::string& path) {
    return ParseRecording(ReadBoundedFile(path, kMaxRecordingBytes, "a recording"), path);
}

std::optional<std::string> RecordingPathProblem(const std::filesystem::path& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return std::strerror(EISDIR);
    // What is there must take writing; if nothing is, its folder must take a new file.
    const bool there = std::filesystem::exists(path, ignored);
    // The trailing slash makes a parent that is no folder ENOTDIR.
    const std::filesystem::path folder =
        (path.has_parent_path() ? path.parent_path() : std::filesystem::path(".")) / "";
    if (::access((there ? path : folder).c_str(), there ? W_OK : W_OK | X_OK) != 0)
        return std::strerror(errno);
    // A regular file is written over only if it holds nothing yet or a recording. A pipe or a
    // device keeps nothing that a recording could destroy.
    if (there && std::filesystem::is_regular_file(path, ignored)) {
        const RegularFile file = OpenRegularFile(path.c_str());
        if (file.fd < 0)
            return std::strerror(file.error != 0 ? file.error : EINVAL);
        char start[64];
        ssize_t got = 0;
        do {
            got = ::read(file.fd, start, sizeof start);
        } while (got < 0 && errno == EINTR);
        const int error = errno;
        ::close(file.fd);
        if (got < 0)
            return std::strerror(error);
        std::string_view text(start, static_cast<size_t>(got));
        if (text.starts_with(kUtf8ByteOrderMark))
            text.remove_prefix(kUtf8ByteOrderMark.size());
        // The first line, whole: one cut off by the end of what was read is no format line.
        const size_t lineEnd = text.find_first_of("\r\n");
        if (got > 0 && (lineEnd == std::string_view::npos ||
                        !FormatVersion(text.substr(0, lineEnd)).has_value()))
            return "it is no recording, and only a recording is written over";
    }
    return std::nullopt;
}

RecordingWriter::RecordingWriter(const std::filesystem::path& path)
    : path_(std::filesystem::absolute(path)) {}

RecordingWriter::~RecordingWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RecordingWriter::WriteLine(const std::string& line) {
    if (!begun_) {
        held_ += line;
        held_ += '\n';
        return;
    }
    if (out_ != nullptr) {
        *out_ << line << '\n';
        out_->flush();
        return;
    }
    if (fd_ < 0)
        return;  // the file could not be made, or a write failed: the rest is lost too
    std::string bytes = line + '\n';
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t done = ::write(fd_, rest.data(), rest.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            error_ = done < 0 ? errno : EIO;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        rest.remove_prefix(static_cast<size_t>(done));
    }
}

void RecordingWriter::Begin(std::string_view promptLine, uint32_t seed, int32_t ticksPerSecond) {
    WriteLine(std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion));
    WriteLine("prompt " + PromptToUtf8(promptLine));
    WriteLine("seed " + std::to_string(seed));
    WriteLine("pace " + std::to_string(ticksPerSecond));
    headerWritten_ = true;
}

void RecordingWriter::TickPlayed(int32_t tick) {
    if (begun_ || !headerWritten_ || tick < 1)
        return;
    begun_ = true;
    if (out_ == nullptr) {
        // Never waits: a pipe with no reader fails with ENXIO instead of holding the game.
        do {
            fd_ =
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::string held = std::move(held_);
    held_.clear();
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
            WriteLine(std::to_string(*pendingPrefixTick_) + ":ext:" + std::to_string(code));
            pendingPrefixTick_.reset();
            return;
        }
        FlushPendingPrefix();
    }
    if (code == 0) {
        pendingPrefixTick_ = tick;
        return;
    }
    WriteLine(std::to_string(tick) + ":" + KeyName(std::string(1, static_cast<char>(code))));
}

void RecordingWriter::KeysLeft(int32_t lastTick, std::string_view codes) {
    if (!headerWritten_ || ended_ || codes.empty())
        return;
    FlushPendingPrefix();
    // The replay types the same codes in the same order; a 0 and the code after it are named
    // as the extended key they make.
    while (!codes.empty()) {
        const size_t length = codes.size() >= 2 && codes[0] == '\0' ? 2 : 1;
        WriteLine(std::to_string(lastTick) + ":" + KeyName(codes.substr(0, length)));
        codes.remove_prefix(length);
    }
}

void RecordingWriter::End(int32_t lastTick) {
    if (!headerWritten_ || ended_)
        return;
    TickPlayed(lastTick);
    ended_ = true;
    if (!begun_)
        return;  // no tick ran: there is no recording, and the path stays as it was
    FlushPendingPrefix();
    WriteLine("end " + std::to_string(lastTick));
}

bool RecordingWriter::failed() const {
    return out_ != nullptr ? out_->fail() : error_ != 0;
}

std::string RecordingWriter::failure() const {
    if (out_ != nullptr)
        return out_->fail() ? "the stream failed" : "";
    return error_ != 0 ? std::strerror(error_) : "";
}

}  // namespace brakmor
