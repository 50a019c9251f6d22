// Video memory: the two screens a PC display adapter holds, and which one is shown.
//
// The text console writes the text cells, the graphics surface writes the pixel plane, and a
// host presents whichever is active. Every change is marked: `version` grows, and the part of
// the active screen that changed joins `dirty`, so that a host redraws only that. Everything
// here is touched by the game thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace brakmor {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
// The monitor shows those 640x350 pixels as a 4:3 picture (its pixels are taller than wide).
inline constexpr int kDisplayAspectWidth = 4;
inline constexpr int kDisplayAspectHeight = 3;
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

// A rectangle of the 640x350 screen, left and top inclusive, right and bottom exclusive.
struct ScreenRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

inline constexpr ScreenRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The part of a screen changed since a host last showed it, as a few rectangles. Rectangles
// that overlap or touch become their bounding box, and beyond kMaxRects all of them do: a few
// larger updates cost less than many small ones. Holds no memory beyond itself.
class DirtyRegion {
public:
    static constexpr int kMaxRects = 16;

    // Adds any rectangle; the part off the screen is dropped.
    void Add(ScreenRect rect) {
        rect = {std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, kScreenWidth),
                std::min(rect.y1, kScreenHeight)};
        if (rect.empty()) {
            return;
        }
        for (int i = 0; i < count_;) {
            const ScreenRect& other = rects_[i];
            if (rect.x0 <= other.x1 && other.x0 <= rect.x1 && rect.y0 <= other.y1 &&
                other.y0 <= rect.y1) {
                rect = Union(rect, other);
                rects_[i] = rects_[--count_];
                i = 0;  // the larger rectangle may touch one passed over
            } else {
                ++i;
            }
        }
        if (count_ == kMaxRects) {
            for (int i = 0; i < count_; ++i) {
                rect = Union(rect, rects_[i]);
            }
            count_ = 0;
        }
        rects_[count_++] = rect;
    }
    void AddAll() {
        rects_[0] = kWholeScreen;
        count_ = 1;
    }
    void Clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    std::span<const ScreenRect> rects() const {
        return {rects_.data(), static_cast<size_t>(count_)};
    }

private:
    static ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
        return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                std::max(a.y1, b.y1)};
    }

    std::array<ScreenRect, kMaxRects> rects_{};
    int count_ = 0;
};

enum class VideoMode { Text, Graphics };

inline constexpr int kTextCellWidth = kScreenWidth / kTextColumns;  // 8 pixels
inline constexpr int kTextCellHeight = kScreenHeight / kTextRows;   // 14 pixels

struct Video {
    VideoMode mode = VideoMode::Text;
    TextScreen text;
    PixelPlane graphics;
    uint64_t version = 0;
    // The changed part of the active screen. The host that presents takes it (and so clears it)
    // through its read-only view: it is that host's bookkeeping, not part of the picture.
    mutable DirtyRegion dirty;

    // Pixels of the graphics screen changed; they show only while it is active.
    void MarkGraphics(ScreenRect rect) {
        ++version;
        if (mode == VideoMode::Graphics) {
            dirty.Add(rect);
        }
    }
    // Cells of the text screen changed, columns and rows 1-based and inclusive; they show only
    // while it is active.
    void MarkText(int firstColumn, int firstRow, int lastColumn, int lastRow) {
        ++version;
        if (mode == VideoMode::Text) {
            dirty.Add({(firstColumn - 1) * kTextCellWidth, (firstRow - 1) * kTextCellHeight,
                       lastColumn * kTextCellWidth, lastRow * kTextCellHeight});
        }
    }
    // The active screen changed as a whole (a new mode, a cleared screen).
    void MarkAll() {
        ++version;
        dirty.AddAll();
    }
};

}  // namespace brakmor
