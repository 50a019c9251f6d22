// The SDL host's gamepads: SDL's game controller API with hot-plug and any number of pads, of
// which the first one that moves is used until it goes away; its events become PC keys through
// GamepadMap. Game thread only.
#pragma once

#include <vector>

#include "hosts/gamepad/gamepad_map.h"

union SDL_Event;
struct _SDL_GameController;

namespace brakmor {

class SdlGamepads {
public:
    // Starts SDL's game controller part (SDL must be up); without it there are no pads. The
    // pads already plugged in arrive as events, like those plugged in later.
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Handles a controller event; false for every other event. Losing the pad in use asks for
    // a pause (and forgets what it held).
    bool Handle(const SDL_Event& event, PadContext context, PadKeys& keys);
    PadKeys Resync(PadContext context) { return map_.Resync(context); }

    int openCount() const { return static_cast<int>(pads_.size()); }
    bool hasActive() const { return active_ >= 0; }

private:
    struct Pad {
        int instance;
        _SDL_GameController* controller;
    };

    bool started_ = false;
    std::vector<Pad> pads_;
    int active_ = -1;  // the instance id of the pad in use, or -1
    GamepadMap map_;
};

}  // namespace brakmor
