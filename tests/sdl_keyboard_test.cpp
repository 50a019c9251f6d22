// The SDL host's key translation: what a PC would buffer for each key press in the window.
#include "hosts/sdl/sdl_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

using Kind = KeyAction::Kind;

KeyAction Codes(uint8_t first) {
    return {Kind::Codes, {first, 0}, 1};
}

KeyAction Extended(uint8_t scanCode) {
    return {Kind::Codes, {0, scanCode}, 2};
}

std::string Describe(const KeyAction& action) {
    std::string text = std::to_string(static_cast<int>(action.kind)) + ":";
    for (int i = 0; i < action.count; ++i) {
        text += " " + std::to_string(action.codes[static_cast<size_t>(i)]);
    }
    return text;
}

TEST(TranslateKeyDown, GivesThePcCodesOfEachKey) {
    struct Case {
        const char* what;
        SDL_Keycode key;
        uint16_t modifiers;
        bool repeat;
        KeyAction expected;
    };
    const std::vector<Case> cases = {
        // Printable keys come as text, not from here, also with Shift or AltGr.
        {"a", SDLK_a, KMOD_NONE, false, {}},
        {"shift d", SDLK_d, KMOD_LSHIFT, false, {}},
        {"altgr q", SDLK_q, KMOD_MODE, false, {}},
        {"digit", SDLK_5, KMOD_NONE, false, {}},
        // The control keys the game and the line editor read.
        {"enter", SDLK_RETURN, KMOD_NONE, false, Codes(13)},
        {"keypad enter", SDLK_KP_ENTER, KMOD_NUM, false, Codes(13)},
        {"ctrl enter", SDLK_RETURN, KMOD_LCTRL, false, Codes(10)},
        {"held enter repeats", SDLK_RETURN, KMOD_NONE, true, Codes(13)},
        {"escape", SDLK_ESCAPE, KMOD_NONE, false, Codes(27)},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, false, Codes(8)},
        {"ctrl backspace", SDLK_BACKSPACE, KMOD_RCTRL, false, Codes(127)},
        {"tab", SDLK_TAB, KMOD_NONE, false, Codes(9)},
        {"shift tab", SDLK_TAB, KMOD_LSHIFT, false, Extended(15)},
        {"ctrl a", SDLK_a, KMOD_LCTRL, false, Codes(1)},
        {"ctrl z", SDLK_z, KMOD_RCTRL, false, Codes(26)},
        // Extended keys: 0, then the scan code.
        {"up", SDLK_UP, KMOD_NONE, false, Extended(72)},
        {"left", SDLK_LEFT, KMOD_NONE, false, Extended(75)},
        {"delete", SDLK_DELETE, KMOD_NONE, false, Extended(83)},
        {"f2", SDLK_F2, KMOD_NONE, false, Extended(60)},
        {"f8", SDLK_F8, KMOD_NONE, false, Extended(66)},
        {"ctrl f10", SDLK_F10, KMOD_LCTRL, false, Extended(68)},
        {"ctrl f11", SDLK_F11, KMOD_LCTRL, false, Extended(133)},
        // The sound controls are the host's: a held volume key goes on stepping, mute does not.
        {"f9", SDLK_F9, KMOD_NONE, false, {Kind::Quieter}},
        {"held f9", SDLK_F9, KMOD_NONE, true, {Kind::Quieter}},
        {"f10", SDLK_F10, KMOD_LSHIFT, false, {Kind::Louder}},
        {"f11", SDLK_F11, KMOD_NONE, false, {Kind::ToggleMute}},
        {"held f11", SDLK_F11, KMOD_NONE, true, {}},
        {"held right repeats", SDLK_RIGHT, KMOD_NONE, true, Extended(77)},
        // The keypad is the cursor block with Num Lock off; with it on, text brings digits.
        {"keypad 8, num lock off", SDLK_KP_8, KMOD_NONE, false, Extended(72)},
        {"keypad period, num lock off", SDLK_KP_PERIOD, KMOD_NONE, false, Extended(83)},
        {"keypad 8, num lock on", SDLK_KP_8, KMOD_NUM, false, {}},
        // Breaks: Ctrl+C, Ctrl+Break, Ctrl+Pause; once per press, not for a held key.
        {"ctrl c", SDLK_c, KMOD_LCTRL, false, {Kind::Break}},
        {"ctrl break", SDLK_CANCEL, KMOD_RCTRL, false, {Kind::Break}},
        {"ctrl pause", SDLK_PAUSE, KMOD_LCTRL, false, {Kind::Break}},
        {"held ctrl c", SDLK_c, KMOD_LCTRL, true, {}},
        // The host's pause: P (either case), F1 and Pause, once per press; Ctrl+P stays a code.
        {"p", SDLK_p, KMOD_NONE, false, {Kind::Pause}},
        {"shift p", SDLK_p, KMOD_LSHIFT, false, {Kind::Pause}},
        {"f1", SDLK_F1, KMOD_NONE, false, {Kind::Pause}},
        {"pause", SDLK_PAUSE, KMOD_NONE, false, {Kind::Pause}},
        {"shift pause", SDLK_PAUSE, KMOD_RSHIFT, false, {Kind::Pause}},
        {"held p", SDLK_p, KMOD_NONE, true, {}},
        {"held pause", SDLK_PAUSE, KMOD_NONE, true, {}},
        {"ctrl p", SDLK_p, KMOD_LCTRL, false, Codes(16)},
        {"alt p", SDLK_p, KMOD_LALT, false, {}},
        {"ctrl altgr c is no break", SDLK_c, KMOD_LCTRL | KMOD_MODE, false, {}},
        // Alt+Enter is the window's, once per press.
        {"alt enter", SDLK_RETURN, KMOD_LALT, false, {Kind::ToggleFullscreen}},
        {"alt keypad enter", SDLK_KP_ENTER, KMOD_RALT, false, {Kind::ToggleFullscreen}},
        {"held alt enter", SDLK_RETURN, KMOD_LALT, true, {}},
        // PrintScreen and F12 take screenshots, once per press; the program sees neither.
        {"print screen", SDLK_PRINTSCREEN, KMOD_NONE, false, {Kind::Screenshot}},
        {"f12", SDLK_F12, KMOD_NONE, false, {Kind::Screenshot}},
        {"ctrl f12", SDLK_F12, KMOD_LCTRL, false, {Kind::Screenshot}},
        {"held print screen", SDLK_PRINTSCREEN, KMOD_NONE, true, {}},
        // Keys a PC buffers nothing for.
        {"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, false, {}},
        {"caps lock", SDLK_CAPSLOCK, KMOD_NONE, false, {}},
    };
    for (const Case& c : cases) {
        const KeyAction action = TranslateKeyDown(c.key, c.modifiers, c.repeat);
        EXPECT_EQ(action, c.expected)
            << c.what << ": got " << Describe(action) << ", expected " << Describe(c.expected);
    }
}

TEST(ResumesPause, AnyKeyButAModifierOrALockOnItsOwn) {
    struct Case {
        SDL_Keycode key;
        bool repeat;
        bool resumes;
    };
    const std::vector<Case> cases = {
        {SDLK_x, false, true},
        {SDLK_p, false, true},
        {SDLK_RETURN, false, true},
        {SDLK_ESCAPE, false, true},
        {SDLK_F1, false, true},
        {SDLK_LEFT, false, true},
        {SDLK_SPACE, false, true},
        {SDLK_x, true, false},
        {SDLK_LSHIFT, false, false},
        {SDLK_RCTRL, false, false},
        {SDLK_LALT, false, false},
        {SDLK_LGUI, false, false},
        {SDLK_MODE, false, false},
        {SDLK_CAPSLOCK, false, false},
        {SDLK_NUMLOCKCLEAR, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResumesPause(c.key, c.repeat), c.resumes)
            << SDL_GetKeyName(c.key) << (c.repeat ? " held" : "");
    }
}

}  // namespace
}  // namespace brakmor
