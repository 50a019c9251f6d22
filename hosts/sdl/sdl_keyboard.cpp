// PC key codes of SDL key presses; see sdl_keyboard.h.
#include "hosts/sdl/sdl_keyboard.h"

#include <optional>

namespace brakmor {
namespace {

// The PC keys that arrive as 0 followed by their scan code.
struct ExtendedKey {
    SDL_Keycode key;
    uint8_t scanCode;
};

// F1, F9, F10 and F11 stand here for presses with Ctrl or Alt: without those, TranslateKeyDown has
// already made host commands of them. F12 is left out because it is a screenshot under every
// modifier.
constexpr std::array<ExtendedKey, 21> kExtendedKeys = {{
    {SDLK_UP, 72},   {SDLK_DOWN, 80},   {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_HOME, 71},
    {SDLK_END, 79},  {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},   {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},   {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_F11, 133},
}};

// The keypad with Num Lock off is the cursor block, as on a PC; with it on, text input brings
// the digits.
constexpr std::array<ExtendedKey, 10> kKeypadKeys = {{
    {SDLK_KP_8, 72},
    {SDLK_KP_2, 80},
    {SDLK_KP_4, 75},
    {SDLK_KP_6, 77},
    {SDLK_KP_7, 71},
    {SDLK_KP_1, 79},
    {SDLK_KP_9, 73},
    {SDLK_KP_3, 81},
    {SDLK_KP_0, 82},
    {SDLK_KP_PERIOD, 83},
}};

std::optional<uint8_t> FindScanCode(const auto& table, SDL_Keycode key) {
    for (const ExtendedKey& entry : table) {
        if (entry.key == key) {
            return entry.scanCode;
        }
    }
    return std::nullopt;
}

KeyAction Code(uint8_t code) {
    return {KeyAction::Kind::Codes, {code, 0}, 1};
}

// The leading 0 is itself a code, so the count is 2: Up gives {0, 72}. In Code the second 0 is
// only padding, left out by a count of 1.
KeyAction Extended(uint8_t scanCode) {
    return {KeyAction::Kind::Codes, {0, scanCode}, 2};
}

}  // namespace

// The tests run from the host's keys to the game's codes and the first match wins, so their order
// matters: a combination claimed early never reaches the letter rule or the tables further down.
KeyAction TranslateKeyDown(SDL_Keycode key, uint16_t modifiers, bool repeat) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;  // AltGr included
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;

    if (enter && (modifiers & KMOD_ALT) != 0) {
        // A held key returns an empty action here instead of falling through, or the repeats of
        // Alt+Enter would arrive as code 13.
        return repeat ? KeyAction{} : KeyAction{KeyAction::Kind::ToggleFullscreen};
    }
    // Ahead of the plain Pause test, which would otherwise take Ctrl+Pause, and of the Ctrl+letter
    // rule, which would turn Ctrl+C into code 3.
    if ((ctrl && (key == SDLK_PAUSE || key == SDLK_CANCEL)) || (ctrl && !alt && key == SDLK_c)) {
        return repeat ? KeyAction{} : KeyAction{KeyAction::Kind::Break};
    }
    if (key == SDLK_PRINTSCREEN || key == SDLK_F12) {
        return repeat ? KeyAction{} : KeyAction{KeyAction::Kind::Screenshot};
    }
    if (key == SDLK_PAUSE || (!ctrl && !alt && (key == SDLK_p || key == SDLK_F1))) {
        return repeat ? KeyAction{} : KeyAction{KeyAction::Kind::Pause};
    }
    // The sound controls: function keys the game has no use for, held down to go on stepping.
    if (!ctrl && !alt && (key == SDLK_F9 || key == SDLK_F10)) {
        return {key == SDLK_F9 ? KeyAction::Kind::Quieter : KeyAction::Kind::Louder};
    }
    if (!ctrl && !alt && key == SDLK_F11) {
        return repeat ? KeyAction{} : KeyAction{KeyAction::Kind::ToggleMute};
    }
    // SDL's letter key codes are contiguous: Ctrl+A gives 1, Ctrl+Z gives 26. With Alt or AltGr
    // held as well, the letter falls through to the empty action.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        return Code(static_cast<uint8_t>(key - SDLK_a + 1));  // no text comes for these
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Code(ctrl ? 10 : 13);
        case SDLK_ESCAPE:
            return Code(27);
        case SDLK_BACKSPACE:
            return Code(ctrl ? 127 : 8);
        case SDLK_TAB:
            return (modifiers & KMOD_SHIFT) != 0 ? Extended(15) : Code(9);
        default:
            break;
    }
    if (auto scanCode = FindScanCode(kExtendedKeys, key)) {
        return Extended(*scanCode);
    }
    if ((modifiers & KMOD_NUM) == 0) {
        if (auto keypadCode = FindScanCode(kKeypadKeys, key)) {
            return Extended(*keypadCode);
        }
    }
    return {};
}

// A repeat never resumes, so the key that started the pause may stay held down without ending it
// at once; pressed afresh, the same key resumes.
bool ResumesPause(SDL_Keycode key, bool repeat) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
        case SDLK_UNKNOWN:
            return false;
        default:
            return !repeat;
    }
}

}  // namespace brakmor
