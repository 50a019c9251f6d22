// The PC key table: what a PC would buffer for each key press, and which presses are the host's,
// on a window (which keeps the screenshot and sound keys) and on a page (which keeps neither).
#include "hosts/support/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

constexpr HostKeys kWindow{.screenshots = true, .soundControls = true};
constexpr HostKeys kPage{};

PcKeyAction Code(uint8_t code, KeyRule rule = KeyRule::ControlKey) {
    return {KeyCommand::Codes, {{code, 0}, 1}, rule};
}
PcKeyAction CtrlLetter(uint8_t code) {
    return Code(code, KeyRule::CtrlLetter);
}
PcKeyAction Extended(uint8_t scanCode, KeyRule rule = KeyRule::Extended) {
    return {KeyCommand::Codes, {{0, scanCode}, 2}, rule};
}
// A host command; held, the same rule answers with nothing.
PcKeyAction Host(KeyCommand command) {
    return {command, {}, KeyRule::HostKey};
}
const PcKeyAction kHeld = Host(KeyCommand::None);
const PcKeyAction kNothing{};

KeyPress Key(PcKey key) {
    return {.key = key};
}
KeyPress LetterKey(char letter) {
    return {.key = PcKey::Letter, .letter = letter};
}
// The press with one more modifier held, or held down itself.
template <bool KeyPress::*Flag>
KeyPress With(KeyPress press) {
    press.*Flag = true;
    return press;
}
constexpr auto Ctrl = With<&KeyPress::ctrl>;
constexpr auto Alt = With<&KeyPress::alt>;
constexpr auto AltGr = With<&KeyPress::altGraph>;
constexpr auto Shift = With<&KeyPress::shift>;
constexpr auto NumLock = With<&KeyPress::numLock>;
constexpr auto Held = With<&KeyPress::repeat>;

std::string Describe(const PcKeyAction& action) {
    std::string text = "command " + std::to_string(static_cast<int>(action.command)) + ", rule " +
                       std::to_string(static_cast<int>(action.rule)) + ", codes";
    for (int i = 0; i < action.codes.count; ++i) {
        text += " " + std::to_string(action.codes.codes[static_cast<size_t>(i)]);
    }
    return text;
}

