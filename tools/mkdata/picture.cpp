// mkdata: reading a picture text grid, for the image and icon converters.
#include <string>

#include "runtime/text_fields.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

// Parses the grid in one pass: the first row fixes the width, later rows must match it, and
// colours grows pixel by pixel, so the result holds width x height entries from 0 to 15.
Picture ReadPicture(const std::string& path) {
    // A picture is at most 65536 rows of 65536 characters, far beyond any of the game's.
    const std::string text = ReadFile(path, 64u << 20, "a picture");
    Picture picture;
    LineReader lines(text, path);
    std::string_view line;
    while (lines.Next(line)) {
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        // Blank lines may stand before the first row; once height is above 0 one fails, even below
        // the last row.
        if (line.empty()) {
            if (picture.height == 0) {
                continue;
            }
            Fail(lines.Problem("empty row inside the picture"));
        }
        if (picture.height == 0) {
            picture.width = static_cast<int>(line.size());
        } else if (static_cast<int>(line.size()) != picture.width) {
            Fail(lines.Problem("row is " + std::to_string(line.size()) + " wide, the picture " +
                               std::to_string(picture.width)));
        }
        for (const char c : line) {
            // Fail does not return, so -1 never reaches the cast below. '.' and '1' both give 1,
            // 'C' gives 12, and lower-case letters fail.
            int colour = -1;
            if (c == '.') {
                colour = 1;
            } else if (c >= '0' && c <= '9') {
                colour = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                colour = c - 'A' + 10;
            } else {
                Fail(lines.Problem(Quoted(std::string_view(&c, 1)) + " is not a colour"));
            }
            picture.colours.push_back(static_cast<uint8_t>(colour));
        }
        ++picture.height;
    }
    // Height is still 0 when the file held nothing but comments and blank lines.
    if (picture.height == 0 || picture.width > 65536 || picture.height > 65536) {
        Fail(path + ": no picture, or one too large");
    }
    return picture;
}

}  // namespace brakmor::mkdata
