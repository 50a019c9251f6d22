// The web host's screen: the active screen drawn into an RGBA picture by the frame decisions
// every host shares (hosts/support/frames.h), and only the rows that changed put on the canvas.
// Frames go out on the page's animation frames, asked for only when the screen changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/support/frames.h"
#include "runtime/video.h"

namespace brakmor {

class WebScreen {
public:
    WebScreen();

    void Attach(const Video& video);
    bool attached() const { return video_ != nullptr; }

    // Whether the canvas is behind the screen (the cursor's blinking included).
    bool FrameWanted(int64_t nowMicros) const;
    // Asks the page for an animation frame when the canvas is behind and none is asked for yet.
    void RequestFrameIfWanted(int64_t nowMicros);
    // The animation frame asked for has come.
    void FrameCame() { frameRequested_ = false; }
    // Whether the canvas has been behind for too long (a page that gets no animation frames).
    bool Overdue(int64_t nowMicros) const { return cadence_.Overdue(nowMicros); }

    // Draws what the screen shows at `nowMicros` onto the canvas.
    void Draw(int64_t nowMicros);
    // Puts the picture last drawn on the canvas dimmed, as the pause shows it; the next frame
    // is drawn whole.
    void ShowDimmed();
    // The text screen's 25 lines in UTF-8, trailing blanks cut.
    std::string ScreenText() const;

    struct FrameStats {
        int64_t frames = 0;
        int64_t rowsPut = 0;
        double totalMillis = 0.0;
        double maxMillis = 0.0;
        double firstFrameMillis = -1.0;  // performance.now() of the first picture drawn
    };
    const FrameStats& frameStats() const { return frameStats_; }

private:
    // Draws `rect` of the active screen, with the cursor, into picture_.
    void DrawRows(const ScreenRect& rect, const CursorMark& cursor,
                  const std::array<uint32_t, kPaletteSize>& colours);

    const Video* video_ = nullptr;
    std::vector<uint32_t> picture_;  // RGBA as the canvas takes it, row by row
    std::vector<uint32_t> shown_;    // what the canvas holds
    ShownPicture shownPicture_;
    FrameCadence cadence_;  // only for its longest gap: the page's animation frames pace it
    FrameStats frameStats_;
    bool frameRequested_ = false;
};

}  // namespace brakmor
