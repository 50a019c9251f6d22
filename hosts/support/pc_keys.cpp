// PC key codes of key presses; see pc_keys.h.
#include "hosts/support/pc_keys.h"

#include <algorithm>

namespace brakmor {
namespace {

struct ScanCode {
    PcKey key;
    uint8_t code;
};

// The keys that arrive as 0 followed by their scan code. F12 is not among them: it is the
// window's screenshot key, and a page leaves it to the browser.
constexpr std::array<ScanCode, 21> kExtendedKeys = {{
    {PcKey::Up, 72},     {PcKey::Down, 80},   {PcKey::Left, 75},   {PcKey::Right, 77},
    {PcKey::Home, 71},   {PcKey::End, 79},    {PcKey::PageUp, 73}, {PcKey::PageDown, 81},
    {PcKey::Insert, 82}, {PcKey::Delete, 83}, {PcKey::F1, 59},     {PcKey::F2, 60},
    {PcKey::F3, 61},     {PcKey::F4, 62},     {PcKey::F5, 63},     {PcKey::F6, 64},
    {PcKey::F7, 65},     {PcKey::F8, 66},     {PcKey::F9, 67},     {PcKey::F10, 68},
    {PcKey::F11, 133},
}};

// The keypad with Num Lock off is the cursor block, as on a PC; with it on, its text types the
// digits.
constexpr std::array<ScanCode, 10> kKeypadKeys = {{
    {PcKey::Keypad8, 72},
    {PcKey::Keypad2, 80},
    {PcKey::Keypad4, 75},
    {PcKey::Keypad6, 77},
    {PcKey::Keypad7, 71},
    {PcKey::Keypad1, 79},
    {PcKey::Keypad9, 73},
    {PcKey::Keypad3, 81},
    {PcKey::Keypad0, 82},
    {PcKey::KeypadPeriod, 83},
}};

const ScanCode* Find(const auto& table, PcKey key) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [key](const ScanCode& entry) { return entry.key == key; });
    return found == table.end() ? nullptr : &*found;
}

PcKeyAction Code(uint8_t code, KeyRule rule) {
    return {KeyCommand::Codes, {{code, 0}, 1}, rule};
}

PcKeyAction Extended(uint8_t scanCode) {
    return {KeyCommand::Codes, {{0, scanCode}, 2}, KeyRule::Extended};
}

// One of the host's commands; a held key does it once, at its first press.
PcKeyAction Command(KeyCommand command, bool repeat) {
    return {repeat ? KeyCommand::None : command, {}, KeyRule::HostKey};
}

bool IsLetter(const KeyPress& press, char letter) {
    return press.key == PcKey::Letter && press.letter == letter;
}

}  // namespace

PcKeyAction TranslateKeyPress(const KeyPress& press, HostKeys hostKeys) {
    const PcKey key = press.key;
    const bool ctrl = press.ctrl;
    const bool alt = press.alt || press.altGraph;

    if (key == PcKey::Enter && press.alt) {
        return Command(KeyCommand::ToggleFullscreen, press.repeat);
    }
    if ((ctrl && (key == PcKey::Pause || key == PcKey::Cancel)) ||
        (ctrl && !alt && IsLetter(press, 'c'))) {
        return Command(KeyCommand::Break, press.repeat);
    }
    if (key == PcKey::PrintScreen || key == PcKey::F12) {
        return hostKeys.screenshots ? Command(KeyCommand::Screenshot, press.repeat) : PcKeyAction{};
    }
    if (key == PcKey::Pause || (!ctrl && !alt && (IsLetter(press, 'p') || key == PcKey::F1))) {
        return Command(KeyCommand::Pause, press.repeat);
    }
    // The sound controls: function keys the game has no use for; a held volume key goes on
    // stepping.
    if (hostKeys.soundControls && !ctrl && !alt) {
        if (key == PcKey::F9 || key == PcKey::F10) {
            return Command(key == PcKey::F9 ? KeyCommand::Quieter : KeyCommand::Louder, false);
        }
        if (key == PcKey::F11) {
            return Command(KeyCommand::ToggleMute, press.repeat);
        }
    }
    if (ctrl && !alt && key == PcKey::Letter && press.letter >= 'a' && press.letter <= 'z') {
        return Code(static_cast<uint8_t>(press.letter - 'a' + 1), KeyRule::CtrlLetter);
    }
    switch (key) {
        case PcKey::Enter:
            return Code(ctrl ? 10 : 13, KeyRule::ControlKey);
        case PcKey::Escape:
            return Code(27, KeyRule::ControlKey);
        case PcKey::Backspace:
            return Code(ctrl ? 127 : 8, KeyRule::ControlKey);
        case PcKey::Tab:
            return press.shift ? PcKeyAction{KeyCommand::Codes, {{0, 15}, 2}, KeyRule::ControlKey}
                               : Code(9, KeyRule::ControlKey);
        default:
            break;
    }
    if (const ScanCode* extended = Find(kExtendedKeys, key)) {
        return Extended(extended->code);
    }
    if (!press.numLock) {
        if (const ScanCode* keypad = Find(kKeypadKeys, key)) {
            return Extended(keypad->code);
        }
    }
    return {};
}

bool ResumesPause(const KeyPress& press) {
    switch (press.key) {
        case PcKey::Modifier:
        case PcKey::Lock:
        case PcKey::Unknown:
            return false;
        default:
            return !press.repeat;
    }
}

}  // namespace brakmor
