// mkdata: reading a picture text grid, for the image and icon converters.
#include <fstream>
#include <string>

#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

// Parses the grid in one pass: the first row that is neither blank nor a comment sets the width,
// and later rows must match it. Fail never returns, so a returned Picture holds exactly width x
// height colours, each 0 to 15.
Picture ReadPicture(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Fail("cannot open " + path);
    }
    Picture picture;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline drops only the newline, so a leftover carriage return would count as a pixel and
        // make a blank line look filled.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        // Blank lines may only come before the first row; even one after the last row fails.
        if (line.empty()) {
            if (picture.height == 0) {
                continue;
            }
            Fail(path + ":" + std::to_string(lineNumber) + ": empty row inside the picture");
        }
        if (picture.height == 0) {
            picture.width = static_cast<int>(line.size());
        } else if (static_cast<int>(line.size()) != picture.width) {
            Fail(path + ":" + std::to_string(lineNumber) + ": row is " +
                 std::to_string(line.size()) + " wide, the picture " +
                 std::to_string(picture.width));
        }
        for (const char c : line) {
            // '.' and '1' both give 1, and 'C' gives 67 - 65 + 10 = 12; lower-case letters fail.
            int colour = -1;
            if (c == '.') {
                colour = 1;
            } else if (c >= '0' && c <= '9') {
                colour = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                colour = c - 'A' + 10;
            } else {
                Fail(path + ":" + std::to_string(lineNumber) + ": '" + std::string(1, c) +
                     "' is not a colour");
            }
            picture.colours.push_back(static_cast<uint8_t>(colour));
        }
        ++picture.height;
    }
    // Height stays 0 when the file holds only comments and blank lines.
    if (picture.height == 0 || picture.width > 65536 || picture.height > 65536) {
        Fail(path + ": no picture, or one too large");
    }
    return picture;
}

}  // namespace brakmor::mkdata
