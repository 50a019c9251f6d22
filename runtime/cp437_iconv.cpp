// DecodeTable through the C library's iconv; see cp437.h.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "runtime/cp437.h"

namespace brakmor {

std::array<char32_t, 256> DecodeTable(const char* charset) {
    // Naming the byte order fixes the layout of each result and keeps out the byte order mark that
    // plain UTF-32 may start with.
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
        // outLeft must reach 0: a code has to fill all four bytes of one character, so a call that
        // succeeds but writes less also counts as a failure.
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) ==
                static_cast<size_t>(-1) ||
            outLeft != 0) {
            iconv_close(converter);
            throw std::runtime_error("iconv cannot convert code " + std::to_string(code) + " of " +
                                     charset);
        }
        // Joined by value, whatever the machine's own byte order: CP437's code 128 arrives as C7
        // 00 00 00 and becomes U+00C7.
        unicode[code] =
            static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
    }
    iconv_close(converter);
    return unicode;
}

}  // namespace brakmor
