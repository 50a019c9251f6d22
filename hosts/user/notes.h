// The short notes a host draws over the picture (a volume change, where screenshots went, the
// place of a best game): a box of palette colours in screen pixels, laid over the host's copy
// of the picture and never written to the video memory, so the game's screen stays as it drew
// it. Each note stands for a second, or until the program ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

inline constexpr int64_t kNoteMicros = 1'000'000;

struct NoteBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colours;  // palette indices, row by row
    uint8_t At(int x, int y) const {
        return colours[static_cast<size_t>((y - top) * width + (x - left))];
    }
    bool Covers(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

enum class NotePlace {
    Top,     // a short note in the middle of the top of the screen, in twice the text font
    Bottom,  // a line of up to 78 characters on the text screen's last row
    Result,  // a yellow line on the text screen, row 24 unless the host moves it (under the result)
};

// `text` in code page 437; too long a text is cut to what fits.
NoteBox RenderNote(std::string_view text, NotePlace place);

// The notes of a host: at most one passing note (the newest wins) and one that stays.
class HostNotes {
public:
    void Show(NoteBox note, int64_t now) {
        passing_ = std::move(note);
        passingUntil_ = now + kNoteMicros;
        ++version_;
    }
    // A note that stays until the program ends, shown only on the text screen (the result).
    void Keep(NoteBox note) {
        standing_ = std::move(note);
        ++version_;
    }
    // Drops a passing note whose second is over; true if something changed.
    bool Expire(int64_t now) {
        if (passing_ && now >= passingUntil_) {
            passing_.reset();
            ++version_;
            return true;
        }
        return false;
    }
    // When the passing note goes, or nothing.
    std::optional<int64_t> NextChange() const {
        return passing_ ? std::optional<int64_t>(passingUntil_) : std::nullopt;
    }
    // Drawn in this order: the standing note (on the text screen) under a passing one.
    std::vector<const NoteBox*> Shown(bool textScreen) const;
    // Grows whenever what is shown changes.
    uint64_t version() const { return version_; }

private:
    std::optional<NoteBox> standing_;
    std::optional<NoteBox> passing_;
    int64_t passingUntil_ = 0;
    uint64_t version_ = 0;
};

}  // namespace brakmor
