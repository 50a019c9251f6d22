// The SDL host's keys named as PC keys: SDL's key codes and modifiers onto the PC key table
// (whose rules tests/pc_keys_test.cpp checks), and the window's keys that follow.
#include "hosts/sdl/sdl_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace brakmor {
namespace {

// Each row runs one SDL key code and modifier mask through SdlKeyPress and compares the whole
// KeyPress. The modifier flags come from the mask and not from the key: left Shift with
// KMOD_LSHIFT set expects shift, while right Ctrl with an empty mask expects a bare Modifier.
TEST(SdlKeyboard, NamesSdlsKeysAndModifiersAsPcKeys) {
    using enum PcKey;
    struct Case {
        SDL_Keycode key;
        // A mask of KMOD_ bits, so one row can combine several: KMOD_RALT | KMOD_NUM must give
        // both alt and numLock.
        uint16_t modifiers;
        // Members a row leaves out keep their defaults, so a bare {.key = Enter} also says that no
        // letter and no modifier is expected.
        KeyPress expected;
    };
    // Left and right modifiers must land on the same flag, and a letter stays lower case under
    // Shift, which is reported beside it: SDLK_z with KMOD_LSHIFT gives 'z' and shift.
    const std::vector<Case> cases = {
        {SDLK_a, KMOD_NONE, {.key = Letter, .letter = 'a'}},
        {SDLK_z, KMOD_LSHIFT, {.key = Letter, .letter = 'z', .shift = true}},
        {SDLK_c, KMOD_RCTRL, {.key = Letter, .letter = 'c', .ctrl = true}},
        {SDLK_q, KMOD_MODE, {.key = Letter, .letter = 'q', .altGraph = true}},
        {SDLK_5, KMOD_NONE, {.key = Other}},
        {SDLK_SPACE, KMOD_NONE, {.key = Other}},
        {SDLK_RETURN, KMOD_LALT, {.key = Enter, .alt = true}},
        {SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, {.key = Enter, .alt = true, .numLock = true}},
        {SDLK_ESCAPE, KMOD_NONE, {.key = Escape}},
        {SDLK_BACKSPACE, KMOD_NONE, {.key = Backspace}},
        {SDLK_TAB, KMOD_RSHIFT, {.key = Tab, .shift = true}},
        {SDLK_UP, KMOD_NONE, {.key = Up}},
        {SDLK_PAGEDOWN, KMOD_NONE, {.key = PageDown}},
        {SDLK_DELETE, KMOD_NONE, {.key = Delete}},
        {SDLK_F1, KMOD_NONE, {.key = F1}},
        {SDLK_F11, KMOD_NONE, {.key = F11}},
        {SDLK_F12, KMOD_NONE, {.key = F12}},
        {SDLK_PRINTSCREEN, KMOD_NONE, {.key = PrintScreen}},
        {SDLK_PAUSE, KMOD_LCTRL, {.key = Pause, .ctrl = true}},
        {SDLK_CANCEL, KMOD_NONE, {.key = Cancel}},
        {SDLK_KP_8, KMOD_NONE, {.key = Keypad8}},
        {SDLK_KP_PERIOD, KMOD_NUM, {.key = KeypadPeriod, .numLock = true}},
        {SDLK_KP_5, KMOD_NONE, {.key = Keypad5}},
        {SDLK_LSHIFT, KMOD_LSHIFT, {.key = Modifier, .shift = true}},
        {SDLK_RCTRL, KMOD_NONE, {.key = Modifier}},
        {SDLK_LALT, KMOD_NONE, {.key = Modifier}},
        {SDLK_RGUI, KMOD_NONE, {.key = Modifier}},
        {SDLK_MODE, KMOD_NONE, {.key = Modifier}},
        {SDLK_CAPSLOCK, KMOD_CAPS, {.key = Lock}},
        {SDLK_NUMLOCKCLEAR, KMOD_NONE, {.key = Lock}},
        {SDLK_SCROLLLOCK, KMOD_NONE, {.key = Lock}},
        {SDLK_UNKNOWN, KMOD_NONE, {.key = Unknown}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlKeyPress(c.key, c.modifiers, false), c.expected) << SDL_GetKeyName(c.key);
    }
    // The table passes false for the repeat argument throughout, so the flag's way into KeyPress
    // is checked here.
    EXPECT_TRUE(SdlKeyPress(SDLK_x, KMOD_NONE, true).repeat);
}

// Goes through TranslateKeyDown and looks only at the resulting command; whatever else the
// translation returns is not compared.
TEST(SdlKeyboard, TheWindowKeepsItsScreenshotAndSoundKeys) {
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        KeyCommand command;
    };
    // F12 and PrintScreen must both take a screenshot, and Enter is tried with Alt held, for full
    // screen.
    const std::vector<Case> cases = {
        {SDLK_F12, KMOD_NONE, KeyCommand::Screenshot},
        {SDLK_PRINTSCREEN, KMOD_NONE, KeyCommand::Screenshot},
        {SDLK_F9, KMOD_NONE, KeyCommand::Quieter},
        {SDLK_F10, KMOD_NONE, KeyCommand::Louder},
        {SDLK_F11, KMOD_NONE, KeyCommand::ToggleMute},
        {SDLK_RETURN, KMOD_LALT, KeyCommand::ToggleFullscreen},
        // AltGr is reported as SDL's mode key: Ctrl+AltGr+C types a character, no break.
        {SDLK_c, KMOD_LCTRL | KMOD_MODE, KeyCommand::None},
    };
    for (const Case& c : cases) {
        // The key's name in the failure message tells which row broke, since the loop carries on
        // after a mismatch.
        EXPECT_EQ(TranslateKeyDown(c.key, c.modifiers, false).command, c.command)
            << SDL_GetKeyName(c.key);
    }
}

}  // namespace
}  // namespace brakmor
