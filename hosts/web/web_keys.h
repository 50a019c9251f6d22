// The browser's keydown events named in the terms of the PC key table (hosts/support/pc_keys.h),
// which decides what they type and which are the page's; the characters a key types through the
// user's keyboard layout (KeyboardEvent.key) go in as code page 437 (umlauts too). A page keeps
// no screenshot or sound keys: F12 and PrintScreen stay the browser's, and F9 to F11 reach the
// program. Kept free of the browser so that its cases are tested natively.
#pragma once

#include <string_view>

#include "hosts/support/pc_keys.h"

namespace brakmor {

inline constexpr HostKeys kPageKeys{};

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

struct BrowserKeyAction {
    // KeyCommand::None: nothing for the program; a key the browser keeps (F12, PrintScreen, a
    // Meta shortcut) or one code page 437 lacks.
    PcKeyAction action;
    // False for the keys the browser itself should still act on (reload, devtools, fullscreen,
    // its Ctrl shortcuts); the program gets their codes all the same.
    bool preventDefault = false;
};

KeyPress BrowserKeyPress(const BrowserKey& key);
BrowserKeyAction TranslateBrowserKey(const BrowserKey& key);

}  // namespace brakmor
