// The web host's keys: keydown events translated (web_keys.h), reported to the pause, and the
// codes queued for the program in the queue every host keeps (hosts/support/key_queue.h).
#include <algorithm>
#include <optional>
#include <span>

#include "display/text_cursor.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"

namespace brakmor {
namespace {

// The longest a wait for input sleeps when nothing sounds and no cursor blinks.
constexpr int64_t kLongestQuietWait = 1'000'000;

}  // namespace

bool WebHost::OnKey(const BrowserKey& key) {
    const PcKeyInput input = TranslateBrowserKey(key);
    const bool wasPaused = pause_.wanted();
    if (pause_.OnPress(RoleOf(input.action), ResumesPause(key)) == PressAnswer::Swallow) {
        return wasPaused || input.preventDefault;  // nothing of a paused page's keys goes on
    }
    switch (input.action) {
        case PcKeyInput::Action::Codes:
            keys_.QueueCodes(std::span(reinterpret_cast<const uint8_t*>(input.codes.data()),
                                       input.codes.size()));
            break;
        case PcKeyInput::Action::Break:
            keys_.QueueBreak();
            break;
        case PcKeyInput::Action::ToggleFullscreen:
            page_toggle_fullscreen();
            break;
        case PcKeyInput::Action::Pause:
        case PcKeyInput::Action::Screenshot:
        case PcKeyInput::Action::Quieter:  // the window's sound keys; the page has none yet
        case PcKeyInput::Action::Louder:
        case PcKeyInput::Action::ToggleMute:
        case PcKeyInput::Action::None:
            break;
    }
    return input.preventDefault;
}

void WebHost::TypeCodes(std::string_view codes) {
    for (const char code : codes) {
        keys_.QueueCode(static_cast<uint8_t>(code));
    }
}

void WebHost::ReportContext(ConsoleWait wait) {
    lastWait_ = wait;
    // 0 play, then the console's waits in their order: what the page's controls offer.
    const int context =
        video_ != nullptr && video_->mode == VideoMode::Graphics ? 0 : 1 + static_cast<int>(wait);
    if (context != reportedContext_) {
        reportedContext_ = context;
        page_context(context);
    }
}

PadContext WebHost::CurrentPadContext() const {
    return pause_.wanted()
               ? PadContext::Paused
               : PadContextOf(video_ != nullptr && video_->mode == VideoMode::Graphics, lastWait_);
}

void WebHost::HandlePadKeys(const PadKeys& keys) {
    if (keys.pause) {
        pause_.OnPress(PressRole::PauseKey, true);
    } else if (pause_.OnPress(PressRole::Types, false) == PressAnswer::Act) {
        keys_.QueueCodes(std::span(keys.codes.data(), static_cast<size_t>(keys.count)));
    }
}

void WebHost::OnPad(PadChange change, int index, double position) {
    PadEvent event;
    if (change == PadChange::Axis) {
        const std::optional<PadAxis> axis = StandardGamepadAxis(index);
        if (!axis) {
            return;
        }
        event = {PadEvent::Kind::Axis, static_cast<int>(*axis), StandardAxisValue(position)};
    } else {
        const std::optional<PadButton> button = StandardGamepadButton(index);
        if (!button) {
            return;
        }
        event = {
            change == PadChange::ButtonDown ? PadEvent::Kind::ButtonDown : PadEvent::Kind::ButtonUp,
            static_cast<int>(*button), 0};
    }
    HandlePadKeys(pad_.Handle(event, CurrentPadContext()));
}

void WebHost::OnPadLost() {
    pad_.Release();
    pause_.OnLookedAway();
}

void WebHost::PumpInput(InputSink& sink) {
    HoldWhilePaused();
    RenderSound();
    ReportContext(sink.Waiting());
    // Where the pad points now, if it turned while the game could not be told (a pause).
    HandlePadKeys(pad_.Resync(CurrentPadContext()));
    keys_.HandOver(sink);
}

void WebHost::WaitForInput(int64_t timeoutMicros) {
    const int64_t now = NowMicros();
    int64_t deadline = timeoutMicros > 0 ? now + timeoutMicros : now;
    // Only input, a pause or a break (which wake a wait for input at once) and the cursor's
    // blinking change anything while the console waits: in silence the wait sleeps until the
    // cursor flips, and the console's short timeout costs no wake-ups.
    if (timeoutMicros > 0 && video_ != nullptr && SoundQuiet()) {
        int64_t quietEnd = now + kLongestQuietWait;
        if (CursorMayBlink(*video_)) {
            quietEnd = std::min(quietEnd, NextCursorFlipMicros(now));
        }
        deadline = std::max(deadline, quietEnd);
    }
    Wait(deadline, true);
}

}  // namespace brakmor
