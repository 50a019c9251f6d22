// Code page 437 to and from Unicode, through the C library's iconv.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brakmor {

// Each byte of `cp437` as UTF-8. Control codes 0 to 31 and 127 have no glyph meaning here and
// come out as a blank.
std::string Cp437ToUtf8(std::string_view cp437);

// The Unicode character of one code page 437 byte; control codes give a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 byte of one Unicode character, if the code page has it (printable only).
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// Converts UTF-8 text to code page 437; characters it cannot hold are dropped.
std::string Utf8ToCp437(std::string_view utf8);

// The Unicode character of each code of the single-byte character set `charset`, as iconv
// converts it; control codes give a blank. The functions above use "CP437" and, on first use,
// throw what this throws: std::runtime_error if iconv lacks the set or fails on a code. A build
// for a C library without iconv (Windows) has the build machine's table of CP437 alone.
std::array<char32_t, 256> DecodeTable(const char* charset);

}  // namespace brakmor
