// The graphics surface's operations over video memory.
#include "display/graph.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "display/driver_file.h"
#include "display/font.h"
#include "display/image_block.h"
#include "runtime/file_service.h"

namespace brakmor {

// Draws into a 640x350 byte-per-pixel colour plane in the shared Video, keeping the drawing state
// (colour, fill, open screen) in state_. InitGraph must succeed first: it loads the palette from
// the driver file and switches Video to graphics mode, and CloseGraph switches back to text. The
// drawing calls check for an open screen, clip to its edges, write pixels directly and then report
// the touched rectangle to Video. Those rectangles exclude their right and bottom edges, while the
// coordinates callers pass to Bar and Line are inclusive, hence the many + 1 terms.
Graph::Graph(Runtime& runtime, Video& video, Crt& crt)
    : runtime_(runtime), video_(video), crt_(crt) {}

// Guards the methods that need graphics mode: with no open screen the message goes out and the
// program halts with code 1.
void Graph::RequireScreen() {
    if (state_.screenOpen) {
        return;
    }
    // The text console is not shown while the program believed it drew, so say it on standard
    // error too.
    runtime_.host().WriteStderr(std::string(kNotInitializedMessage) + "\n");
    // WriteLn also runs the break check, so a pending Ctrl+Break halts with 255 here, ahead of the
    // Halt(1) below.
    crt_.WriteLn(kNotInitializedMessage);
    runtime_.Halt(1);
}

// Clips one pixel at a time and marks nothing, so a caller must mark the area it covers itself.
void Graph::Plot(int32_t x, int32_t y, uint8_t color) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        video_.graphics.At(x, y) = color;
    }
}

// Accepts the name in either letter case but opens no file; the driver file is first read in
// InitGraph.
int16_t Graph::InstallUserDriver(std::string_view name, void* /*detect*/) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper != "EGAVGA") {
        return kGraphicsError;
    }
    state_.driverInstalled = true;
    return kEgaVgaDriver;
}

// Failure is reported by overwriting driver with kGraphicsError. The state and the video memory
// change only after the palette has decoded, so a failed call leaves an already open screen as it
// was.
void Graph::InitGraph(int16_t& driver, int16_t& mode, std::string_view path) {
    if (driver != kEgaVgaDriver || mode != kEgaHiMode) {
        driver = kGraphicsError;
        return;
    }
    // An empty path gets no slash, which would turn it into the root folder; the file is then
    // looked up in the current folder.
    std::string fileName(path);
    if (!fileName.empty() && fileName.back() != '/') {
        fileName += '/';
    }
    fileName += kDriverFileName;
    // Only a regular file of a driver's size is read: a pipe in its place is no driver, and a
    // larger file is none either.
    const FileContents file = ReadBoundedFile(PathFromUtf8(fileName), kDriverFileSize);
    const std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    const auto palette = DecodeDriverFile(bytes);
    if (!palette) {
        driver = kGraphicsError;
        return;
    }
    // Colour and fill settings from an earlier session are dropped here, before the fill below
    // reads the background colour.
    state_ = GraphState{};
    state_.screenOpen = true;
    state_.driverInstalled = true;
    video_.graphics.palette = *palette;
    video_.graphics.pixels.fill(state_.backgroundColor);
    video_.mode = VideoMode::Graphics;
    video_.MarkAll();
}

void Graph::SetColor(uint16_t color) {
    RequireScreen();
    // Colours wrap to the 16 palette entries: 17 becomes 1.
    state_.color = static_cast<uint8_t>(color & 0x0F);
}

void Graph::SetFillStyle(uint16_t pattern, uint16_t color) {
    RequireScreen();
    state_.fillPattern = pattern;
    state_.fillColor = static_cast<uint8_t>(color & 0x0F);
}

void Graph::Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    RequireScreen();
    // Pattern 0 fills with the background colour; any other pattern number fills solid.
    const uint8_t color = state_.fillPattern == 0 ? state_.backgroundColor : state_.fillColor;
    // Corners may come in either order. With x1 = 10 and x2 = -3, left is 0 and right is 10, so
    // each row gets 11 bytes.
    const int32_t left = std::max<int32_t>(std::min(x1, x2), 0);
    const int32_t right = std::min<int32_t>(std::max(x1, x2), kScreenWidth - 1);
    const int32_t top = std::max<int32_t>(std::min(y1, y2), 0);
    const int32_t bottom = std::min<int32_t>(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) {
        return;
    }
    for (int32_t y = top; y <= bottom; ++y) {
        std::memset(&video_.graphics.At(left, y), color, static_cast<size_t>(right - left + 1));
    }
    video_.MarkGraphics({left, top, right + 1, bottom + 1});
}

