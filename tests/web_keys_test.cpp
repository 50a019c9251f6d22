// The browser's keydown events as PC key codes: the same codes the window's host makes.
#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brakmor {
namespace {

using Action = PcKeyInput::Action;

// The codes are a std::string and not a C string because an extended key's codes begin with a zero
// byte, which would end a C string at once.
struct KeyCase {
    const char* what;
    BrowserKey key;
    Action action;
    std::string codes;
};

// An extended key arrives as two bytes, a zero and then the scan code: Ext(72), the up arrow, is 0
// followed by 72. The braces build the string from single characters, so the zero is kept.
std::string Ext(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

BrowserKey Ctrl(const char* name) {
    return {.key = name, .ctrl = true};
}

TEST(WebKeys, TranslatesAsThePcKeyboardDoes) {
    // Several rows differ only in a modifier or in repeat, and so fix which rule wins. AltGr comes
    // with ctrl and alt set as well, yet must type its character. Ctrl with a letter gives the
    // letter's place in the alphabet: A is 1, P is 16 (0x10), Z is 26 (0x1a), with or without
    // Shift. A held key goes on typing, but pause, break and the fullscreen switch act on the
    // first press alone; otherwise holding Alt+Enter would flip the screen back and forth.
    const KeyCase cases[] = {
        {"a letter", {.key = "a"}, Action::Codes, "a"},
        {"a capital", {.key = "D", .shift = true}, Action::Codes, "D"},
        {"a digit", {.key = "7"}, Action::Codes, "7"},
        {"the space bar", {.key = " "}, Action::Codes, " "},
        {"an umlaut in code page 437", {.key = "ä"}, Action::Codes, "\x84"},
        {"a capital umlaut", {.key = "Ö"}, Action::Codes, "\x99"},
        {"AltGr's character",
         {.key = "@", .ctrl = true, .alt = true, .altGraph = true},
         Action::Codes,
         "@"},
        {"a character the code page lacks", {.key = "€"}, Action::None, ""},
        {"Enter", {.key = "Enter"}, Action::Codes, "\r"},
        {"Ctrl+Enter", Ctrl("Enter"), Action::Codes, "\n"},
        {"Escape", {.key = "Escape"}, Action::Codes, "\x1b"},
        {"Backspace", {.key = "Backspace"}, Action::Codes, "\b"},
        {"Ctrl+Backspace", Ctrl("Backspace"), Action::Codes, "\x7f"},
        {"Tab", {.key = "Tab"}, Action::Codes, "\t"},
        {"Shift+Tab", {.key = "Tab", .shift = true}, Action::Codes, Ext(15)},
        {"Ctrl+A", Ctrl("a"), Action::Codes, "\x01"},
        {"Ctrl+Shift+Z", {.key = "Z", .ctrl = true, .shift = true}, Action::Codes, "\x1a"},
        {"up", {.key = "ArrowUp"}, Action::Codes, Ext(72)},
        {"right", {.key = "ArrowRight"}, Action::Codes, Ext(77)},
        {"Delete", {.key = "Delete"}, Action::Codes, Ext(83)},
        {"F1 pauses", {.key = "F1"}, Action::Pause, ""},
        {"F2", {.key = "F2"}, Action::Codes, Ext(60)},
        {"F10", {.key = "F10"}, Action::Codes, Ext(68)},
        {"F11", {.key = "F11"}, Action::Codes, Ext(133)},
        {"F12 is the browser's, as the desktop's screenshot key", {.key = "F12"}, Action::None, ""},
        {"PrintScreen too", {.key = "PrintScreen"}, Action::None, ""},
        {"Ctrl+C", Ctrl("c"), Action::Break, ""},
        {"Ctrl+Shift+C", {.key = "C", .ctrl = true, .shift = true}, Action::Break, ""},
        {"Ctrl+Break", Ctrl("Cancel"), Action::Break, ""},
        {"Ctrl+Pause", Ctrl("Pause"), Action::Break, ""},
        {"Pause pauses", {.key = "Pause"}, Action::Pause, ""},
        {"P pauses", {.key = "p"}, Action::Pause, ""},
        {"Shift+P too", {.key = "P", .shift = true}, Action::Pause, ""},
        {"a held P pauses once", {.key = "p", .repeat = true}, Action::None, ""},
        {"Ctrl+P is the browser's", Ctrl("p"), Action::Codes, "\x10"},
        {"Alt+P is no pause", {.key = "p", .alt = true}, Action::Codes, "p"},
        {"a held Ctrl+C breaks once", {.key = "c", .ctrl = true, .repeat = true}, Action::None, ""},
        {"Alt+Enter", {.key = "Enter", .alt = true}, Action::ToggleFullscreen, ""},
        {"a held Alt+Enter toggles once",
         {.key = "Enter", .alt = true, .repeat = true},
         Action::None,
         ""},
        {"a held letter repeats", {.key = "d", .repeat = true}, Action::Codes, "d"},
        {"Shift alone", {.key = "Shift", .shift = true}, Action::None, ""},
        {"a dead key", {.key = "Dead"}, Action::None, ""},
        {"Meta+a is the system's", {.key = "a", .meta = true}, Action::None, ""},
        {"Ctrl+digit has no code", Ctrl("1"), Action::None, ""},
    };
    for (const KeyCase& c : cases) {
        const PcKeyInput input = TranslateBrowserKey(c.key);
        EXPECT_EQ(input.action, c.action) << c.what;
        // Checked for each action, so a key that pauses, breaks, toggles or does nothing must also
        // leave the codes empty.
        EXPECT_EQ(input.codes, c.codes) << c.what;
    }
}

TEST(WebKeys, AnyKeyButAModifierAloneEndsAPause) {
    // P ends a pause as well as starting one, so its repeats must not count: holding the key would
    // otherwise end the pause it had just begun. A dead key types nothing but still resumes, so
    // the answer cannot be read off the action that TranslateBrowserKey returns.
    const std::pair<BrowserKey, bool> cases[] = {
        {{.key = "a"}, true},         {{.key = "Enter"}, true},
        {{.key = "p"}, true},         {{.key = "ArrowLeft"}, true},
        {{.key = "Dead"}, true},      {{.key = "Shift", .shift = true}, false},
        {{.key = "Control"}, false},  {{.key = "AltGraph"}, false},
        {{.key = "CapsLock"}, false}, {{.key = "a", .repeat = true}, false},
    };
    for (const auto& [key, resumes] : cases) {
        EXPECT_EQ(ResumesPause(key), resumes) << key.key;
    }
}

TEST(WebKeys, LeavesTheBrowsersOwnKeysToTheBrowser) {
    // The program gets these all the same; only the page's default action is kept or stopped.
    EXPECT_TRUE(TranslateBrowserKey({.key = "a"}).preventDefault);
    // Left to the page, Tab would move the focus away and the arrow keys could scroll.
    EXPECT_TRUE(TranslateBrowserKey({.key = "Tab"}).preventDefault);
    EXPECT_TRUE(TranslateBrowserKey({.key = "ArrowDown"}).preventDefault);
    EXPECT_TRUE(TranslateBrowserKey(Ctrl("c")).preventDefault);
    // Ctrl alone does not decide: Ctrl+C is kept from the browser because it is the program's
    // break, while Ctrl+R keeps its browser meaning.
    EXPECT_FALSE(TranslateBrowserKey(Ctrl("r")).preventDefault);  // reload
    EXPECT_FALSE(TranslateBrowserKey({.key = "F5"}).preventDefault);
    EXPECT_FALSE(TranslateBrowserKey({.key = "F12"}).preventDefault);
    EXPECT_FALSE(TranslateBrowserKey({.key = "Shift"}).preventDefault);
}

}  // namespace
}  // namespace brakmor
