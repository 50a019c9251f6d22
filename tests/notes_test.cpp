// The notes a host draws over the picture: they fit the screen and passing ones go.
#include "hosts/user/notes.h"

#include <gtest/gtest.h>

#include <string>

namespace brakmor {
namespace {

TEST(HostNotes, NotesFitTheScreenAndPassingOnesGoAfterASecond) {
    for (NotePlace place : {NotePlace::Top, NotePlace::Bottom, NotePlace::Result}) {
        for (size_t length : {size_t{1}, size_t{15}, size_t{300}}) {
            const NoteBox box = RenderNote(std::string(length, 'M'), place);
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, 640) << length;
            EXPECT_LE(box.top + box.height, 350) << length;
            EXPECT_EQ(box.colours.size(), static_cast<size_t>(box.width * box.height));
            EXPECT_NE(std::count_if(box.colours.begin(), box.colours.end(),
                                    [](uint8_t c) { return c != 0; }),
                      0);
        }
    }
    HostNotes notes;
    notes.Keep(RenderNote("Neue Bestleistung!", NotePlace::Result));
    EXPECT_EQ(notes.Shown(false).size(), 0u);  // not over the game's graphics
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    notes.Show(RenderNote("Ton aus", NotePlace::Top), 5'000'000);
    EXPECT_EQ(notes.Shown(true).size(), 2u);
    EXPECT_EQ(notes.NextChange(), 5'000'000 + kNoteMicros);
    EXPECT_FALSE(notes.Expire(5'999'999));
    const uint64_t before = notes.version();
    EXPECT_TRUE(notes.Expire(6'000'000));
    EXPECT_GT(notes.version(), before);
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    EXPECT_EQ(notes.NextChange(), std::nullopt);
}

}  // namespace
}  // namespace brakmor
