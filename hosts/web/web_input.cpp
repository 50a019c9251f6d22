// The web host's keys and pads; see web_input.h.
#include "hosts/web/web_input.h"

#include <optional>

#include "hosts/web/web_page.h"

namespace brakmor {

bool WebInput::OnKey(const BrowserKey& key) {
    const BrowserKeyAction input = TranslateBrowserKey(key);
    // Read before the key goes in: input_.OnKey is told whether this key resumes, so the pause may
    // be over when it returns, and the resuming key would then no longer count as one of the
    // paused page's.
    const bool wasPaused = input_.pause().wanted();
    const HostInput::KeyAnswer answer =
        input_.OnKey(input.action, ResumesPause(BrowserKeyPress(key)));
    if (answer.hostCommand == KeyCommand::ToggleFullscreen) {
        page_toggle_fullscreen();
    }
    // Nothing of a paused page's keys goes on to the browser.
    return (answer.swallowed && wasPaused) || input.preventDefault;
}

void WebInput::OnPad(PadChange change, int index, double position) {
    PadEvent event;
    if (change == PadChange::Axis) {
        const std::optional<PadAxis> axis = StandardGamepadAxis(index);
        // An index without a name in the standard mapping ends here, before pad_ sees it, so it
        // types nothing.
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
    input_.OnPadKeys(pad_.Handle(event, input_.padContext()));
}

void WebInput::OnPadLost() {
    pad_.Release();
    input_.pause().OnLookedAway();
}

void WebInput::HandOver(InputSink& sink) {
    // The order matters: the wait is set first, so that padContext() is asked with the current
    // one, and the keys from Resync go in before HandOver, so that they can reach the sink in this
    // same call.
    ReportContext(sink.Waiting());
    input_.OnPadKeys(pad_.Resync(input_.padContext()));
    input_.HandOver(sink);
}

void WebInput::ReportContext(ConsoleWait wait) {
    input_.SetConsoleWait(wait);
    // 0 play, then the console's waits in their order: what the page's controls offer.
    const int context = input_.inPlay() ? 0 : 1 + static_cast<int>(wait);
    // reportedContext_ starts at -1, which no context equals, so the first call reports. A wait of
    // value 1 gives context 2, but 0 while in play.
    if (context != reportedContext_) {
        reportedContext_ = context;
        page_context(context);
    }
}

}  // namespace brakmor
