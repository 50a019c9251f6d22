// Game controllers that SDL itself plugs in and drives, each with every standard button and
// axis: the pads of the tests, so that hot-plug and the mapping run through SDL's real game
// controller path without a device. Game thread only; SDL's events part is up while one lives.
#pragma once

#include <SDL_gamecontroller.h>

#include <cstdint>
#include <map>
#include <string>

#include "hosts/sdl/sdl_gamepads.h"

struct _SDL_Joystick;

namespace brakmor {

class VirtualPads {
public:
    VirtualPads();
    ~VirtualPads();
    VirtualPads(const VirtualPads&) = delete;
    VirtualPads& operator=(const VirtualPads&) = delete;

    bool started() const { return started_; }
    // Plugs a pad in; returns its instance id, or -1.
    int Plug();
    void Unplug(int instance);
    void Button(int instance, SDL_GameControllerButton button, bool down);
    // Presses and lets go, with the events between, so that SDL sees both.
    void Press(int instance, SDL_GameControllerButton button);
    void Axis(int instance, SDL_GameControllerAxis axis, int16_t value);

    // Hands the events that arrived to `gamepads` and returns the keys they typed, with "|"
    // for each pause request.
    std::string Feed(SdlGamepads& gamepads, PadContext context);

private:
    bool started_ = false;
    std::map<int, _SDL_Joystick*> pads_;
};

}  // namespace brakmor
