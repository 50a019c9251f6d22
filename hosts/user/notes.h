// The short notes a host draws over the picture (a volume change, where screenshots went, the
// place of a best game, the end of a game): a box of palette colours in screen pixels, laid over
// the host's copy of the picture and never written to the video memory, so the game's screen
// stays as it drew it. A passing note stands for a second; a kept one stays on the text screen
// until the program ends or the next game begins.
//
// Notes cover neither the result's lines nor the sea: a passing note goes into the status
// line's row on the graphics screen (right of its figures) and onto an empty row of the text
// screen; kept notes are lines of the text screen that the host puts under the game's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/video.h"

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
    friend bool operator==(const NoteBox&, const NoteBox&) = default;
};

inline constexpr uint8_t kNoteWhite = 15;
inline constexpr uint8_t kNoteYellow = 14;
inline constexpr uint8_t kNoteGrey = 7;

// The first column of the graphics screen a passing note may use: right of the status line's
// score, whose widest figure ("-32768") ends at column 207.
inline constexpr int kStatusNoteLeft = 216;

// `text` (code page 437) as a line of the text screen on row `row` (1 to 25), from column 1 in
// `ink` on black; too long a text is cut at the row's end.
NoteBox RenderTextLine(std::string_view text, int row, uint8_t ink);

// `text` as a passing note where the screen has room for it now: on the graphics screen at the
// right end of the status line's row, in its 8x8 font; on the text screen on the lowest row that
// is blank and that no note in `kept` covers (the last row when none is).
NoteBox PlacePassingNote(std::string_view text, const Video& video,
                         const std::vector<NoteBox>& kept);

// The lines a window adds to the final text screen when it stays after the end of a game (code
// page 437): `report` in grey and `advice` in yellow, broken at blanks into rows, one blank row
// under the last row that holds text or a note of `kept`, moved up as far as they must to fit;
// `choice` in white on the last row. Empty texts add no line.
std::vector<NoteBox> EndScreenNotes(const Video& video, std::string_view report,
                                    std::string_view advice, std::string_view choice,
                                    const std::vector<NoteBox>& kept);

// The notes of a host: at most one passing note (the newest wins), and kept lines.
class HostNotes {
public:
    void Show(std::string text, int64_t now) {
        passing_ = std::move(text);
        passingUntil_ = now + kNoteMicros;
        placed_.reset();
        ++version_;
    }
    // A line that stays on the text screen (never over the game's graphics).
    void Keep(NoteBox note) {
        kept_.push_back(std::move(note));
        ++version_;
    }
    // The kept lines go: a new game begins.
    void ClearKept() {
        if (!kept_.empty()) {
            kept_.clear();
            placed_.reset();
            ++version_;
        }
    }
    const std::vector<NoteBox>& kept() const { return kept_; }
    // Drops a passing note whose second is over; true if something changed.
    bool Expire(int64_t now) {
        if (passing_ && now >= passingUntil_) {
            passing_.reset();
            placed_.reset();
            ++version_;
            return true;
        }
        return false;
    }
    // Lays the passing note out on the screen as it is now; what is shown changes (version())
    // when that moves it.
    void Place(const Video& video);
    // When the passing note goes, or nothing.
    std::optional<int64_t> NextChange() const {
        return passing_ ? std::optional<int64_t>(passingUntil_) : std::nullopt;
    }
    // Drawn in this order: the kept lines (on the text screen) under the passing note, as last
    // placed.
    std::vector<const NoteBox*> Shown(bool textScreen) const;
    // Grows whenever what is shown changes.
    uint64_t version() const { return version_; }

private:
    std::vector<NoteBox> kept_;
    std::optional<std::string> passing_;
    std::optional<NoteBox> placed_;
    int64_t passingUntil_ = 0;
    uint64_t version_ = 0;
};

}  // namespace brakmor