TEST(PcKeys, GiveThePcCodesAndTheHostsKeysOnAWindowAndAPage) {
    using enum PcKey;
    using C = KeyCommand;
    struct Case {
        const char* what;
        KeyPress press;
        PcKeyAction window;
        PcKeyAction page;
    };
    const std::vector<Case> cases = {
        // Printable keys come as text, not from here, also with Shift or AltGr.
        {"a", LetterKey('a'), kNothing, kNothing},
        {"shift d", Shift(LetterKey('d')), kNothing, kNothing},
        {"altgr q", AltGr(LetterKey('q')), kNothing, kNothing},
        {"another key", Key(Other), kNothing, kNothing},
        // The control keys the game and the line editor read.
        {"enter", Key(Enter), Code(13), Code(13)},
        {"ctrl enter", Ctrl(Key(Enter)), Code(10), Code(10)},
        {"held enter repeats", Held(Key(Enter)), Code(13), Code(13)},
        {"escape", Key(Escape), Code(27), Code(27)},
        {"backspace", Key(Backspace), Code(8), Code(8)},
        {"ctrl backspace", Ctrl(Key(Backspace)), Code(127), Code(127)},
        {"tab", Key(Tab), Code(9), Code(9)},
        {"shift tab", Shift(Key(Tab)), Extended(15, KeyRule::ControlKey),
         Extended(15, KeyRule::ControlKey)},
        // Ctrl and a letter: its control code, but not with Alt or AltGr.
        {"ctrl a", Ctrl(LetterKey('a')), CtrlLetter(1), CtrlLetter(1)},
        {"ctrl z", Ctrl(LetterKey('z')), CtrlLetter(26), CtrlLetter(26)},
        {"ctrl shift z", Shift(Ctrl(LetterKey('z'))), CtrlLetter(26), CtrlLetter(26)},
        {"ctrl p is no pause", Ctrl(LetterKey('p')), CtrlLetter(16), CtrlLetter(16)},
        {"ctrl alt a", Alt(Ctrl(LetterKey('a'))), kNothing, kNothing},
        // Extended keys: 0, then the scan code.
        {"up", Key(Up), Extended(72), Extended(72)},
        {"down", Key(Down), Extended(80), Extended(80)},
        {"left", Key(Left), Extended(75), Extended(75)},
        {"held right repeats", Held(Key(Right)), Extended(77), Extended(77)},
        {"home", Key(Home), Extended(71), Extended(71)},
        {"end", Key(End), Extended(79), Extended(79)},
        {"page up", Key(PageUp), Extended(73), Extended(73)},
        {"page down", Key(PageDown), Extended(81), Extended(81)},
        {"insert", Key(Insert), Extended(82), Extended(82)},
        {"delete", Key(Delete), Extended(83), Extended(83)},
        {"ctrl f1", Ctrl(Key(F1)), Extended(59), Extended(59)},
        {"f2", Key(F2), Extended(60), Extended(60)},
        {"f5", Key(F5), Extended(63), Extended(63)},
        {"f8", Key(F8), Extended(66), Extended(66)},
        // The sound controls are the window's: a held volume key goes on stepping, mute does
        // not; with Ctrl, and on a page, the function keys type their codes.
        {"f9", Key(F9), Host(C::Quieter), Extended(67)},
        {"held f9", Held(Key(F9)), Host(C::Quieter), Extended(67)},
        {"f10", Shift(Key(F10)), Host(C::Louder), Extended(68)},
        {"f11", Key(F11), Host(C::ToggleMute), Extended(133)},
        {"held f11", Held(Key(F11)), kHeld, Extended(133)},
        {"ctrl f10", Ctrl(Key(F10)), Extended(68), Extended(68)},
        {"alt f11", Alt(Key(F11)), Extended(133), Extended(133)},
        // The keypad is the cursor block with Num Lock off; with it on, text brings digits.
        {"keypad 8, num lock off", Key(Keypad8), Extended(72), Extended(72)},
        {"keypad 1, num lock off", Key(Keypad1), Extended(79), Extended(79)},
        {"keypad 0, num lock off", Key(Keypad0), Extended(82), Extended(82)},
        {"keypad period, num lock off", Key(KeypadPeriod), Extended(83), Extended(83)},
        {"keypad 5 is no cursor key", Key(Keypad5), kNothing, kNothing},
        {"keypad 8, num lock on", NumLock(Key(Keypad8)), kNothing, kNothing},
        // Breaks: Ctrl+C, Ctrl+Break, Ctrl+Pause; once per press, not for a held key.
        {"ctrl c", Ctrl(LetterKey('c')), Host(C::Break), Host(C::Break)},
        {"ctrl shift c", Shift(Ctrl(LetterKey('c'))), Host(C::Break), Host(C::Break)},
        {"ctrl break", Ctrl(Key(Cancel)), Host(C::Break), Host(C::Break)},
        {"ctrl pause", Ctrl(Key(Pause)), Host(C::Break), Host(C::Break)},
        {"ctrl alt pause", Alt(Ctrl(Key(Pause))), Host(C::Break), Host(C::Break)},
        {"held ctrl c", Held(Ctrl(LetterKey('c'))), kHeld, kHeld},
        {"ctrl altgr c is no break", AltGr(Ctrl(LetterKey('c'))), kNothing, kNothing},
        {"break alone", Key(Cancel), kNothing, kNothing},
        // The host's pause: P, F1 and Pause, once per press.
        {"p", LetterKey('p'), Host(C::Pause), Host(C::Pause)},
        {"shift p", Shift(LetterKey('p')), Host(C::Pause), Host(C::Pause)},
        {"f1", Key(F1), Host(C::Pause), Host(C::Pause)},
        {"pause", Key(Pause), Host(C::Pause), Host(C::Pause)},
        {"shift pause", Shift(Key(Pause)), Host(C::Pause), Host(C::Pause)},
        {"alt pause", Alt(Key(Pause)), Host(C::Pause), Host(C::Pause)},
        {"held p", Held(LetterKey('p')), kHeld, kHeld},
        {"held pause", Held(Key(Pause)), kHeld, kHeld},
        {"alt p is no pause", Alt(LetterKey('p')), kNothing, kNothing},
        {"altgr f1 is no pause", AltGr(Key(F1)), Extended(59), Extended(59)},
        // Alt+Enter is fullscreen, once per press; AltGr+Enter is Enter.
        {"alt enter", Alt(Key(Enter)), Host(C::ToggleFullscreen), Host(C::ToggleFullscreen)},
        {"ctrl alt enter", Ctrl(Alt(Key(Enter))), Host(C::ToggleFullscreen),
         Host(C::ToggleFullscreen)},
        {"held alt enter", Held(Alt(Key(Enter))), kHeld, kHeld},
        {"altgr enter", AltGr(Key(Enter)), Code(13), Code(13)},
        // PrintScreen and F12 take the window's screenshots, once per press; a page leaves them
        // to the browser. The program sees neither.
        {"print screen", Key(PrintScreen), Host(C::Screenshot), kNothing},
        {"f12", Key(F12), Host(C::Screenshot), kNothing},
        {"ctrl f12", Ctrl(Key(F12)), Host(C::Screenshot), kNothing},
        {"held print screen", Held(Key(PrintScreen)), kHeld, kNothing},
        // Keys a PC buffers nothing for.
        {"shift alone", Shift(Key(Modifier)), kNothing, kNothing},
        {"caps lock", Key(Lock), kNothing, kNothing},
        {"an unknown key", Key(Unknown), kNothing, kNothing},
    };
    for (const Case& c : cases) {
        const PcKeyAction window = TranslateKeyPress(c.press, kWindow);
        EXPECT_EQ(window, c.window) << c.what << " on a window: got " << Describe(window)
                                    << ", expected " << Describe(c.window);
        const PcKeyAction page = TranslateKeyPress(c.press, kPage);
        EXPECT_EQ(page, c.page) << c.what << " on a page: got " << Describe(page) << ", expected "
                                << Describe(c.page);
    }
}

TEST(PcKeys, AnyKeyButAModifierOrALockOnItsOwnEndsAPause) {
    using enum PcKey;
    struct Case {
        KeyPress press;
        bool resumes;
    };
    const std::vector<Case> cases = {
        {LetterKey('x'), true}, {LetterKey('p'), true}, {Key(Enter), true},
        {Key(Escape), true},    {Key(F1), true},        {Key(Left), true},
        {Key(Other), true},     {Key(Pause), true},     {Held(LetterKey('x')), false},
        {Key(Modifier), false}, {Key(Lock), false},     {Key(Unknown), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ResumesPause(cases[i].press), cases[i].resumes) << "case " << i;
    }
}

}  // namespace
}  // namespace brakmor
