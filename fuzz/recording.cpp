// Files of any content as recordings. The reader either refuses one with a message that names
// the file and a line of it, or returns a recording that keeps the format's promises: ticks from
// 1 and never going back, keys of one code or an extended key, a prompt line the console could
// have read and ended its number input on, a pace in range and an end no earlier than the last
// key. What it accepts also reads back the same once written out again in the format.
#include "game/recording.h"

#include <sstream>
#include <string>
#include <string_view>

#include "display/crt.h"
#include "fuzz/fuzz_support.h"
#include "runtime/text_fields.h"

namespace brakmor::fuzz {
namespace {

constexpr std::string_view kFileName = "fuzz.rec";

int CountLines(std::string_view text) {
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

// The recording written out in the format, a line per key as --keys words.
std::string WriteOut(const Recording& recording) {
    std::string text;
    {
        std::ostringstream header;
        RecordingWriter writer(header);
        writer.Begin(recording.promptLine, recording.seed, recording.ticksPerSecond);
        writer.TickPlayed(1);  // the header is written once the first tick has run
        text = header.str();
    }
    for (const KeyAtTick& key : recording.keys)
        text += std::to_string(key.tick) + ":" + KeyName(key.codes) + "\n";
    if (recording.endTick)
        text += "end " + std::to_string(*recording.endTick) + "\n";
    return text;
}

void CheckRecording(const Recording& recording) {
    FUZZ_CHECK(recording.promptLine.size() <= kMaxInputLine);
    for (const char c : recording.promptLine)
        FUZZ_CHECK(static_cast<uint8_t>(c) >= ' ' || c == '\t');
    // A line the number input ends on: one with something other than blanks.
    FUZZ_CHECK(recording.promptLine.find_first_not_of(" \t") != std::string::npos);
    FUZZ_CHECK(recording.ticksPerSecond >= 1 && recording.ticksPerSecond <= kMaxRecordedPace);
    int32_t lastTick = 1;
    for (const KeyAtTick& key : recording.keys) {
        FUZZ_CHECK(key.tick >= lastTick);
        lastTick = key.tick;
        FUZZ_CHECK(key.codes.size() == 1 || (key.codes.size() == 2 && key.codes[0] == '\0'));
        std::string error;
        const auto again = ParseKeyWord(std::to_string(key.tick) + ":" + KeyName(key.codes), error);
        FUZZ_CHECK(again && *again == key);
    }
    FUZZ_CHECK(!recording.endTick || *recording.endTick >= 1);
    FUZZ_CHECK(!recording.endTick || recording.keys.empty() ||
               *recording.endTick >= recording.keys.back().tick);
}

}  // namespace
}  // namespace brakmor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Recording recording = ParseRecording(text, fuzz::kFileName);
        fuzz::CheckRecording(recording);
        FUZZ_CHECK(ParseRecording(fuzz::WriteOut(recording), fuzz::kFileName) == recording);
    } catch (const RecordingError& error) {
        // "fuzz.rec:LINE: what", LINE one of the file's lines or the one after its last.
        const std::string_view message = error.what();
        const std::string prefix = std::string(fuzz::kFileName) + ":";
        FUZZ_CHECK(message.starts_with(prefix));
        const size_t colon = message.find(": ", prefix.size());
        FUZZ_CHECK(colon != std::string_view::npos && colon + 2 < message.size());
        const std::string_view digits = message.substr(prefix.size(), colon - prefix.size());
        const auto line = ReadNumber<int>(digits);
        FUZZ_CHECK(line && *line >= 1 && *line <= fuzz::CountLines(text) + 1);
        // A bad line is quoted by its first 80 bytes at most, however long the line.
        FUZZ_CHECK(message.size() < 1024);
    }
    return 0;
}
