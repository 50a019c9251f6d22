// Video memory: the two screens a PC display adapter holds, and which one is shown.
//
// The text console writes the text cells, the graphics surface writes the pixel plane, and a
// host presents whichever is active. `version` grows on every change so that a host can tell
// cheaply whether a new frame is needed. Everything here is touched by the game thread only.
#pragma once

#include <array>
#include <cstdint>

namespace brakmor {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kPaletteSize = 16;

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard EGA palette; text mode always shows it, graphics mode shows what the driver
// file loaded (the same colours unless the file says otherwise).
inline constexpr std::array<Rgb, kPaletteSize> kEgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct TextCell {
    uint8_t character = ' ';   // code page 437
    uint8_t attribute = 0x07;  // low nibble foreground, high nibble background
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextScreen {
    std::array<TextCell, kTextColumns * kTextRows> cells{};
    int cursorColumn = 1;  // 1-based, as the console counts
    int cursorRow = 1;

    TextCell& At(int column, int row) { return cells[(row - 1) * kTextColumns + (column - 1)]; }
    const TextCell& At(int column, int row) const {
        return cells[(row - 1) * kTextColumns + (column - 1)];
    }
};

struct PixelPlane {
    std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};  // colour indices 0 to 15
    std::array<Rgb, kPaletteSize> palette = kEgaPalette;

    uint8_t& At(int x, int y) { return pixels[y * kScreenWidth + x]; }
    uint8_t At(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

enum class VideoMode { Text, Graphics };

struct Video {
    VideoMode mode = VideoMode::Text;
    TextScreen text;
    PixelPlane graphics;
    uint64_t version = 0;

    void Touch() { ++version; }
};

}  // namespace brakmor
