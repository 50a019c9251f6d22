// Code page 437 through iconv. The 256-entry decode table is built once from iconv itself, so
// no character table is typed by hand here.
#include "runtime/cp437.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brakmor {

// Both directions rest on one 256-entry table, filled by passing single bytes through iconv and
// kept from first use on. Decoding indexes the table by byte; encoding reads UTF-8 one character
// at a time and searches the table's upper half, since printable ASCII maps to itself. An iconv
// failure throws, whereas malformed UTF-8 merely becomes a character that the code page lacks.
std::array<char32_t, 256> DecodeTable(const char* charset) {
    iconv_t converter = iconv_open("UTF-32LE", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + charset + ": " +
                                 std::strerror(errno));
    }
    std::array<char32_t, 256> unicode{};
    for (int code = 0; code < 256; ++code) {
        unicode[code] = U' ';
        if (code < 32 || code == 127) {
            continue;
        }
        char in = static_cast<char>(code);
        unsigned char out[4] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // The second test catches a byte that iconv accepts without writing a whole four-byte
        // character for it.
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) ==
                static_cast<size_t>(-1) ||
            outLeft != 0) {
            // The converter is a plain handle that no destructor closes, so it must be released
            // before the throw.
            iconv_close(converter);
            throw std::runtime_error("iconv cannot convert code " + std::to_string(code) + " of " +
                                     charset);
        }
        // Puts the little-endian bytes together whatever the machine's own byte order: code 0x80
        // arrives as C7 00 00 00 and becomes U+00C7.
        unicode[code] =
            static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
    }
    iconv_close(converter);
    return unicode;
}

namespace {

struct Cp437Table {
    std::array<char32_t, 256> unicode{};
};

// A C library without the code page throws here, on first use, rather than show blanks.
const Cp437Table& Table() {
    // Built once, even if several threads arrive together. If DecodeTable throws, the table counts
    // as not built and the next call tries again.
    static const Cp437Table table{DecodeTable("CP437")};
    return table;
}

// The character's size picks one to four bytes, the lead byte telling how many follow with six
// bits each. U+2588 takes three: E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; malformed bytes decode as U+FFFD and advance by one.
char32_t NextUtf8(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Makes sure the last continuation byte lies inside the text before any is read. A three-byte
    // lead with one byte after it fails here, and that byte is then decoded by itself.
    if (i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        // Only the lead byte is skipped, so a good character after a broken sequence survives: C3
        // 41 gives U+FFFD, then "A".
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return value;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
    return Table().unicode[code];
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        // Plain char may be signed; without the cast, bytes from 128 up could become negative
        // indexes.
        AppendUtf8(out, Table().unicode[static_cast<unsigned char>(c)]);
    }
    return out;
}

std::optional<uint8_t> UnicodeToCp437(char32_t character) {
    // Printable ASCII is answered without the table, so it works even where iconv lacks the code
    // page.
    if (character >= 32 && character < 127) {
        return static_cast<uint8_t>(character);
    }
    // Starts at 128 because the blanks stored for control codes must not be found as matches.
    for (int code = 128; code < 256; ++code) {
        if (Table().unicode[code] == character) {
            return static_cast<uint8_t>(code);
        }
    }
    return std::nullopt;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        // NextUtf8 moves `i` on even when the character is dropped, so the loop ends. Line breaks
        // and tabs are dropped too, as control codes have no match.
        if (const auto code = UnicodeToCp437(NextUtf8(utf8, i))) {
            out += static_cast<char>(*code);
        }
    }
    return out;
}

}  // namespace brakmor