void Graph::Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    RequireScreen();
    // Bresenham over the whole line in 32-bit arithmetic; pixels off the screen are skipped.
    int32_t x = x1;
    int32_t y = y1;
    const int32_t dx = std::abs(int32_t{x2} - x1);
    const int32_t dy = -std::abs(int32_t{y2} - y1);
    const int32_t stepX = x1 < x2 ? 1 : -1;
    const int32_t stepY = y1 < y2 ? 1 : -1;
    // dy is held negative, so one error term serves both axes. From (0,0) to (2,1), dx is 2, dy is
    // -1 and error starts at 1, which plots (0,0), (1,1) and (2,1).
    int32_t error = dx + dy;
    while (true) {
        Plot(x, y, state_.color);
        if (x == x2 && y == y2) {
            break;
        }
        // Taken once, before either step, so that both tests judge the same error and a diagonal
        // move can happen in one pass.
        const int32_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
    video_.MarkGraphics({std::min<int>(x1, x2), std::min<int>(y1, y2), std::max<int>(x1, x2) + 1,
                         std::max<int>(y1, y2) + 1});
}

void Graph::Circle(int16_t centreX, int16_t centreY, uint16_t radius) {
    RequireScreen();
    // An ellipse with the horizontal radius r and the vertical radius r * aspect.
    const int64_t a = radius;
    // The products below grow with the cube of the radius, beyond 32 bits for large circles, hence
    // the 64-bit values.
    const int64_t b = static_cast<int64_t>(radius) * kAspect / 10000;
    const uint8_t color = state_.color;
    video_.MarkGraphics({static_cast<int>(centreX - a), static_cast<int>(centreY - b),
                         static_cast<int>(centreX + a + 1), static_cast<int>(centreY + b + 1)});
    const auto plot4 = [&](int64_t dx, int64_t dy) {
        Plot(static_cast<int32_t>(centreX + dx), static_cast<int32_t>(centreY + dy), color);
        Plot(static_cast<int32_t>(centreX - dx), static_cast<int32_t>(centreY + dy), color);
        Plot(static_cast<int32_t>(centreX + dx), static_cast<int32_t>(centreY - dy), color);
        Plot(static_cast<int32_t>(centreX - dx), static_cast<int32_t>(centreY - dy), color);
    };
    // A radius small enough to round b down to 0 leaves a flat horizontal line; radius 0 gives a
    // single pixel.
    if (b == 0) {
        for (int64_t dx = 0; dx <= a; ++dx) {
            plot4(dx, 0);
        }
        return;
    }
    // Kennedy's integer ellipse: the first run steps y while the slope is steeper than -1, the
    // second steps x from the top while it is flatter.
    const int64_t twoASquare = 2 * a * a;
    const int64_t twoBSquare = 2 * b * b;
    int64_t dx = a;
    int64_t dy = 0;
    int64_t changeX = b * b * (1 - 2 * a);
    int64_t changeY = a * a;
    // error is b²dx² + a²dy² - a²b², zero on the true curve. changeX and changeY are what the next
    // step on each axis adds to it, and stopX and stopY are 2b²dx and 2a²dy, whose crossing ends
    // the run.
    int64_t error = 0;
    int64_t stopX = twoBSquare * a;
    int64_t stopY = 0;
    while (stopX >= stopY) {
        plot4(dx, dy);
        ++dy;
        stopY += twoASquare;
        error += changeY;
        changeY += twoASquare;
        // dx shrinks only when that brings the point nearer the curve. With a = 4 and b = 3 this
        // run plots (4,0) and (4,1), then stops at (3,2), where stopX is 54 and stopY is 64.
        if (2 * error + changeX > 0) {
            --dx;
            stopX -= twoBSquare;
            error += changeX;
            changeX += twoBSquare;
        }
    }
    // The second run restarts at the top of the ellipse; for a = 4 and b = 3 it plots (0,3),
    // (1,3), (2,3) and (3,2), meeting the first run.
    dx = 0;
    dy = b;
    changeX = b * b;
    changeY = a * a * (1 - 2 * b);
    error = 0;
    stopX = 0;
    stopY = twoASquare * b;
    while (stopX <= stopY) {
        plot4(dx, dy);
        ++dx;
        stopX += twoBSquare;
        error += changeX;
        changeX += twoBSquare;
        if (2 * error + changeY > 0) {
            --dy;
            stopY -= twoASquare;
            error += changeY;
            changeY += twoASquare;
        }
    }
}

