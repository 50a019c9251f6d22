// Key words: TICK:KEY, as brakmor-run's --keys takes them and a recording's key lines hold
// them. KEY is Enter, Esc, Backspace, Tab, Space, ext:N (an extended key with scan code N),
// code:N (the single code N) or one character.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

// A key by tick: the codes (one, or 0 and a scan code) waiting before the tick's key step.
struct KeyAtTick {
    int32_t tick = 0;
    std::string codes;
    friend bool operator==(const KeyAtTick&, const KeyAtTick&) = default;
};

// What is wrong with a recording or a key script, as "FILE:LINE: what" (or "FILE: what" when
// no line is to blame).
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One TICK:KEY word. On a bad word returns nothing and sets `error` to a sentence that quotes
// it (its first 80 bytes at most).
std::optional<KeyAtTick> ParseKeyWord(std::string_view word, std::string& error);
// Words separated by blanks, as --keys takes them; throws RecordingError naming the bad word.
std::vector<KeyAtTick> ParseKeyScript(std::string_view script);
// The KEY part for the codes of a key (the reverse of ParseKeyWord).
std::string KeyName(std::string_view codes);

}  // namespace brakmor
