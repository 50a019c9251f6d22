// The extra keys of play: a table of what a key types in play and on the text screens, with the
// extras on and off.
#include "hosts/user/play_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace brakmor {
namespace {

KeyCodes One(uint8_t code) {
    return {{code, 0}, 1};
}
// An extended key types a leading 0 and then its scan code, two codes in all. The 0 and the count
// keep Extended(75), the left arrow, apart from One(75), the letter K.
KeyCodes Extended(uint8_t scan) {
    return {{0, scan}, 2};
}

// A row is translated three times: in play with the extras on, where inPlay must come out, then
// with one of the two flags off, where the key must come back unchanged.
TEST(PlayKeys, InPlayTheExtrasTypeTheGamesKeysAndNowhereElse) {
    struct Case {
        const char* what;
        KeyCodes typed;
        KeyCodes inPlay;
    };
    // An arrow goes in as two codes and comes out as one, so the count has to change along with
    // the code. Capital A, D and W are lowered, but the row for S shows that this is no general
    // lowering of letters.
    const std::vector<Case> cases = {
        {"left arrow", Extended(75), One('a')},
        {"right arrow", Extended(77), One('d')},
        {"down arrow", Extended(80), One('w')},
        {"Space", One(' '), One(13)},
        {"A", One('A'), One('a')},
        {"D", One('D'), One('d')},
        {"W", One('W'), One('w')},
        // Left as they are: the game's own keys, and keys that mean nothing to it.
        {"up arrow", Extended(72), Extended(72)},
        {"Home", Extended(71), Extended(71)},
        {"a", One('a'), One('a')},
        {"Enter", One(13), One(13)},
        {"Esc", One(27), One(27)},
        {"S", One('S'), One('S')},
        {"K (scan code of the left arrow as a letter)", One(75), One(75)},
        {"Alt+M (0 and 50)", Extended(50), Extended(50)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslatePlayKey(c.typed, true, true), c.inPlay) << c.what;
        // At the prompt and the text screens, and with the setting off, a key types as ever.
        EXPECT_EQ(TranslatePlayKey(c.typed, false, true), c.typed) << c.what;
        EXPECT_EQ(TranslatePlayKey(c.typed, true, false), c.typed) << c.what;
    }
}

}  // namespace
}  // namespace brakmor
