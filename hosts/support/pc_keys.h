// A key press as PC key codes: what a PC's keyboard handler would put in its buffer for it, and
// which presses are the host's own (the pause, a break, the window's keys). Every host names its
// platform's keys and modifiers in these terms and obeys the answer, so that the window and the
// page type the same codes. Printable characters do not come from here: each host takes them
// from its platform's text (through the keyboard layout), as Utf8ToCp437 turns them into code
// page 437.
//
//  - Alt+Enter toggles fullscreen; Ctrl+C, Ctrl+Break and Ctrl+Pause break; P and F1 (without
//    Ctrl or Alt) and Pause pause; a held key repeats its codes, never one of these.
//  - PrintScreen and F12 take screenshots, and F9, F10 and F11 are the sound controls, on a host
//    that keeps those keys (HostKeys); elsewhere PrintScreen and F12 give nothing and the
//    function keys their codes.
//  - Ctrl+letter types its ASCII control code (Ctrl+A 1 to Ctrl+Z 26); Enter 13 (Ctrl 10), Esc
//    27, Backspace 8 (Ctrl 127), Tab 9 (Shift: 0 15); the cursor block and F1 to F11 type 0 and
//    their scan code, and so does the keypad with Num Lock off.
#pragma once

#include <array>
#include <cstdint>

#include "hosts/support/host_pause.h"

namespace brakmor {

// What one key types: a code, or an extended key's 0 and its scan code.
struct KeyCodes {
    std::array<uint8_t, 2> codes{};
    int count = 0;  // 0 (nothing), 1, or 2 for an extended key
    friend bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// The keys this table has a rule for, and what a host's other keys count as.
enum class PcKey : uint8_t {
    Other,     // a key with no rule here: a printable one (its text types it), a dead key
    Unknown,   // the platform cannot tell which key it is
    Modifier,  // Shift, Ctrl, Alt, AltGr, a system key or Fn on its own
    Lock,      // Caps Lock, Num Lock, Scroll Lock
    Letter,    // A to Z, named by KeyPress::letter
    Enter,     // either Enter
    Escape,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PrintScreen,
    Pause,
    Cancel,  // Break, as some systems name Ctrl+Pause
    // The keypad's digits and point, the cursor block with Num Lock off.
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
};

struct KeyPress {
    PcKey key = PcKey::Other;
    char letter = 0;  // 'a' to 'z', for PcKey::Letter
    // A Ctrl key as such: where a platform reports AltGr as Ctrl+Alt, its mapping leaves Ctrl out.
    bool ctrl = false;
    bool alt = false;  // an Alt key
    bool altGraph = false;
    bool shift = false;
    bool numLock = false;
    bool repeat = false;  // the key is held down
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The keys a host keeps for itself beyond the pause, the break and fullscreen.
struct HostKeys {
    bool screenshots = false;    // PrintScreen and F12
    bool soundControls = false;  // F9 quieter, F10 louder (both repeat), F11 mute
};

// Which rule answered: a host whose platform acts on keys of its own (the browser's shortcuts)
// decides by it whether the platform still may.
enum class KeyRule {
    Unmapped,    // no rule: a printable key, a modifier, a key a PC buffers nothing for
    HostKey,     // the pause, a break, fullscreen, a screenshot, the sound (also when held)
    CtrlLetter,  // Ctrl and a letter
    ControlKey,  // Enter, Esc, Backspace, Tab
    Extended,    // 0 and a scan code
};

struct PcKeyAction {
    KeyCommand command = KeyCommand::None;
    KeyCodes codes;  // for KeyCommand::Codes
    KeyRule rule = KeyRule::Unmapped;
    friend bool operator==(const PcKeyAction&, const PcKeyAction&) = default;
};

PcKeyAction TranslateKeyPress(const KeyPress& press, HostKeys hostKeys);

// Whether a key press ends a pause: any key but a modifier or lock on its own (coming back to
// the window with Alt+Tab, or starting Ctrl+C, must not resume), and no repeat.
bool ResumesPause(const KeyPress& press);

}  // namespace brakmor
