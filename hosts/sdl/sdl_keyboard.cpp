// SDL's keys as PC keys; see sdl_keyboard.h.
#include "hosts/sdl/sdl_keyboard.h"

#include <algorithm>
#include <array>

namespace brakmor {
namespace {

// Turns an SDL key code, modifier mask and repeat mark into one KeyPress. SdlKeyPress asks KeyOf
// for the key, which tests the letter range first and then searches kKeys; the modifier flags are
// added afterwards. Nothing is kept between calls, so the result depends on the arguments alone.
struct KeyName {
    SDL_Keycode sdl;
    PcKey key;
};

// The count must follow the rows: one row too many does not compile, while a count too high leaves
// zeroed entries at the end, whose code equals SDLK_UNKNOWN.
constexpr std::array<KeyName, 54> kKeys = {{
    {SDLK_RETURN, PcKey::Enter},
    {SDLK_KP_ENTER, PcKey::Enter},
    {SDLK_ESCAPE, PcKey::Escape},
    {SDLK_BACKSPACE, PcKey::Backspace},
    {SDLK_TAB, PcKey::Tab},
    {SDLK_UP, PcKey::Up},
    {SDLK_DOWN, PcKey::Down},
    {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right},
    {SDLK_HOME, PcKey::Home},
    {SDLK_END, PcKey::End},
    {SDLK_PAGEUP, PcKey::PageUp},
    {SDLK_PAGEDOWN, PcKey::PageDown},
    {SDLK_INSERT, PcKey::Insert},
    {SDLK_DELETE, PcKey::Delete},
    {SDLK_F1, PcKey::F1},
    {SDLK_F2, PcKey::F2},
    {SDLK_F3, PcKey::F3},
    {SDLK_F4, PcKey::F4},
    {SDLK_F5, PcKey::F5},
    {SDLK_F6, PcKey::F6},
    {SDLK_F7, PcKey::F7},
    {SDLK_F8, PcKey::F8},
    {SDLK_F9, PcKey::F9},
    {SDLK_F10, PcKey::F10},
    {SDLK_F11, PcKey::F11},
    {SDLK_F12, PcKey::F12},
    {SDLK_PRINTSCREEN, PcKey::PrintScreen},
    {SDLK_PAUSE, PcKey::Pause},
    {SDLK_CANCEL, PcKey::Cancel},
    {SDLK_KP_0, PcKey::Keypad0},
    {SDLK_KP_1, PcKey::Keypad1},
    {SDLK_KP_2, PcKey::Keypad2},
    {SDLK_KP_3, PcKey::Keypad3},
    {SDLK_KP_4, PcKey::Keypad4},
    {SDLK_KP_5, PcKey::Keypad5},
    {SDLK_KP_6, PcKey::Keypad6},
    {SDLK_KP_7, PcKey::Keypad7},
    {SDLK_KP_8, PcKey::Keypad8},
    {SDLK_KP_9, PcKey::Keypad9},
    {SDLK_KP_PERIOD, PcKey::KeypadPeriod},
    {SDLK_LSHIFT, PcKey::Modifier},
    {SDLK_RSHIFT, PcKey::Modifier},
    {SDLK_LCTRL, PcKey::Modifier},
    {SDLK_RCTRL, PcKey::Modifier},
    {SDLK_LALT, PcKey::Modifier},
    {SDLK_RALT, PcKey::Modifier},
    {SDLK_LGUI, PcKey::Modifier},
    {SDLK_RGUI, PcKey::Modifier},
    {SDLK_MODE, PcKey::Modifier},
    {SDLK_CAPSLOCK, PcKey::Lock},
    {SDLK_NUMLOCKCLEAR, PcKey::Lock},
    {SDLK_SCROLLLOCK, PcKey::Lock},
    {SDLK_UNKNOWN, PcKey::Unknown},
}};

// A key with neither a letter nor a row, such as SDLK_1, gives Other; SDLK_UNKNOWN has its own row
// and stays distinct from it.
PcKey KeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return PcKey::Letter;
    }
    const auto found = std::find_if(kKeys.begin(), kKeys.end(),
                                    [key](const KeyName& name) { return name.sdl == key; });
    return found == kKeys.end() ? PcKey::Other : found->key;
}

}  // namespace

KeyPress SdlKeyPress(SDL_Keycode key, uint16_t modifiers, bool repeat) {
    KeyPress press;
    press.key = KeyOf(key);
    // Only a letter fits the cast: codes such as SDLK_UP carry a high bit that a char would lose.
    // Shift+A gives 'a' with shift set.
    if (press.key == PcKey::Letter) {
        press.letter = static_cast<char>(key);  // SDL's letter keys are their lower-case ASCII
    }
    // Each of the CTRL, ALT and SHIFT masks covers the left and right key, so either one sets the
    // flag.
    press.ctrl = (modifiers & KMOD_CTRL) != 0;
    press.alt = (modifiers & KMOD_ALT) != 0;
    press.altGraph = (modifiers & KMOD_MODE) != 0;
    press.shift = (modifiers & KMOD_SHIFT) != 0;
    press.numLock = (modifiers & KMOD_NUM) != 0;
    press.repeat = repeat;
    return press;
}

}  // namespace brakmor
