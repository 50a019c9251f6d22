// Small readers shared by the user's text files.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace brakmor {

// The whole of `text` as a decimal number from `low` to `high`, or nothing.
inline std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The next line of `text`, taken off its front, without its line end (LF, CR LF) and any
// carriage returns before it, so that a line kept and written out again reads back the same.
inline std::string_view TakeLine(std::string_view& text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace brakmor
