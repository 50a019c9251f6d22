// Notes over the picture; see notes.h.
#include "hosts/user/notes.h"

#include <algorithm>
#include <string>

#include "display/font.h"
#include "display/scaled_text.h"

namespace brakmor {
namespace {

// Renders short texts into boxes of palette indices and decides where on the screen they go. The
// video mode, the text cells and the notes already kept determine which place is free. HostNotes
// holds the passing note as text, and Place lays it out against the present screen, so after Show
// nothing of it is shown until Place has run.
constexpr int kCell = 8;
constexpr uint8_t kBox = 0;          // black
constexpr int kStatusRowHeight = 9;  // the status line's text stands on rows 1 to 8

NoteBox EmptyBox(int left, int top, int width, int height) {
    NoteBox box{left, top, width, height, {}};
    box.colours.assign(static_cast<size_t>(width * height), kBox);
    return box;
}

bool RowBlank(const Video& video, int row) {
    for (int column = 1; column <= kTextColumns; ++column) {
        const TextCell& cell = video.text.At(column, row);
        // Character 0 looks empty just as a blank does, but a blank on a coloured background is
        // visible: attribute 0x1F leaves 0x10 after the mask, so its row counts as used.
        if ((cell.character != ' ' && cell.character != 0) || (cell.attribute & 0x70) != 0) {
            return false;
        }
    }
    return true;
}

bool RowKept(const std::vector<NoteBox>& kept, int row) {
    const int top = (row - 1) * kTextCellHeight;
    return std::any_of(kept.begin(), kept.end(), [&](const NoteBox& note) {
        // Both pixel ranges exclude their end, so a note that stops exactly where the row begins
        // does not cover it.
        return note.top < top + kTextCellHeight && top < note.top + note.height;
    });
}

}  // namespace

NoteBox RenderTextLine(std::string_view text, int row, uint8_t ink) {
    row = std::clamp(row, 1, kTextRows);
    text = text.substr(0, std::min(text.size(), static_cast<size_t>(kTextColumns)));
    // An empty text still gets a box one cell wide, so that no box has a width of zero.
    NoteBox box =
        EmptyBox(0, (row - 1) * kTextCellHeight,
                 std::max<int>(static_cast<int>(text.size()), 1) * kCell, kTextFontHeight);
    DrawScaledText(box.colours, box.width, 0, 0, text, 1, ink);
    return box;
}

NoteBox PlacePassingNote(std::string_view text, const Video& video,
                         const std::vector<NoteBox>& kept) {
    if (video.mode == VideoMode::Graphics) {
        // A blank cell on either side, within the status line's row right of its figures.
        const auto fits = static_cast<size_t>((kScreenWidth - kStatusNoteLeft) / kCell - 2);
        text = text.substr(0, std::min(text.size(), fits));
        // Five characters and the two blank cells make (5 + 2) * 8 = 56 pixels.
        const int width = (static_cast<int>(text.size()) + 2) * kCell;
        NoteBox box = EmptyBox(kScreenWidth - width, 0, width, kStatusRowHeight);
        DrawScaledText(box.colours, box.width, kCell, 1, text, 1, kNoteWhite, GlyphFont::Graphics);
        return box;
    }
    // Stays at the last row when the search finds no free one.
    int row = kTextRows;
    for (int candidate = kTextRows; candidate >= 1; --candidate) {
        if (RowBlank(video, candidate) && !RowKept(kept, candidate)) {
            row = candidate;
            break;
        }
    }
    const auto fits = static_cast<size_t>(kTextColumns - 2);
    text = text.substr(0, std::min(text.size(), fits));
    const int width = (static_cast<int>(text.size()) + 2) * kCell;
    NoteBox box =
        EmptyBox((kScreenWidth - width) / 2, (row - 1) * kTextCellHeight, width, kTextFontHeight);
    DrawScaledText(box.colours, box.width, kCell, 0, text, 1, kNoteWhite);
    return box;
}

std::vector<NoteBox> EndScreenNotes(const Video& video, std::string_view report,
                                    std::string_view advice, std::string_view choice,
                                    const std::vector<NoteBox>& kept) {
    struct Line {
        std::string_view text;
        uint8_t ink;
    };
    std::vector<Line> lines;
    if (!report.empty()) {
        lines.push_back({report, kNoteGrey});
    }
    // The advice broken at blanks into rows of the screen's width.
    while (!advice.empty()) {
        size_t length = std::min(advice.size(), static_cast<size_t>(kTextColumns));
        if (length < advice.size()) {
            // The search starts one past the row's last column, so a word that ends exactly at the
            // edge is not broken off.
            const size_t blank = advice.rfind(' ', length);
            // A blank at position 0 would give an empty piece; a word longer than a row is cut at
            // the row's width instead.
            if (blank != std::string_view::npos && blank > 0) {
                length = blank;
            }
        }
        lines.push_back({advice.substr(0, length), kNoteYellow});
        advice.remove_prefix(length);
        // When only blanks are left the search gives npos, which min turns into the remaining
        // size, so the loop ends.
        advice.remove_prefix(std::min(advice.find_first_not_of(' '), advice.size()));
    }
    const int choiceRow = kTextRows;
    int lastUsed = 0;
    for (int row = 1; row < choiceRow; ++row) {
        if (!RowBlank(video, row) || RowKept(kept, row)) {
            lastUsed = row;
        }
    }
    const int room = choiceRow - 1;  // the rows above the choice
    // With 25 rows, room is 24. Three lines under a last used row 10 start at min(12, 22) = 12;
    // under row 23 they start at min(25, 22) = 22 and fill rows 22 to 24, over what stood there.
    int row = std::min(lastUsed + 2, room - static_cast<int>(lines.size()) + 1);
    // More lines than rows would start above the screen; they start at row 1 and the loop drops
    // the rest.
    row = std::max(row, 1);
    std::vector<NoteBox> notes;
    for (const Line& line : lines) {
        if (row > room) {
            break;
        }
        notes.push_back(RenderTextLine(line.text, row++, line.ink));
    }
    if (!choice.empty()) {
        notes.push_back(RenderTextLine(choice, choiceRow, kNoteWhite));
    }
    return notes;
}

void HostNotes::Place(const Video& video) {
    if (!passing_) {
        return;
    }
    NoteBox box = PlacePassingNote(*passing_, video, kept_);
    // An unchanged layout leaves the version alone, so Place can be called again and again without
    // asking for a redraw.
    if (!placed_ || !(box == *placed_)) {
        placed_ = std::move(box);
        ++version_;
    }
}

std::vector<const NoteBox*> HostNotes::Shown(bool textScreen) const {
    // The pointers lead into this object's own notes and hold only until the next call that
    // changes them.
    std::vector<const NoteBox*> shown;
    if (textScreen) {
        for (const NoteBox& note : kept_) {
            shown.push_back(&note);
        }
    }
    if (placed_) {
        shown.push_back(&*placed_);
    }
    return shown;
}

}  // namespace brakmor
