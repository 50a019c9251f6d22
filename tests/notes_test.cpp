// The notes a host draws over the picture: they fit the screen, cover neither the sea nor the
// text on the screen nor the kept lines, and passing ones go.
#include "hosts/user/notes.h"

#include <gtest/gtest.h>

#include <string>

namespace brakmor {
namespace {

// Colour 0 counts as blank, so a box that was sized but had no glyph drawn in it fails this check.
bool HasInk(const NoteBox& box) {
    return std::count_if(box.colours.begin(), box.colours.end(),
                         [](uint8_t c) { return c != 0; }) != 0;
}

// Columns and rows count from 1, hence the i + 1. Nothing clips here, so the text has to fit on
// the row.
void Write(Video& video, int row, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        video.text.At(static_cast<int>(i) + 1, row).character = static_cast<uint8_t>(text[i]);
    }
}

// Text on `writtenRows` of the screen, and a kept line on each of `keptRows`.
void Fill(Video& video, const std::vector<int>& writtenRows, std::vector<NoteBox>& kept,
          const std::vector<int>& keptRows) {
    for (int row : writtenRows) {
        Write(video, row, "text");
    }
    // These are appended to `kept`, so the caller passes an empty vector when a case should start
    // without kept lines.
    for (int row : keptRows) {
        kept.push_back(RenderTextLine("Platz 2 der zehn besten Spiele", row, kNoteYellow));
    }
}

// Turns a pixel position back into a 1-based text row: a top of 24 cell heights gives row 25. The
// division rounds down, so a box starting partway into a cell still counts for that cell's row.
int RowOf(const NoteBox& box) {
    return box.top / kTextCellHeight + 1;
}

TEST(HostNotes, NotesFitTheScreenAndPassingOnesGoAfterASecond) {
    Video text;
    Video graphics;
    graphics.mode = VideoMode::Graphics;
    // One character, a middling length, and 300, which is more than a row holds, so the box must
    // be cut to the screen.
    for (size_t length : {size_t{1}, size_t{15}, size_t{300}}) {
        SCOPED_TRACE(length);
        const std::string words(length, 'M');
        // Passing notes find their own place, while a text line is told its row; rows 1 and 25 try
        // the top and bottom edges.
        for (const NoteBox& box :
             {PlacePassingNote(words, text, {}), PlacePassingNote(words, graphics, {}),
              RenderTextLine(words, 1, kNoteYellow), RenderTextLine(words, 25, kNoteYellow)}) {
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, kScreenWidth);
            EXPECT_LE(box.top + box.height, kScreenHeight);
            // One byte of colour for each pixel; a mismatch would make a reader of width by height
            // run past the end or miss rows.
            EXPECT_EQ(box.colours.size(), static_cast<size_t>(box.width * box.height));
            EXPECT_TRUE(HasInk(box));
        }
    }
    HostNotes notes;
    notes.Keep(RenderTextLine("Neue Bestleistung!", 23, kNoteYellow));
    EXPECT_EQ(notes.Shown(false).size(), 0u);  // not over the game's graphics
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    notes.Show("Ton aus", 5'000'000);
    notes.Place(text);
    EXPECT_EQ(notes.Shown(true).size(), 2u);
    // The deadline counts from the time given to Show. The two Expire calls below pin it to the
    // microsecond: at 5,999,999 the note still stands, at 6,000,000 it goes.
    EXPECT_EQ(notes.NextChange(), 5'000'000 + kNoteMicros);
    EXPECT_FALSE(notes.Expire(5'999'999));
    uint64_t before = notes.version();
    EXPECT_TRUE(notes.Expire(6'000'000));
    EXPECT_GT(notes.version(), before);
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    // The kept line is still there but has no deadline, so nothing is left to wait for.
    EXPECT_EQ(notes.NextChange(), std::nullopt);
    before = notes.version();
    notes.ClearKept();
    EXPECT_GT(notes.version(), before);
    EXPECT_EQ(notes.Shown(true).size(), 0u);
}

