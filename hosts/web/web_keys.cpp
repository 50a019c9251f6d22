// The browser's key names and characters to PC key codes.
#include "hosts/web/web_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/cp437.h"

namespace brakmor {
namespace {

struct ExtendedKey {
    std::string_view name;
    uint8_t scanCode;
};

// Cursor keys, the block above them and the function keys but F1 (the pause) and F12: 0, then
// the scan code. With Num Lock off the keypad arrives under these names too.
constexpr std::array<ExtendedKey, 20> kExtendedKeys = {{
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77}, {"Home", 71},
    {"End", 79},     {"PageUp", 73},    {"PageDown", 81},  {"Insert", 82},     {"Delete", 83},
    {"F2", 60},      {"F3", 61},        {"F4", 62},        {"F5", 63},         {"F6", 64},
    {"F7", 65},      {"F8", 66},        {"F9", 67},        {"F10", 68},        {"F11", 133},
}};

// Keys the browser keeps acting on while the program also gets them.
constexpr std::array<std::string_view, 2> kBrowserKeys = {"F5", "F11"};

// One Unicode character in UTF-8, as KeyboardEvent.key gives printable keys.
bool IsOneCharacter(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(key[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return key.size() == length;
}

PcKeyInput Codes(std::string codes, bool preventDefault = true) {
    return {PcKeyInput::Action::Codes, std::move(codes), preventDefault};
}

PcKeyInput Extended(uint8_t scanCode, bool preventDefault = true) {
    return Codes(std::string{'\0', static_cast<char>(scanCode)}, preventDefault);
}

}  // namespace

PcKeyInput TranslateBrowserKey(const BrowserKey& key) {
    const std::string_view name = key.key;
    // AltGr arrives as Ctrl+Alt on some systems: a character typed with it is no Ctrl key.
    const bool alt = key.alt || key.altGraph;
    const bool ctrl = key.ctrl && !key.altGraph;
    const bool enter = name == "Enter";

    if (enter && key.alt) {
        if (key.repeat) {
            return {PcKeyInput::Action::None, {}, true};
        }
        return {PcKeyInput::Action::ToggleFullscreen, {}, true};
    }
    const bool letterC = name == "c" || name == "C";
    if ((ctrl && (name == "Pause" || name == "Cancel")) || (ctrl && !alt && letterC)) {
        return {key.repeat ? PcKeyInput::Action::None : PcKeyInput::Action::Break, {}, true};
    }
    // The desktop window's screenshot keys: in a page the browser's (its developer tools, the
    // system's screenshot), and the program gets nothing, as it gets nothing there.
    if (name == "F12" || name == "PrintScreen") {
        return {};
    }
    if (name == "Pause" || (!ctrl && !alt && (name == "p" || name == "P" || name == "F1"))) {
        return {key.repeat ? PcKeyInput::Action::None : PcKeyInput::Action::Pause, {}, true};
    }
    if (ctrl && !alt && name.size() == 1 &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        const char letter = static_cast<char>(name[0] | 0x20);
        // The browser's own Ctrl shortcuts (reload, new tab, ...) stay the browser's.
        return Codes(std::string(1, static_cast<char>(letter - 'a' + 1)), false);
    }
    if (enter) {
        return Codes(std::string(1, ctrl ? '\n' : '\r'));
    }
    if (name == "Escape") {
        return Codes("\x1b");
    }
    if (name == "Backspace") {
        return Codes(std::string(1, ctrl ? '\x7f' : '\b'));
    }
    if (name == "Tab") {
        return key.shift ? Extended(15) : Codes("\t");
    }
    for (const ExtendedKey& extended : kExtendedKeys) {
        if (extended.name == name) {
            bool browsers = false;
            for (std::string_view browserKey : kBrowserKeys) {
                browsers = browsers || browserKey == name;
            }
            return Extended(extended.scanCode, !browsers && !ctrl && !key.meta);
        }
    }
    if (IsOneCharacter(name) && !ctrl && !key.meta) {
        std::string codes = Utf8ToCp437(name);
        if (codes.empty()) {
            return {};  // a character code page 437 does not have
        }
        return Codes(std::move(codes));
    }
    return {};
}

bool ResumesPause(const BrowserKey& key) {
    constexpr std::array<std::string_view, 11> kAlone = {
        "Shift",    "Control", "Alt",        "AltGraph", "Meta",        "OS",
        "CapsLock", "NumLock", "ScrollLock", "Fn",       "Unidentified"};
    if (key.repeat || key.key.empty()) {
        return false;
    }
    return std::find(kAlone.begin(), kAlone.end(), key.key) == kAlone.end();
}

}  // namespace brakmor
