// The extra keys of play; see play_keys.h.
#include "hosts/user/play_keys.h"

namespace brakmor {
namespace {

// Maps arrows, Space and the capitals A, D and W to the codes the game reads, and passes other
// keys through as typed.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kLeftArrow = 75;  // scan codes after the extended key's 0
constexpr uint8_t kRightArrow = 77;
constexpr uint8_t kDownArrow = 80;

KeyCodes Single(uint8_t code) {
    return {{code, 0}, 1};
}

}  // namespace

KeyCodes TranslatePlayKey(const KeyCodes& typed, bool inPlay, bool extraKeys) {
    if (!inPlay || !extraKeys) {
        return typed;
    }
    // The count and the leading 0 tell an arrow from a letter: a typed 'K' is also 75, but as a
    // single code.
    if (typed.count == 2 && typed.codes[0] == 0) {
        switch (typed.codes[1]) {
            case kLeftArrow:
                return Single('a');
            case kRightArrow:
                return Single('d');
            case kDownArrow:
                return Single('w');
            default:
                return typed;
        }
    }
    if (typed.count == 1) {
        switch (typed.codes[0]) {
            case ' ':
                return Single(kEnter);
            case 'A':
            case 'D':
            case 'W':
                // 'D' becomes 68 - 65 + 97 = 100, which is 'd'.
                return Single(static_cast<uint8_t>(typed.codes[0] - 'A' + 'a'));
            default:
                break;
        }
    }
    return typed;
}

}  // namespace brakmor
