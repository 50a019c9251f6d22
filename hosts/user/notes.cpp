// Notes over the picture; see notes.h.
#include "hosts/user/notes.h"

#include <algorithm>

#include "display/font.h"
#include "display/scaled_text.h"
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
    DrawScaledText(box.colours, box.width, padding + kCell, padding, text, scale, ink);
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
