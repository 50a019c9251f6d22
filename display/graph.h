// The graphics surface: the 640x350, 16-colour screen of the "EGAVGA" driver in mode 1, with
// the drawing operations the game uses. Pixels are colour indices in video memory; a host shows
// them in the palette that the driver file loaded.
//
// Circles are drawn with an aspect of kAspect / 10000 (the pixel's width over its height when
// the 640x350 picture fills a 4:3 screen), so they look round on such a screen. Every figure is
// drawn by integer arithmetic alone, so drawing it twice covers exactly the same pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "display/crt.h"
#include "display/decoded_images.h"
#include "runtime/runtime.h"
#include "runtime/video.h"

namespace brakmor {

inline constexpr int16_t kEgaVgaDriver = 9;
inline constexpr int16_t kEgaHiMode = 1;
inline constexpr int16_t kGraphicsError = -11;
// 10000 * (4 / 640) / (3 / 350), rounded down: 640x350 pixels shown at 4:3.
inline constexpr int32_t kAspect = 7291;
inline constexpr uint16_t kSolidFill = 1;
// What GetPixel answers off the screen: 1, the blue of the game's sea. Nothing is ever drawn
// beyond the edges, so a probe there meets nothing: a torpedo above the top flies on, and a
// depth charge whose probe falls past the bottom row strikes nobody. (One whose probe lands in
// the black lane band on the screen still strikes, wherever the player is.)
inline constexpr uint8_t kOffScreenColour = 1;

inline constexpr char kNotInitializedMessage[] =
    "BGI Error: Graphics not initialized (use InitGraph)";

// The library's record.
struct GraphState {
    bool screenOpen = false;
    bool driverInstalled = false;
    uint8_t color = 15;
    uint16_t fillPattern = kSolidFill;
    uint8_t fillColor = 15;
    uint8_t backgroundColor = 0;
};

class Graph {
public:
    Graph(Runtime& runtime, Video& video, Crt& crt);

    // Known drivers: "EGAVGA", any letter case. Anything else gives kGraphicsError.
    int16_t InstallUserDriver(std::string_view name, void* detect);
    // Loads the driver file from `path` ("" is the current folder) and opens the screen; on any
    // failure (unknown driver or mode, no valid driver file) no screen opens.
    void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
    int16_t GetMaxX() const { return kScreenWidth - 1; }
    int16_t GetMaxY() const { return kScreenHeight - 1; }
    void SetColor(uint16_t color);
    // Pattern 0 fills in the background colour; every other pattern fills solid.
    void SetFillStyle(uint16_t pattern, uint16_t color);
    void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void Circle(int16_t x, int16_t y, uint16_t radius);
    // Off the screen: kOffScreenColour.
    uint16_t GetPixel(int16_t x, int16_t y);
    void OutTextXY(int16_t x, int16_t y, std::string_view text);
    // Modes: 0 copy, 1 xor, 2 or, 3 and, 4 not. Draws only whole rows that the block holds.
    void PutImage(int16_t x, int16_t y, std::span<const uint8_t> image, uint16_t mode);
    void CloseGraph();

    const GraphState& state() const { return state_; }

private:
    void RequireScreen();
    void Plot(int32_t x, int32_t y, uint8_t color);

    Runtime& runtime_;
    Video& video_;
    Crt& crt_;
    GraphState state_;
    DecodedImages decodedImages_;
};

}  // namespace brakmor
