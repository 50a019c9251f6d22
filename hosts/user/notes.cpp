// Notes over the picture; see notes.h.
#include "hosts/user/notes.h"

#include <algorithm>

#include "display/font.h"
#include "runtime/video.h"

namespace brakmor {
namespace {

constexpr int kCell = 8;
constexpr int kPadding = 4;
constexpr uint8_t kBox = 0;    // black
constexpr uint8_t kInk = 15;   // white
constexpr uint8_t kGold = 14;  // yellow

}  // namespace

NoteBox RenderNote(std::string_view text, NotePlace place) {
    const int scale = place == NotePlace::Top ? 2 : 1;
    const int padding = place == NotePlace::Top ? kPadding * 2 : 0;
    // A blank cell's width on either side of the text, the padding around it all.
    const int maxChars = (kScreenWidth - 2 * padding - 2 * kCell) / (kCell * scale);
    text = text.substr(0, std::min(text.size(), static_cast<size_t>(maxChars)));
    NoteBox box;
    box.width = static_cast<int>(text.size()) * kCell * scale + 2 * padding + 2 * kCell;
    box.height = kTextFontHeight * scale + 2 * padding;
    box.left = (kScreenWidth - box.width) / 2;
    switch (place) {
        case NotePlace::Top:
            box.top = 12;  // below the status line of the game
            break;
        case NotePlace::Bottom:
            box.top = (kTextRows - 1) * kTextFontHeight;
            break;
        case NotePlace::Result:
            box.top = (kTextRows - 2) * kTextFontHeight;
            break;
    }
    const uint8_t ink = place == NotePlace::Result ? kGold : kInk;
    box.colours.assign(static_cast<size_t>(box.width * box.height), kBox);
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t glyph = static_cast<size_t>(static_cast<uint8_t>(text[i])) * kTextFontHeight;
        for (int row = 0; row < kTextFontHeight * scale; ++row) {
            const uint8_t bits = kTextFont[glyph + static_cast<size_t>(row / scale)];
            for (int column = 0; column < kCell * scale; ++column) {
                if ((bits & (0x80 >> (column / scale))) != 0) {
                    const int x = padding + kCell + static_cast<int>(i) * kCell * scale + column;
                    box.colours[static_cast<size_t>((padding + row) * box.width + x)] = ink;
                }
            }
        }
    }
    return box;
}

std::vector<const NoteBox*> HostNotes::Shown(bool textScreen) const {
    std::vector<const NoteBox*> shown;
    if (standing_ && textScreen) {
        shown.push_back(&*standing_);
    }
    if (passing_) {
        shown.push_back(&*passing_);
    }
    return shown;
}

}  // namespace brakmor
