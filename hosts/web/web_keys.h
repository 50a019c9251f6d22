// The browser's keyboard as PC key codes, the same codes the SDL host makes: characters as the
// user's keyboard layout produces them (umlauts in code page 437), control keys and Ctrl+letters
// as their ASCII codes, cursor and function keys as 0 and then the scan code, Ctrl+C and Pause
// (Ctrl+Break) as a break, P, F1 and Pause as the host's pause. Kept free of the browser so that a
// table of cases can test it.
#pragma once

#include <string>
#include <string_view>

#include "hosts/support/host_pause.h"

namespace brakmor {

// What a keydown event says: `key` is KeyboardEvent.key ("a", "Ä", "Enter", "ArrowUp", ...).
struct BrowserKey {
    std::string_view key;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
    bool altGraph = false;
    bool repeat = false;
};

struct PcKeyInput {
    // None: not a key the PC would see, the browser keeps it. Codes: `codes` go to the program,
    // one or two (0 and a scan code). No Screenshot: the browser keeps F12 and PrintScreen.
    using Action = KeyCommand;
    Action action = Action::None;
    std::string codes;
    // False for the keys the browser itself should still act on (reload, devtools, fullscreen,
    // its Ctrl shortcuts); the program gets their codes all the same.
    bool preventDefault = false;
};

PcKeyInput TranslateBrowserKey(const BrowserKey& key);

// Whether a key ends a pause: any key but a modifier or lock pressed on its own, and no repeat.
bool ResumesPause(const BrowserKey& key);

}  // namespace brakmor
