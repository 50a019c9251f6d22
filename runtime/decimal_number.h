// A number written in decimal digits and nothing else, as the recordings and the page's options
// write them: no sign, no blanks, no other base, the whole text read. The recording reader and
// the web host's options share it.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace brakmor {

// Reads `text` into `value`; false (and `value` untouched) for anything but digits that fit.
template <typename Number>
bool ParseDecimal(std::string_view text, Number& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace brakmor
