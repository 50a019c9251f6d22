// The web host's input: the page's keydown events and pads named in the input every host with a
// keyboard shares (hosts/support/host_input.h), which keeps the key queue, the pause and what the
// pad types into; Alt+Enter done as the page does it; and the page told what the program waits
// for, so that its controls fit.
#pragma once

#include <string_view>

#include "hosts/gamepad/gamepad_map.h"
#include "hosts/support/host_input.h"
#include "hosts/web/web_keys.h"

namespace brakmor {

class WebInput {
public:
    void AttachVideo(const Video& video) { input_.AttachVideo(video); }
    bool inPlay() const { return input_.inPlay(); }

    // A keydown; returns whether the page should keep the browser from acting on it.
    bool OnKey(const BrowserKey& key);
    // A pad's control changed, in the browser's standard mapping: a button (index into
    // Gamepad.buttons) went down or up, or an axis (Gamepad.axes) moved to `position`, -1 to 1.
    // It types what the desktop's pad types (hosts/gamepad/gamepad_map.h).
    enum class PadChange { ButtonDown, ButtonUp, Axis };
    void OnPad(PadChange change, int index, double position);
    // The pad in use went away: nothing of it is held any more, and the game pauses.
    void OnPadLost();
    // Keys as a script types them (the test page's keys by game tick), behind any waiting.
    void TypeCodes(std::string_view codes) { input_.TypeCodes(codes); }

    // Tells the page what `sink` waits for, types where the pad points now if it turned while the
    // game could not be told (a pause), and hands the keys over.
    void HandOver(InputSink& sink);

    HostPause& pause() { return input_.pause(); }
    const HostPause& pause() const { return input_.pause(); }
    bool hasKeys() const { return input_.hasKeys(); }

private:
    void ReportContext(ConsoleWait wait);

    HostInput input_;
    GamepadMap pad_;
    int reportedContext_ = -1;
};

}  // namespace brakmor
