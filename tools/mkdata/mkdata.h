// mkdata: the build's converter for the game's data, one converter a file behind main.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brakmor::mkdata {

// Every failure: main reports the message and ends with status 1.
[[noreturn]] void Fail(const std::string& message);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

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
void WriteIconFile(const std::string& outPath, const std::vector<std::string>& pngPaths);
void WriteDriver(const std::string& outPath);
void WriteFonts(const std::string& outPath, const std::string& graphicsFonts,
                const std::string& textFonts);
void WriteCp437Table(const std::string& outPath);

}  // namespace brakmor::mkdata
