// Numbers, quotes and lines of the program's text files; see text_fields.h.
#include "runtime/text_fields.h"

#include <cstdio>

namespace brakmor {
namespace {

// Splits a text into numbered lines and builds the messages that report trouble in them.
// LineReader moves a byte position through a view it doesn't own, so the text and file name must
// outlive it, and its Problem stamps a message with the number of the line Next read last. Quoted
// input goes through one UTF-8 check, which decides both where a long quote is cut and which bytes
// are escaped.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
size_t Utf8CharacterLength(std::string_view text) {
    // Reads the first byte unchecked, so callers must pass a text that isn't empty.
    const auto lead = static_cast<uint8_t>(text[0]);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    // ASCII, invalid leads and characters cut short by the end of the text all leave here, so the
    // reads of text[1] and beyond stay in bounds.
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

}  // namespace

std::string NumberProblem(std::string_view text, NumberFault fault, std::intmax_t low,
                          std::intmax_t high) {
    const std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
    if (fault == NumberFault::kNone)
        return {};
    if (fault == NumberFault::kEmpty)
        return "expected a whole number " + range + ", found nothing";
    return Quoted(text) + " is not a whole number " + range;
}

std::string PrintableText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto byte = static_cast<uint8_t>(text[0]);
        const size_t length = Utf8CharacterLength(text);
        // C1 controls are two-byte characters from U+0080 to U+009F.
        const bool control = byte < 0x20 || byte == 0x7F ||
                             (byte == 0xC2 && length == 2 && static_cast<uint8_t>(text[1]) < 0xA0);
        // Escapes one byte per turn: the C1 control C2 85 gives \xC2, then 85, now a stray
        // continuation byte, gives \x85. Escaping the backslash keeps a literal \x41 in the input
        // distinct from an escape.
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

std::string Quoted(std::string_view text) {
    if (text.size() <= kMaxQuotedBytes)
        return "'" + PrintableText(text) + "'";
    size_t cut = 0;
    while (cut < kMaxQuotedBytes) {
        const size_t length = Utf8CharacterLength(text.substr(cut));
        const size_t step = length == 0 ? 1 : length;
        // With 79 ASCII bytes before a two-byte character, 79 + 2 exceeds 80, so the cut stays at
        // 79.
        if (cut + step > kMaxQuotedBytes)
            break;
        cut += step;
    }
    return "'" + PrintableText(text.substr(0, cut)) + "'...";
}

std::string LineProblem(std::string_view fileName, int line, std::string_view what) {
    return std::string(fileName) + ":" + std::to_string(line) + ": " + std::string(what);
}

LineReader::LineReader(std::string_view text, std::string_view fileName)
    : text_(text), fileName_(fileName) {
    if (text_.starts_with(kUtf8ByteOrderMark))
        position_ = kUtf8ByteOrderMark.size();
}

bool LineReader::Next(std::string_view& line) {
    // A text ending in LF yields no extra empty line: after "a\n" the position equals the size.
    if (position_ >= text_.size())
        return false;
    ++lineNumber_;
    const size_t end = text_.find('\n', position_);
    complete_ = end != std::string_view::npos;
    line = text_.substr(position_, complete_ ? end - position_ : std::string_view::npos);
    position_ = complete_ ? end + 1 : text_.size();
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

std::string LineReader::Problem(std::string_view what) const {
    return LineProblem(fileName_, lineNumber_, what);
}

size_t LinesThatFit(const std::vector<std::string>& lines, size_t room) {
    size_t count = 0;
    for (const std::string& line : lines) {
        // Checked before subtracting, since the unsigned room would wrap. With room 4, "a" takes 2
        // and "bb" needs 3, so the count is 1.
        if (line.size() + 1 > room)
            break;
        room -= line.size() + 1;
        ++count;
    }
    return count;
}

}  // namespace brakmor
