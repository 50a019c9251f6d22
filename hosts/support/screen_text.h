// The text screen read back as text: what the runner prints, the tests compare and the page's
// tests read. Video memory holds code page 437 cells; these give rows with trailing blanks cut.
#pragma once

#include <string>

#include "runtime/video.h"

namespace brakmor {

// Row `row` (1 to 25) of the text screen as it stands, in code page 437.
std::string TextRow(const Video& video, int row);
// The whole text screen in UTF-8, one line per row, each ended by a line feed.
std::string TextScreenUtf8(const Video& video);

}  // namespace brakmor
