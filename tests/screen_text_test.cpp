// The text screen as text: code page 437 rows and the screen in UTF-8.
#include "hosts/support/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace brakmor {
namespace {

TEST(ScreenText, RowsInCodePage437AndTheScreenInUtf8) {
    Video video;
    const std::string text = "Sch\x94n \x99l \xdb";  // "Schön Öl █"
    for (size_t i = 0; i < text.size(); ++i)
        video.text.At(static_cast<int>(i) + 1, 2).character = static_cast<uint8_t>(text[i]);
    video.text.At(kTextColumns, kTextRows).character = 'z';
    EXPECT_EQ(TextRow(video, 1), "");
    EXPECT_EQ(TextRow(video, 2), text) << "trailing blanks cut";
    const std::string screen = TextScreenUtf8(video);
    EXPECT_EQ(screen, "\nSchön Öl █\n" + std::string(22, '\n') + std::string(79, ' ') + "z\n");
}

}  // namespace
}  // namespace brakmor
