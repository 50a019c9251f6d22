// mkdata font: the graphics and text fonts of code page 437 as C++ arrays, each glyph taken from
// the first of the system's PSF console fonts that has its character.
#include "display/font.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/file_service.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {
namespace {

struct ConsoleFont {
    std::string path;
    int height = 0;
    std::vector<std::vector<uint8_t>> glyphs;
    std::map<char32_t, size_t> glyphOfCharacter;
};

// A console font, gzip-compressed (.psf.gz) or not (.psf).
std::vector<uint8_t> ReadGzip(const std::string& path) {
    // Console fonts are a few KiB; these caps only keep a wrong file from filling the memory.
    constexpr std::uintmax_t kMaxFontFileBytes = 4u << 20;
    constexpr size_t kMaxFontBytes = 16u << 20;
    if (KindOf(PathFromUtf8(path)) == PathKind::kMissing)
        Fail("cannot open font " + path + " (is the console-setup-linux package installed?)");
    const std::string file = ReadFile(path, kMaxFontFileBytes, "a console font");
    if (!file.starts_with("\x1f\x8b"))
        return std::vector<uint8_t>(file.begin(), file.end());
    z_stream stream{};
    // 16 + the largest window: a gzip stream, with its header and check.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        Fail("cannot read font " + path + ": zlib would not start");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    stream.avail_in = static_cast<uInt>(file.size());
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> buffer{};
    int status = Z_OK;
    while (status == Z_OK && bytes.size() <= kMaxFontBytes) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.insert(bytes.end(), buffer.begin(),
                     buffer.begin() + static_cast<ptrdiff_t>(buffer.size() - stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        Fail("cannot read font " + path + ": not a whole gzip stream, or one too large");
    return bytes;
}

ConsoleFont ReadConsoleFont(const std::string& path) {
    const std::vector<uint8_t> data = ReadGzip(path);
    ConsoleFont font;
    font.path = path;
    const auto need = [&](size_t end) {
        if (end > data.size()) {
            Fail("font " + path + " is truncated");
        }
    };
    const auto word32 = [&](size_t at) {
        need(at + 4);
        return static_cast<uint32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                     (static_cast<uint32_t>(data[at + 3]) << 24));
    };
    size_t glyphCount = 0;
    size_t glyphSize = 0;
    size_t offset = 0;
    bool hasTable = false;
    bool psf2 = false;
    need(4);
    if (data[0] == 0x36 && data[1] == 0x04) {
        glyphCount = (data[2] & 0x01) ? 512 : 256;
        hasTable = (data[2] & 0x06) != 0;
        glyphSize = data[3];
        font.height = data[3];
        offset = 4;
    } else if (word32(0) == 0x864AB572u) {
        psf2 = true;
        offset = word32(8);
        hasTable = (word32(12) & 1) != 0;
        glyphCount = word32(16);
        glyphSize = word32(20);
        font.height = static_cast<int>(word32(24));
        if (word32(28) != 8) {
            Fail("font " + path + " is not 8 pixels wide");
        }
    } else {
        Fail(path + " is not a PSF console font");
    }
    if (glyphSize != static_cast<size_t>(font.height)) {
        Fail("font " + path + " is not 8 pixels wide");
    }
    need(offset + glyphCount * glyphSize);
    for (size_t g = 0; g < glyphCount; ++g) {
        font.glyphs.emplace_back(data.begin() + static_cast<long>(offset + g * glyphSize),
                                 data.begin() + static_cast<long>(offset + (g + 1) * glyphSize));
    }
    if (!hasTable) {
        Fail("font " + path + " has no Unicode table");
    }
    size_t at = offset + glyphCount * glyphSize;
    for (size_t g = 0; g < glyphCount && at < data.size(); ++g) {
        bool inSequence = false;
        if (!psf2) {
            while (true) {
                need(at + 2);
                const char32_t value = data[at] | (data[at + 1] << 8);
                at += 2;
                if (value == 0xFFFF) {
                    break;
                }
                if (value == 0xFFFE) {
                    inSequence = true;
                } else if (!inSequence) {
                    font.glyphOfCharacter.emplace(value, g);
                }
            }
        } else {
            while (true) {
                need(at + 1);
                const uint8_t lead = data[at];
                if (lead == 0xFF) {
                    ++at;
                    break;
                }
                if (lead == 0xFE) {
                    inSequence = true;
                    ++at;
                    continue;
                }
                int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                need(at + static_cast<size_t>(length));
                char32_t value = length == 1   ? lead
                                 : length == 2 ? (lead & 0x1F)
                                 : length == 3 ? (lead & 0x0F)
                                               : (lead & 0x07);
                for (int k = 1; k < length; ++k) {
                    value = (value << 6) | (data[at + static_cast<size_t>(k)] & 0x3F);
                }
                at += static_cast<size_t>(length);
                if (!inSequence) {
                    font.glyphOfCharacter.emplace(value, g);
                }
            }
        }
    }
    return font;
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ':')) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// The 256 glyphs of code page 437, each looked up by its Unicode character in the fonts given.
// Control codes have no character and stay blank.
std::vector<uint8_t> Cp437Glyphs(const std::string& fontList, int height) {
    std::vector<ConsoleFont> fonts;
    for (const std::string& path : SplitList(fontList)) {
        fonts.push_back(ReadConsoleFont(path));
        if (fonts.back().height != height) {
            Fail("font " + path + " is " + std::to_string(fonts.back().height) +
                 " rows high, not " + std::to_string(height));
        }
    }
    if (fonts.empty()) {
        Fail("no font given");
    }
    std::vector<uint8_t> glyphs(static_cast<size_t>(256 * height), 0);
    std::string missing;
    for (int code = 32; code < 256; ++code) {
        if (code == 127) {
            continue;
        }
        const char32_t character = Cp437ToUnicode(static_cast<uint8_t>(code));
        bool found = false;
        for (const ConsoleFont& font : fonts) {
            const auto glyph = font.glyphOfCharacter.find(character);
            if (glyph != font.glyphOfCharacter.end()) {
                std::copy(font.glyphs[glyph->second].begin(), font.glyphs[glyph->second].end(),
                          glyphs.begin() + code * height);
                found = true;
                break;
            }
        }
        if (!found) {
            missing += " " + std::to_string(code);
        }
    }
    if (!missing.empty()) {
        std::cerr << "mkdata: no font has these codes, which stay blank:" << missing << "\n";
    }
    for (int row = 0; row < height; ++row) {
        if (glyphs[static_cast<size_t>(219 * height + row)] != 0xFF) {
            Fail("the full block of " + fontList + " does not fill its cell");
        }
    }
    return glyphs;
}

void WriteFontSource(const std::string& path, const std::vector<uint8_t>& graphics,
                     const std::vector<uint8_t>& text) {
    std::ostringstream out;
    out << "// Generated by mkdata from the system's console fonts; do not edit.\n"
        << "#include \"display/font.h\"\n\nnamespace brakmor {\n";
    const auto table = [&](const char* name, const char* size, const std::vector<uint8_t>& bytes) {
        out << "\nconst std::array<uint8_t, 256 * " << size << "> " << name << " = {";
        for (size_t i = 0; i < bytes.size(); ++i) {
            out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
        }
        out << "\n};\n";
    };
    table("kGraphicsFont", "kGraphicsFontHeight", graphics);
    table("kTextFont", "kTextFontHeight", text);
    out << "\n}  // namespace brakmor\n";
    WriteFile(path, out.str());
}

}  // namespace

void WriteFonts(const std::string& outPath, const std::string& graphicsFonts,
                const std::string& textFonts) {
    WriteFontSource(outPath, Cp437Glyphs(graphicsFonts, kGraphicsFontHeight),
                    Cp437Glyphs(textFonts, kTextFontHeight));
}

}  // namespace brakmor::mkdata
