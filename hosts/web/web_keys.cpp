// The browser's key names to PC keys; see web_keys.h.
#include "hosts/web/web_keys.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/cp437.h"

namespace brakmor {
namespace {

struct KeyName {
    std::string_view name;
    PcKey key;
};

// With Num Lock off the browser names the keypad's keys as the cursor block's.
constexpr std::array<KeyName, 41> kKeys = {{
    {"Enter", PcKey::Enter},
    {"Escape", PcKey::Escape},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
    {"ArrowUp", PcKey::Up},
    {"ArrowDown", PcKey::Down},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"Home", PcKey::Home},
    {"End", PcKey::End},
    {"PageUp", PcKey::PageUp},
    {"PageDown", PcKey::PageDown},
    {"Insert", PcKey::Insert},
    {"Delete", PcKey::Delete},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"F11", PcKey::F11},
    {"F12", PcKey::F12},
    {"PrintScreen", PcKey::PrintScreen},
    {"Pause", PcKey::Pause},
    {"Cancel", PcKey::Cancel},
    {"Shift", PcKey::Modifier},
    {"Control", PcKey::Modifier},
    {"Alt", PcKey::Modifier},
    {"AltGraph", PcKey::Modifier},
    {"Meta", PcKey::Modifier},
    {"OS", PcKey::Modifier},
    {"Fn", PcKey::Modifier},
    {"CapsLock", PcKey::Lock},
    {"NumLock", PcKey::Lock},
    {"ScrollLock", PcKey::Lock},
    {"Unidentified", PcKey::Unknown},
    {"", PcKey::Unknown},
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

bool IsAsciiLetter(std::string_view key) {
    return key.size() == 1 &&
           ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
}

// A character typed through the keyboard layout, as code page 437: nothing with Ctrl or Meta
// (the system's and the browser's shortcuts), nor for a character the code page lacks.
BrowserKeyAction Character(const BrowserKey& key, const KeyPress& press) {
    if (!IsOneCharacter(key.key) || press.ctrl || key.meta) {
        return {};
    }
    const std::string codes = Utf8ToCp437(key.key);
    if (codes.size() != 1) {
        return {};
    }
    return {{KeyCommand::Codes, {{static_cast<uint8_t>(codes[0]), 0}, 1}, KeyRule::Unmapped}, true};
}

}  // namespace

KeyPress BrowserKeyPress(const BrowserKey& key) {
    KeyPress press;
    if (IsAsciiLetter(key.key)) {
        press.key = PcKey::Letter;
        press.letter = static_cast<char>(key.key[0] | 0x20);
    } else {
        const auto found = std::find_if(kKeys.begin(), kKeys.end(),
                                        [&](const KeyName& name) { return name.name == key.key; });
        press.key = found == kKeys.end() ? PcKey::Other : found->key;
    }
    // AltGr arrives as Ctrl+Alt on some systems: a character typed with it is no Ctrl key.
    press.ctrl = key.ctrl && !key.altGraph;
    press.alt = key.alt;
    press.altGraph = key.altGraph;
    press.shift = key.shift;
    press.repeat = key.repeat;
    return press;
}

BrowserKeyAction TranslateBrowserKey(const BrowserKey& key) {
    const KeyPress press = BrowserKeyPress(key);
    const PcKeyAction action = TranslateKeyPress(press, kPageKeys);
    switch (action.rule) {
        case KeyRule::HostKey:
        case KeyRule::ControlKey:
            return {action, true};
        case KeyRule::CtrlLetter:
            return {action, false};  // the browser's own Ctrl shortcuts (reload, new tab, ...)
        case KeyRule::Extended: {
            const bool browsers =
                std::find(kBrowserKeys.begin(), kBrowserKeys.end(), key.key) != kBrowserKeys.end();
            return {action, !browsers && !press.ctrl && !key.meta};
        }
        case KeyRule::Unmapped:
            break;
    }
    return Character(key, press);
}

}  // namespace brakmor
