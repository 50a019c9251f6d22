// The web host's keys: keydown events translated (web_keys.h), reported to the pause, and the
// codes queued for the program in the queue every host keeps (hosts/support/key_queue.h).
#include <span>

#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"

namespace brakmor {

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

void WebHost::PumpInput(InputSink& sink) {
    HoldWhilePaused();
    RenderSound();
    keys_.HandOver(sink);
}

void WebHost::WaitForInput(int64_t timeoutMicros) {
    const int64_t now = NowMicros();
    const int64_t deadline = timeoutMicros > 0 ? now + timeoutMicros : now;
    Wait(deadline, true);
}

}  // namespace brakmor
