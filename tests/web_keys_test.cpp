// The browser's keydown events as PC keys: its key names onto the PC key table (whose rules
// tests/pc_keys_test.cpp checks), the characters of the user's layout in code page 437, and which
// keys the browser may still act on.
#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

// Runs tables of browser key events through two functions. BrowserKeyPress names the PC key with
// its modifiers, while TranslateBrowserKey gives a command, the codes to type and whether the
// browser's default action is to be prevented. Ctrl and CodesOf keep the tables short: one builds
// a key with Ctrl held, the other turns the resulting codes into a string. The last two tests call
// the same function but check separate parts of its result.
BrowserKey Ctrl(const char* name) {
    return {.key = name, .ctrl = true};
}

// Copies exactly as many codes as the count says, since a code may be zero and cannot mark the
// end. Any command other than Codes gives an empty string, whatever the code array holds.
std::string CodesOf(const BrowserKeyAction& input) {
    if (input.action.command != KeyCommand::Codes) {
        return {};
    }
    return std::string(input.action.codes.codes.begin(),
                       input.action.codes.codes.begin() + input.action.codes.count);
}

// Letters are folded to lower case and Shift is kept apart: "C" with Ctrl and Shift becomes the
// letter 'c' with both flags. A digit, an umlaut or a dead key is Other, while an empty or
// "Unidentified" name is Unknown.
TEST(WebKeys, NamesTheBrowsersKeysAsPcKeys) {
    using enum PcKey;
    struct Case {
        BrowserKey key;
        KeyPress expected;
    };
    const std::vector<Case> cases = {
        {{.key = "a"}, {.key = Letter, .letter = 'a'}},
        {{.key = "C", .ctrl = true, .shift = true},
         {.key = Letter, .letter = 'c', .ctrl = true, .shift = true}},
        // AltGr arrives as Ctrl+Alt on some systems: then it is no Ctrl key.
        {{.key = "q", .ctrl = true, .alt = true, .altGraph = true},
         {.key = Letter, .letter = 'q', .alt = true, .altGraph = true}},
        {{.key = "ä"}, {.key = Other}},
        {{.key = "7"}, {.key = Other}},
        {{.key = "Dead"}, {.key = Other}},
        {{.key = "Enter", .alt = true}, {.key = Enter, .alt = true}},
        {{.key = "Escape"}, {.key = Escape}},
        {{.key = "Backspace"}, {.key = Backspace}},
        {{.key = "Tab", .shift = true}, {.key = Tab, .shift = true}},
        {{.key = "ArrowUp"}, {.key = Up}},
        {{.key = "ArrowRight"}, {.key = Right}},
        {{.key = "PageDown"}, {.key = PageDown}},
        {{.key = "Delete"}, {.key = Delete}},
        {{.key = "F1"}, {.key = F1}},
        {{.key = "F11"}, {.key = F11}},
        {{.key = "F12"}, {.key = F12}},
        {{.key = "PrintScreen"}, {.key = PrintScreen}},
        {{.key = "Pause"}, {.key = Pause}},
        {{.key = "Cancel", .ctrl = true}, {.key = Cancel, .ctrl = true}},
        {{.key = "Shift", .shift = true}, {.key = Modifier, .shift = true}},
        {{.key = "Control"}, {.key = Modifier}},
        {{.key = "AltGraph"}, {.key = Modifier}},
        {{.key = "Meta"}, {.key = Modifier}},
        {{.key = "CapsLock"}, {.key = Lock}},
        {{.key = "NumLock"}, {.key = Lock}},
        {{.key = "Unidentified"}, {.key = Unknown}},
        {{.key = ""}, {.key = Unknown}},
        {{.key = "d", .repeat = true}, {.key = Letter, .letter = 'd', .repeat = true}},
    };
    for (const Case& c : cases) {
        // The whole KeyPress is compared, so a modifier that is lost or added fails the row as
        // surely as a wrong key does.
        EXPECT_EQ(BrowserKeyPress(c.key), c.expected) << "'" << c.key.key << "'";
    }
}

