// The input every host with a keyboard keeps; see host_input.h.
#include "hosts/support/host_input.h"

#include <algorithm>

namespace brakmor {

// Brings key presses, typed text, pad keys and breaks into one queue, with the pause asked first
// for key presses and pad keys. A press it swallows returns before the switch, so none of its
// codes are queued; otherwise codes pass through Type and gameKeys to Queue, and window and sound
// commands go back to the host. Type and TypeCodes do not ask the pause themselves.
HostInput::KeyAnswer HostInput::OnKey(const PcKeyAction& action, bool resumesPause) {
    if (pause_.OnPress(RoleOf(action.command), resumesPause) == PressAnswer::Swallow) {
        return {KeyCommand::None, true};
    }
    switch (action.command) {
        case KeyCommand::Codes:
            Type(action.codes);
            return {};
        case KeyCommand::Break:
            keys_.QueueBreak();  // the pause has seen it already
            return {};
        case KeyCommand::Pause:
        case KeyCommand::None:
            return {};
        case KeyCommand::ToggleFullscreen:
        case KeyCommand::Screenshot:
        case KeyCommand::Quieter:
        case KeyCommand::Louder:
        case KeyCommand::ToggleMute:
            break;
    }
    return {action.command, false};
}

void HostInput::Type(const KeyCodes& typed) {
    const KeyCodes read = gameKeys ? gameKeys(typed, inPlay()) : typed;
    // The clamp comes before the cast, since a count of -1 would turn into a huge size; it becomes
    // 0, which Queue drops.
    Queue(std::span(read.codes.data(), static_cast<size_t>(std::clamp(read.count, 0, 2))));
}

void HostInput::TypeCodes(std::string_view codes) {
    for (const char code : codes) {
        // Where char is signed, the cast keeps codes above 0x7F as their byte value.
        keys_.QueueCode(static_cast<uint8_t>(code));
    }
}

void HostInput::OnPadKeys(const PadKeys& keys) {
    // The pad's pause toggles: Start pauses, and any button resumes.
    if (keys.pause) {
        pause_.OnPress(PressRole::PauseKey, true);
    } else if (pause_.OnPress(PressRole::Types, false) == PressAnswer::Act) {
        Queue(std::span(keys.codes.data(), static_cast<size_t>(std::clamp(keys.count, 0, 2))));
    }
}

void HostInput::QueueBreak() {
    keys_.QueueBreak();
    pause_.OnBreak();
}

PadContext HostInput::padContext() const {
    // A wanted pause goes before both the game in play and the console's wait.
    return pause_.wanted() ? PadContext::Paused : PadContextOf(inPlay(), consoleWait_);
}

void HostInput::Queue(std::span<const uint8_t> codes) {
    if (!codes.empty()) {
        keys_.QueueCodes(codes);
    }
}

}  // namespace brakmor