TEST(HostNotes, APassingNoteCoversNeitherTheSeaNorTheScreensLines) {
    Video graphics;
    graphics.mode = VideoMode::Graphics;
    // \x84 is the a-umlaut in code page 437. The escape ends there because r is not a hexadecimal
    // digit.
    const NoteBox status = PlacePassingNote("Lautst\x84rke 100 %", graphics, {});
    // In the status line's row, right of its figures: no ship ever sails there.
    EXPECT_EQ(status.top, 0);
    EXPECT_LE(status.height, 9);
    EXPECT_GE(status.left, kStatusNoteLeft);

    struct Case {
        const char* name;
        std::vector<int> writtenRows;
        std::vector<int> keptRows;
        int row;  // where the note goes
    };
    // The note takes the lowest row with neither text nor a kept line. In the third case rows 2,
    // 7, 12, 19 and 24 are free, so it goes to 24. With no row free it falls back to 25 and covers
    // text.
    const Case cases[] = {
        {"the prompt", {1, 2}, {}, 25},
        {"a line on the last row", {25}, {}, 24},
        {"the result under the mission text, its place and the end's line kept",
         {1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 20, 21, 22},
         {23, 25},
         24},
        {"every row written",
         std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                          14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         {},
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Video video;
        std::vector<NoteBox> kept;
        Fill(video, c.writtenRows, kept, c.keptRows);
        const NoteBox box = PlacePassingNote("Ton aus", video, kept);
        EXPECT_EQ(RowOf(box), c.row);
        EXPECT_EQ(box.height, kTextCellHeight);
    }
}

TEST(HostNotes, TheEndScreensLinesStandUnderTheTextAndTheChoiceOnTheLastRow) {
    const std::string advice(130, 'x');  // no blank: cut where the row ends
    // 85 characters, which the cases below expect to fill two rows.
    const std::string words =
        "Die Datei Sub.dat fehlt im Ordner /usr/share/games/brakmor: "
        "Brakmor neu installieren.";
    struct Case {
        const char* name;
        std::vector<int> writtenRows;
        std::vector<int> keptRows;
        std::string report;
        std::string advice;
        std::vector<int> rows;  // of the report and advice lines, then 25 for the choice
    };
    // The lines start after one blank row under the last text: text to row 2 puts the report on 4
    // and the advice on 5. In the last case text ends on row 22, so three lines from 24 would run
    // to 26; they move up to 22 to 24, leaving 25 to the choice, and the first lands on a written
    // row.
    const Case cases[] = {
        {"a normal end with its place kept", {1, 2}, {4}, "", "", {25}},
        {"an error at the prompt",
         {1, 2},
         {},
         "Runtime error 106 at ReadLn.",
         "Keine Zahl.",
         {4, 5, 25}},
        {"advice broken at a blank", {1, 2}, {}, "Runtime error 002.", words, {4, 5, 6, 25}},
        {"a long word cut at the row's end", {1}, {}, "", advice, {3, 4, 25}},
        {"under the mission text, moved up to fit",
         {1, 20, 22},
         {},
         "BGI Error",
         words,
         {22, 23, 24, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Video video;
        std::vector<NoteBox> kept;
        Fill(video, c.writtenRows, kept, c.keptRows);
        const std::vector<NoteBox> lines =
            EndScreenNotes(video, c.report, c.advice, "Enter: nochmal spielen", kept);
        std::vector<int> rows;
        for (const NoteBox& line : lines) {
            rows.push_back(RowOf(line));
            EXPECT_LE(line.width, kScreenWidth);
        }
        // Compares order as well as places: report, advice, then the choice last.
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(HostNotes, APassingNoteMovesWithTheScreen) {
    HostNotes notes;
    Video video;
    notes.Show("Lautst\x84rke 90 %", 0);
    notes.Place(video);
    // Has to be an ASSERT, since the next line dereferences the first element.
    ASSERT_EQ(notes.Shown(true).size(), 1u);
    EXPECT_EQ(RowOf(*notes.Shown(true)[0]), 25);
    uint64_t before = notes.version();
    notes.Place(video);
    EXPECT_EQ(notes.version(), before) << "placed again where it was: nothing to draw";

    // The change of mode alone moves nothing; the note gets its new place at the next call of
    // Place.
    video.mode = VideoMode::Graphics;  // the game begins while the note stands
    notes.Place(video);
    EXPECT_GT(notes.version(), before);
    // Passing false leaves out kept lines, yet the passing note is still returned, now at the top
    // of the picture.
    EXPECT_EQ(notes.Shown(false)[0]->top, 0);
}

}  // namespace
}  // namespace brakmor
