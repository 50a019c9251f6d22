// SDL's virtual game controllers; see virtual_pads.h.
#include "tests/support/virtual_pads.h"

#include <SDL.h>

namespace brakmor {

VirtualPads::VirtualPads() {
    // SDL drops a pad's events while no window of the program has the keyboard focus, which
    // an offscreen window never gets.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    started_ = SDL_Init(SDL_INIT_EVENTS) == 0;
}

VirtualPads::~VirtualPads() {
    // Once SDL has been shut down (by a host that ended before), its pads went with it.
    while (!pads_.empty() && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) {
        Unplug(pads_.begin()->first);
    }
    if (started_) {
        SDL_Quit();
    }
}

int VirtualPads::Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Brakmor virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        return -1;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        return -1;
    }
    const int instance = SDL_JoystickInstanceID(joystick);
    pads_[instance] = joystick;
    return instance;
}

void VirtualPads::Unplug(int instance) {
    const auto pad = pads_.find(instance);
    if (pad == pads_.end()) {
        return;
    }
    SDL_JoystickClose(pad->second);
    pads_.erase(pad);
    // Detaching goes by device index, which moves as pads come and go.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

void VirtualPads::Button(int instance, SDL_GameControllerButton button, bool down) {
    if (const auto pad = pads_.find(instance); pad != pads_.end()) {
        SDL_JoystickSetVirtualButton(pad->second, button, down ? 1 : 0);
    }
}

void VirtualPads::Press(int instance, SDL_GameControllerButton button) {
    // SDL reads a virtual pad's state when it pumps: a press let go before that is not seen.
    Button(instance, button, true);
    SDL_PumpEvents();
    Button(instance, button, false);
}

void VirtualPads::Axis(int instance, SDL_GameControllerAxis axis, int16_t value) {
    if (const auto pad = pads_.find(instance); pad != pads_.end()) {
        SDL_JoystickSetVirtualAxis(pad->second, axis, value);
    }
}

std::string VirtualPads::Feed(SdlGamepads& gamepads, PadContext context) {
    SDL_PumpEvents();
    std::string typed;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        PadKeys keys;
        if (!gamepads.Handle(event, context, keys)) {
            continue;
        }
        for (int i = 0; i < keys.count; ++i) {
            typed += static_cast<char>(keys.codes[static_cast<size_t>(i)]);
        }
        if (keys.pause) {
            typed += '|';
        }
    }
    return typed;
}

}  // namespace brakmor
