// mkdata: the build's converter for the game's data, one converter a file behind main.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor::mkdata {

// Every failure: main reports the message and ends with status 1.
[[noreturn]] void Fail(const std::string& message);
// Through the file service: a whole replace, and a bounded read that names `what` it should be
// when it fails.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::string& path, std::uintmax_t maxBytes, std::string_view what);

// The sizes of an icon, in pixels a side.
inline constexpr int kMinIconSize = 8;
inline constexpr int kMaxIconSize = 1024;

// A picture text grid (data/pictures/README.md): one colour index per pixel, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colours;
};
Picture ReadPicture(const std::string& path);

// The converters.
void WriteImage(const std::string& picturePath, const std::string& outPath);
void WriteIcon(const std::string& picturePath, const std::string& outPath, int size);
// The same tile with a picture of SIZE x SIZE drawn for it, pixel for pixel.
void WriteIconPixels(const std::string& picturePath, const std::string& outPath, int size);
void WriteIconFile(const std::string& outPath, const std::vector<std::string>& pngPaths);
void WriteDriver(const std::string& outPath);
void WriteFonts(const std::string& outPath, const std::string& graphicsFonts,
                const std::string& textFonts);
void WriteCp437Table(const std::string& outPath);

}  // namespace brakmor::mkdata