// Modifiers change what a key does: P alone pauses, but Alt+P types p. A character leaves as one
// code page byte, "ä" as 0x84, and one without such a byte, like "€", yields no command.
TEST(WebKeys, TypesTheLayoutsCharactersAndLeavesThePagesKeysToTheBrowser) {
    struct Case {
        const char* what;
        BrowserKey key;
        KeyCommand command;
        // A std::string and not a C string, because the codes of F9 begin with a zero byte.
        std::string codes;
    };
    // The braces make a string of two characters, zero and then 67.
    const std::string kF9{'\0', 67};
    const std::vector<Case> cases = {
        {"a letter", {.key = "a"}, KeyCommand::Codes, "a"},
        {"a capital", {.key = "D", .shift = true}, KeyCommand::Codes, "D"},
        {"a digit", {.key = "7"}, KeyCommand::Codes, "7"},
        {"the space bar", {.key = " "}, KeyCommand::Codes, " "},
        {"an umlaut in code page 437", {.key = "ä"}, KeyCommand::Codes, "\x84"},
        {"a capital umlaut", {.key = "Ö"}, KeyCommand::Codes, "\x99"},
        {"AltGr's character",
         {.key = "@", .ctrl = true, .alt = true, .altGraph = true},
         KeyCommand::Codes,
         "@"},
        {"Alt+P types p", {.key = "p", .alt = true}, KeyCommand::Codes, "p"},
        {"a held letter repeats", {.key = "d", .repeat = true}, KeyCommand::Codes, "d"},
        {"a character the code page lacks", {.key = "€"}, KeyCommand::None, ""},
        {"a dead key", {.key = "Dead"}, KeyCommand::None, ""},
        {"Meta+a is the system's", {.key = "a", .meta = true}, KeyCommand::None, ""},
        {"Ctrl+digit has no code", Ctrl("1"), KeyCommand::None, ""},
        {"Ctrl+A", Ctrl("a"), KeyCommand::Codes, "\x01"},
        {"Ctrl+C", Ctrl("c"), KeyCommand::Break, ""},
        {"P", {.key = "P", .shift = true}, KeyCommand::Pause, ""},
        {"F9 reaches the program", {.key = "F9"}, KeyCommand::Codes, kF9},
        {"F12 is the browser's", {.key = "F12"}, KeyCommand::None, ""},
        {"PrintScreen too", {.key = "PrintScreen"}, KeyCommand::None, ""},
    };
    for (const Case& c : cases) {
        const BrowserKeyAction input = TranslateBrowserKey(c.key);
        // Checked apart from the codes, because None, Break and Pause all give the same empty
        // string there.
        EXPECT_EQ(input.action.command, c.command) << c.what;
        EXPECT_EQ(CodesOf(input), c.codes) << c.what;
    }
}

// Neither Ctrl nor Meta decides alone: Ctrl+C is stopped but Ctrl+R is not, and Meta+Enter is
// stopped but Meta+ArrowLeft is not. Held keys are stopped as well, or the browser would act on
// their repeats.
TEST(WebKeys, TheBrowserKeepsItsOwnKeys) {
    // The program gets these all the same; only the page's default action is kept or stopped.
    struct Case {
        BrowserKey key;
        bool preventDefault;
    };
    const std::vector<Case> cases = {
        {{.key = "a"}, true},
        {{.key = "Tab"}, true},
        {{.key = "Enter", .meta = true}, true},
        {{.key = "ArrowDown"}, true},
        {Ctrl("c"), true},
        {{.key = "p"}, true},
        {{.key = "p", .repeat = true}, true},
        {{.key = "Enter", .alt = true, .repeat = true}, true},
        {Ctrl("r"), false},  // reload
        {{.key = "F5"}, false},
        {{.key = "F11"}, false},  // the browser's fullscreen
        {{.key = "F12"}, false},
        {Ctrl("ArrowLeft"), false},
        {{.key = "ArrowLeft", .meta = true}, false},
        {{.key = "Shift"}, false},
        {{.key = "€"}, false},
    };
    for (const Case& c : cases) {
        // The message adds the modifiers because a name such as "ArrowLeft" or "p" stands in more
        // than one row.
        EXPECT_EQ(TranslateBrowserKey(c.key).preventDefault, c.preventDefault)
            << "'" << c.key.key << "'" << (c.key.ctrl ? " with Ctrl" : "")
            << (c.key.meta ? " with Meta" : "") << (c.key.repeat ? " held" : "");
    }
}

}  // namespace
}  // namespace brakmor
