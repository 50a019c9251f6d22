// mkdata ico: square PNG icons in one Windows icon file, each entry a whole PNG file (which
// Windows reads since Vista), so the program's icon is exactly the menu icons of the desktop.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kPngHeaderEnd = 24;  // signature, IHDR's length and type, width, height
constexpr uint32_t kLargestIcon = 256;

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> ReadIcon(const std::string& path, uint32_t& side) {
    constexpr std::uintmax_t kMaxIconBytes = 4u << 20;  // a 256-pixel RGBA PNG is far less
    const std::string file = ReadFile(path, kMaxIconBytes, "a PNG icon");
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    constexpr std::string_view kHeaderChunk = "IHDR";
    if (bytes.size() < kPngHeaderEnd ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()) ||
        !std::equal(kHeaderChunk.begin(), kHeaderChunk.end(), bytes.begin() + 12)) {
        Fail(path + " is no PNG file");
    }
    side = BigEndian(bytes, 16);
    if (side != BigEndian(bytes, 20) || side == 0 || side > kLargestIcon) {
        Fail(path + " is no square icon of 1 to 256 pixels");
    }
    return bytes;
}

}  // namespace

void WriteIconFile(const std::string& outPath, const std::vector<std::string>& pngPaths) {
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint32_t> sides;
    for (const std::string& path : pngPaths) {
        uint32_t side = 0;
        images.push_back(ReadIcon(path, side));
        sides.push_back(side);
    }
    // The header and the directory of entries, then the PNG files one after another.
    constexpr uint32_t kHeaderBytes = 6;
    constexpr uint32_t kEntryBytes = 16;
    std::vector<uint8_t> out;
    PutLittleEndian(out, 0, 2);  // reserved
    PutLittleEndian(out, 1, 2);  // an icon, not a cursor
    PutLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = kHeaderBytes + kEntryBytes * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const uint32_t side = sides[i] == kLargestIcon ? 0 : sides[i];  // a byte: 0 stands for 256
        PutLittleEndian(out, side, 1);
        PutLittleEndian(out, side, 1);
        PutLittleEndian(out, 0, 1);   // no palette
        PutLittleEndian(out, 0, 1);   // reserved
        PutLittleEndian(out, 1, 2);   // colour planes
        PutLittleEndian(out, 32, 2);  // bits per pixel
        PutLittleEndian(out, static_cast<uint32_t>(images[i].size()), 4);
        PutLittleEndian(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    WriteFile(outPath, out);
}

}  // namespace brakmor::mkdata
