// The fields of the program's own text files and options: one reader of whole numbers, one
// reader of lines that knows each line's number, and one way of quoting what was read in a
// message. Recordings, golden files, settings, the best games' table and the command lines
// read their numbers and lines here, so a number or a line means the same in each.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brakmor {

// --- Whole numbers -----------------------------------------------------------------------

// How a field writes its number. Never allowed: an empty field, "+", "0x" or any other prefix,
// anything after the digits.
struct NumberRules {
    bool sign = false;    // a leading '-'
    bool blanks = false;  // blanks (spaces, tabs) before and after the number
    int base = 10;        // 16: the digits 0-9, a-f and A-F
};

enum class NumberFault {
    kNone,
    kEmpty,       // nothing (or only blanks)
    kNotNumber,   // a character that is no digit, a sign where none is allowed, junk after it
    kOutOfRange,  // digits, but outside the range (or the type)
};

template <std::integral Number>
struct NumberField {
    std::optional<Number> value;
    NumberFault fault = NumberFault::kNone;
    explicit operator bool() const { return value.has_value(); }
    Number operator*() const { return *value; }
};

// The whole of `text` as a number from `low` to `high`.
template <std::integral Number>
NumberField<Number> ReadNumber(std::string_view text, Number low, Number high,
                               NumberRules rules = {}) {
    NumberField<Number> field;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (rules.blanks) {
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
    }
    if (text.empty()) {
        field.fault = NumberFault::kEmpty;
        return field;
    }
    // from_chars takes a '-' for a signed type: that and a digit are the only starts allowed.
    const char first = text.front();
    const bool digit =
        (first >= '0' && first <= '9') ||
        (rules.base == 16 && ((first >= 'a' && first <= 'f') || (first >= 'A' && first <= 'F')));
    const bool negative = first == '-' && rules.sign && text.size() > 1 && text[1] != '-';
    if (!digit && !negative) {
        field.fault = NumberFault::kNotNumber;
        return field;
    }
    // Read wide, so that "-1" for an unsigned type is out of range rather than no number.
    using Wide = std::conditional_t<std::is_signed_v<Number>, std::intmax_t, std::uintmax_t>;
    Wide wide = 0;
    std::string_view digits = text;
    bool flip = false;
    if constexpr (std::is_unsigned_v<Number>) {
        if (negative) {
            digits.remove_prefix(1);
            flip = true;
        }
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), wide, rules.base);
    if (end != digits.data() + digits.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        field.fault = NumberFault::kNotNumber;
        return field;
    }
    if (error == std::errc::result_out_of_range || (flip && wide != 0) ||
        wide < static_cast<Wide>(low) || wide > static_cast<Wide>(high)) {
        field.fault = NumberFault::kOutOfRange;
        return field;
    }
    field.value = static_cast<Number>(wide);
    return field;
}

// The whole of `text` as any number of the type.
template <std::integral Number>
NumberField<Number> ReadNumber(std::string_view text, NumberRules rules = {}) {
    return ReadNumber<Number>(text, std::numeric_limits<Number>::min(),
                              std::numeric_limits<Number>::max(), rules);
}

// "'16abc' is not a whole number from 1 to 1000" for a field that failed.
std::string NumberProblem(std::string_view text, NumberFault fault, std::intmax_t low,
                          std::intmax_t high);

// --- Quoting -----------------------------------------------------------------------------

// The longest quote of a line in a message, in bytes of the line.
inline constexpr size_t kMaxQuotedBytes = 80;

// Text fit to be shown in a message: UTF-8 characters as they are; a control code, a backslash
// and a byte that is no part of a UTF-8 character as \xNN.
std::string PrintableText(std::string_view text);
// 'TEXT' in single quotes, printable, of at most its first kMaxQuotedBytes bytes (cut before a
// character that would not fit whole), and "..." after the quote when it was cut.
std::string Quoted(std::string_view text);

// --- Lines -------------------------------------------------------------------------------

// "FILE:LINE: what", the one form of a message about a line of a file.
std::string LineProblem(std::string_view fileName, int line, std::string_view what);

// The lines of a text, one by one, each with its number. A line ends with LF; carriage returns
// just before its end are no part of it (CR LF files read as LF files), and a UTF-8 byte order
// mark at the start of the text is passed over, as editors may write one.
class LineReader {
public:
    LineReader(std::string_view text, std::string_view fileName);

    // The next line without its end; false after the last one.
    bool Next(std::string_view& line);
    // Whether the line read last ended with a line end (the last line of a text may not).
    bool complete() const { return complete_; }
    // The number of the line read last, 1 for the first; 0 before it.
    int lineNumber() const { return lineNumber_; }
    bool atEnd() const { return position_ >= text_.size(); }
    std::string_view fileName() const { return fileName_; }
    // LineProblem of the line read last.
    std::string Problem(std::string_view what) const;

private:
    std::string_view text_;
    std::string_view fileName_;
    size_t position_ = 0;
    int lineNumber_ = 0;
    bool complete_ = false;
};

// --- Files written whole ------------------------------------------------------------------

// How many of `lines`, from the first, fit into `room` bytes, each written with its line end: a
// file the program writes carries over what it kept only as far as its reader reads.
size_t LinesThatFit(const std::vector<std::string>& lines, size_t room);

}  // namespace brakmor
