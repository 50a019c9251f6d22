// The keys people expect in play: the arrows steer and stop, Space fires, and A, D and W
// (Shift or Caps Lock) count as a, d and w. A host translates the codes a key would type before
// they reach the game, as it does for a gamepad, so the game reads, and a recording keeps, only
// its own five keys; on the text screens (the prompt, the mission text, the result) every key
// types what it always typed.
#pragma once

#include <array>
#include <cstdint>

namespace brakmor {

struct KeyCodes {
    std::array<uint8_t, 2> codes{};
    int count = 0;  // 1, or 2 for an extended key (0 and its scan code)
    friend bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// What a key that would type `typed` types instead. `inPlay`: the graphics screen is shown, so
// the game's key step reads it; `extraKeys`: the user's setting.
KeyCodes TranslatePlayKey(const KeyCodes& typed, bool inPlay, bool extraKeys);

}  // namespace brakmor
