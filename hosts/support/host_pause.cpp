// The pause's rules; see host_pause.h.
#include "hosts/support/host_pause.h"

namespace brakmor {

// Sorts key commands into roles and runs the pause on three flags. Presses change the flags
// through Want and OnBreak while Hold loops on them, so a hold ends only when input is reported
// during WaitARound. Once ending_ is set nothing clears it, and later requests are ignored.
PressRole RoleOf(KeyCommand command) {
    switch (command) {
        case KeyCommand::Break:
            return PressRole::Break;
        case KeyCommand::ToggleFullscreen:
        case KeyCommand::Screenshot:
        case KeyCommand::Quieter:
        case KeyCommand::Louder:
        case KeyCommand::ToggleMute:
            return PressRole::WindowKey;
        case KeyCommand::Pause:
            return PressRole::PauseKey;
        case KeyCommand::Codes:
        case KeyCommand::None:
            break;
    }
    return PressRole::Types;
}

void HostPause::Want(bool paused) {
    if (ending_) {
        return;
    }
    wanted_ = paused;
    if (wanted_ && breakSeen_) {
        ending_ = true;  // the program is ending: no pause begins
    }
}

void HostPause::OnBreak() {
    // Kept even when no pause is wanted, so that a later Want(true) ends instead of holding.
    breakSeen_ = true;
    if (wanted_) {
        ending_ = true;
    }
}

PressAnswer HostPause::OnPress(PressRole role, bool resumes) {
    switch (role) {
        case PressRole::Break:
            OnBreak();
            return PressAnswer::Act;
        case PressRole::WindowKey:
            return PressAnswer::Act;
        case PressRole::PauseKey:
        case PressRole::Types:
            break;
    }
    // The pause key comes through here too while paused, so it resumes; its repeats are swallowed
    // and change nothing.
    if (wanted()) {
        if (resumes) {
            Want(false);
        }
        return PressAnswer::Swallow;
    }
    if (role == PressRole::PauseKey) {
        Want(true);
        return PressAnswer::Swallow;
    }
    return PressAnswer::Act;
}

void HostPause::Hold(PauseHold& hold) {
    // The clock test turns back a nested call from within WaitARound, which would freeze and thaw
    // twice.
    if (!wanted() || clock_.paused()) {
        return;
    }
    // Stopping the clock before Freeze hides the time Freeze takes from the game.
    clock_.Pause(hold.HostMicros());
    hold.Freeze();
    while (wanted()) {
        hold.WaitARound();
    }
    if (ending_) {
        return;  // the clock, the tick and the sound stay held while the program ends
    }
    clock_.Resume(hold.HostMicros());
    hold.Thaw();
}

}  // namespace brakmor
