// The text screen as text; see screen_text.h.
#include "hosts/support/screen_text.h"

#include "runtime/cp437.h"

namespace brakmor {

// Reads character cells by row and column, both counted from 1, and cuts trailing spaces before
// the conversion to UTF-8.
std::string TextRow(const Video& video, int row) {
    std::string line;
    for (int column = 1; column <= kTextColumns; ++column) {
        line += static_cast<char>(video.text.At(column, row).character);
    }
    // For a blank row the search gives npos, and npos + 1 wraps to 0, which erases everything.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string TextScreenUtf8(const Video& video) {
    std::string out;
    for (int row = 1; row <= kTextRows; ++row) {
        out += Cp437ToUtf8(TextRow(video, row));
        out += '\n';
    }
    return out;
}

}  // namespace brakmor