uint16_t Graph::GetPixel(int16_t x, int16_t y) {
    RequireScreen();
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
        return kOffScreenColour;
    }
    return video_.graphics.At(x, y);
}

// Only set glyph bits are written, so the old picture shows through the gaps. To replace text,
// draw solid blocks over it first.
void Graph::OutTextXY(int16_t x, int16_t y, std::string_view text) {
    RequireScreen();
    const uint8_t color = state_.color;
    // The glyph rows and columns that lie on the screen.
    const int32_t firstRow = std::max<int32_t>(0, -int32_t{y});
    // At y = 345 only rows 0 to 4 of the glyph are drawn; at y = -3 drawing starts at row 3.
    const int32_t endRow = std::min<int32_t>(kGraphicsFontHeight, kScreenHeight - int32_t{y});
    int32_t cellX = x;
    for (const char c : text) {
        const int32_t firstColumn = std::max<int32_t>(0, -cellX);
        const int32_t endColumn = std::min<int32_t>(8, kScreenWidth - cellX);
        if (firstColumn < endColumn) {
            const uint8_t* glyph =
                &kGraphicsFont[static_cast<size_t>(static_cast<unsigned char>(c)) *
                               kGraphicsFontHeight];
            for (int32_t row = firstRow; row < endRow; ++row) {
                uint8_t* line = &video_.graphics.At(0, int32_t{y} + row);
                const uint8_t bits = glyph[row];
                for (int32_t column = firstColumn; column < endColumn; ++column) {
                    if (bits & (0x80 >> column)) {
                        line[cellX + column] = color;
                    }
                }
            }
        }
        // Advances for characters off the screen too, so text starting left of the edge still
        // enters at the right place.
        cellX += 8;
    }
    video_.MarkGraphics({x, y, cellX, int32_t{y} + kGraphicsFontHeight});
}

void Graph::PutImage(int16_t x, int16_t y, std::span<const uint8_t> image, uint16_t mode) {
    ImageHeader header;
    if (!ReadImageHeader(image, header)) {
        return;  // an empty block has no picture to draw
    }
    // An image crossing the left, top or right edge is not drawn at all; only the bottom edge
    // clips. The row loops below rely on this, as they write the full width unchecked.
    if (x < 0 || y < 0 || int32_t{x} + header.width - 1 > GetMaxX()) {
        return;
    }
    RequireScreen();
    // Whatever its header claims, only the rows the block really holds are drawn.
    const int64_t rowsHeld = std::min<int64_t>(
        header.height, static_cast<int64_t>(image.size() - kImageHeaderSize) / header.bytesPerRow);
    // A block of 51 rows placed at y = 300 draws 50.
    const int64_t rows = std::min<int64_t>(rowsHeld, int64_t{kScreenHeight} - y);
    if (rows <= 0) {
        return;
    }
    // Decodes every row held, not just the visible ones, so the cached colours do not depend on
    // where the image is placed.
    const std::span<const uint8_t> decoded = decodedImages_.Colours(image, header, rowsHeld);
    const auto width = static_cast<size_t>(header.width);
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* colours = decoded.data() + static_cast<size_t>(row) * width;
        uint8_t* target = &video_.graphics.At(x, static_cast<int32_t>(y + row));
        switch (mode) {
            // Exclusive or: drawing the same image twice at one place restores what was under it.
            case 1:
                for (size_t i = 0; i < width; ++i)
                    target[i] ^= colours[i];
                break;
            case 2:
                for (size_t i = 0; i < width; ++i)
                    target[i] |= colours[i];
                break;
            case 3:
                for (size_t i = 0; i < width; ++i)
                    target[i] &= colours[i];
                break;
            // The inverted colour is cut to four bits to stay within the palette: 5 becomes 10.
            case 4:
                for (size_t i = 0; i < width; ++i)
                    target[i] = static_cast<uint8_t>(~colours[i] & 0x0F);
                break;
            default:
                std::memcpy(target, colours, width);
        }
    }
    video_.MarkGraphics({x, y, x + header.width, static_cast<int>(y + rows)});
}

// Does nothing when no screen is open, so it may be called twice.
void Graph::CloseGraph() {
    if (!state_.screenOpen) {
        return;
    }
    state_.screenOpen = false;
    // Setting the text mode again blanks its screen in the mode's own colours.
    for (TextCell& cell : video_.text.cells) {
        // Uses the default cell, not the console's current text colours.
        cell = TextCell{};
    }
    video_.text.cursorColumn = 1;
    video_.text.cursorRow = 1;
    video_.mode = VideoMode::Text;
    video_.MarkAll();
}

}  // namespace brakmor
