// Key words; see key_words.h.
#include "game/key_words.h"

#include <sstream>

#include "runtime/cp437.h"
#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// Converts between the text form of a key, TICK:KEY, and the code bytes the keyboard would deliver
// for it. ParseKeyScript cuts its text at blanks, passes each word to ParseKeyWord and turns the
// error sentence into an exception. KeyName goes the other way, from code bytes to KEY. Both
// directions share the table of named keys, and both test a character by converting it between
// code page 437 and UTF-8 and back.
constexpr uint8_t kDeleteCode = 127;
struct NamedKey {
    std::string_view name;
    uint8_t code;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13}, {"Esc", 27}, {"Backspace", 8}, {"Tab", 9}, {"Space", 32},
};

bool ParseCode(std::string_view text, uint8_t& code) {
    const NumberField<uint8_t> value = ReadNumber<uint8_t>(text);
    if (value)
        code = *value;
    return value.value.has_value();
}

// One printable code page 437 character as UTF-8, if it reads back as that one code.
std::optional<std::string> PrintableAsUtf8(uint8_t code) {
    // Codes refused here come out of KeyName as numbers, so code 1 becomes "code:1".
    if (code <= ' ' || code == kDeleteCode || code == 255)  // 255 shows as a blank
        return std::nullopt;
    const std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(code)));
    if (Utf8ToCp437(utf8) != std::string(1, static_cast<char>(code)))
        return std::nullopt;
    return utf8;
}

}  // namespace

std::optional<KeyAtTick> ParseKeyWord(std::string_view word, std::string& error) {
    const std::string quoted = Quoted(word);
    const size_t colon = word.find(':');
    // The first colon splits the word, so the key may itself be a colon: "5::" is tick 5 and the
    // key ":".
    if (colon == std::string_view::npos || colon == 0) {
        error = quoted + " is not TICK:KEY";
        return std::nullopt;
    }
    KeyAtTick key;
    const auto tick = ReadNumber<int32_t>(word.substr(0, colon), 1, INT32_MAX);
    if (!tick) {
        error = quoted + " has no tick number of 1 or more";
        return std::nullopt;
    }
    key.tick = *tick;
    const std::string_view name = word.substr(colon + 1);
    uint8_t code = 0;
    // Names match exactly, case included: "enter" falls through to the one-character test and is
    // refused there.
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
        // The 0 byte marks an extended key, so "ext:72" gives the two bytes 0 and 72, while
        // "code:72" gives 72 alone.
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
    // The round trip refuses a character that code page 437 lacks. Control codes and the blank
    // must be written by name or number.
    if (converted.size() != 1 || Cp437ToUtf8(converted) != name ||
        static_cast<uint8_t>(converted[0]) <= ' ') {
        error = Quoted(name) + " is not a key name or one character";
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
        // The first bad word ends the parse and the keys before it are dropped. The order of ticks
        // is not checked here.
        if (!key)
            throw RecordingError(error);
        keys.push_back(std::move(*key));
    }
    return keys;
}

std::string KeyName(std::string_view codes) {
    if (codes.size() == 2 && codes[0] == '\0')
        return "ext:" + std::to_string(static_cast<uint8_t>(codes[1]));
    // Anything but one code, or a 0 and a scan code, has no KEY and gives an empty string.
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

}  // namespace brakmor
