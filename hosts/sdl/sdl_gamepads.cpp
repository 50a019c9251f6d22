// Gamepads on SDL's game controller API; see sdl_gamepads.h.
#include "hosts/sdl/sdl_gamepads.h"

#include <SDL.h>

#include <algorithm>

// SDL's button and axis numbers pass through as the shared map's.
static_assert(static_cast<int>(brakmor::PadButton::A) == SDL_CONTROLLER_BUTTON_A);
static_assert(static_cast<int>(brakmor::PadButton::Back) == SDL_CONTROLLER_BUTTON_BACK);
static_assert(static_cast<int>(brakmor::PadButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(static_cast<int>(brakmor::PadButton::LeftShoulder) ==
              SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
// These checks sample the numbering rather than cover it; a mismatch stops the build, where
// otherwise a button or axis number handed on by Handle would be read as a different control.
static_assert(static_cast<int>(brakmor::PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(brakmor::PadAxis::LeftX) == SDL_CONTROLLER_AXIS_LEFTX);
static_assert(static_cast<int>(brakmor::PadAxis::TriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

namespace brakmor {

SdlGamepads::SdlGamepads() {
    // Remembered so that the destructor gives back the subsystem only if this start succeeded; SDL
    // counts starts and quits.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlGamepads::~SdlGamepads() {
    // The controllers are closed first, while the subsystem that owns them is still up.
    for (const Pad& pad : pads_) {
        SDL_GameControllerClose(pad.controller);
    }
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

// True means only that the event was a controller's; `keys` is cleared first, so an event that
// types nothing leaves it empty.
bool SdlGamepads::Handle(const SDL_Event& event, PadContext context, PadKeys& keys) {
    keys = {};
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; an instance id in every other controller event.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (controller == nullptr) {
                return true;
            }
            const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            const bool known = std::any_of(pads_.begin(), pads_.end(), [&](const Pad& pad) {
                return pad.instance == instance;
            });
            if (known) {
                SDL_GameControllerClose(controller);  // opened twice: SDL counts the opens
            } else {
                // The list owns the open handle until the pad is removed or this object ends;
                // being listed does not yet make the pad the one in use.
                pads_.push_back({instance, controller});
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int instance = event.cdevice.which;
            const auto pad = std::find_if(pads_.begin(), pads_.end(),
                                          [&](const Pad& p) { return p.instance == instance; });
            if (pad != pads_.end()) {
                SDL_GameControllerClose(pad->controller);
                pads_.erase(pad);
            }
            if (instance == active_) {
                active_ = -1;
                map_.Release();
                // Asked for only outside a pause, because the receiver treats a pad's pause as a
                // toggle: during a pause it would resume the game.
                keys.pause = context != PadContext::Paused;
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            // Only a press claims the free place. With pads 0 and 1 open, a press on 0 sets
            // `active_` to 0, and pad 1's events are then consumed without keys until 0 is
            // removed.
            if (active_ < 0 && down) {
                active_ = event.cbutton.which;
            }
            if (event.cbutton.which == active_) {
                keys = map_.Handle({down ? PadEvent::Kind::ButtonDown : PadEvent::Kind::ButtonUp,
                                    event.cbutton.button, 0},
                                   context);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int value = event.caxis.value;
            // The threshold applies only to claiming, so a slightly off-centre stick does not take
            // over; once in use, the pad's small movements reach the map too, including the return
            // to centre.
            if (active_ < 0 && (value <= -kStickPush || value >= kStickPush)) {
                active_ = event.caxis.which;
            }
            if (event.caxis.which == active_) {
                keys = map_.Handle({PadEvent::Kind::Axis, event.caxis.axis, event.caxis.value},
                                   context);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMAPPED:
            return true;
        default:
            return false;
    }
}

}  // namespace brakmor
