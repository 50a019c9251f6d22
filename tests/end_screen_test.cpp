// The end screen's keys: only a fresh Enter or Esc pressed half a second after the end chooses.
#include "hosts/support/end_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace brakmor {
namespace {

TEST(EndScreenKeys, OnlyAFreshEnterOrEscAfterHalfASecondChooses) {
    // Times are plain microsecond counts handed in by the caller, so no row waits on a real clock.
    // Starting at 10 seconds instead of 0 shows that the delay is measured from the end, not from
    // zero.
    constexpr int64_t kEnded = 10'000'000;
    const EndScreenKeys keys(kEnded);
    struct Case {
        const char* name;
        std::string codes;
        bool repeat;
        int64_t at;
        EndChoice choice;
    };
    // The rows on both sides of the limit fix it as inclusive: one microsecond before kEnded +
    // kEndDeafMicros gives None, that very microsecond gives PlayAgain.
    const Case cases[] = {
        {"Enter at the end itself (the fire key of the last moment)", "\r", false, kEnded,
         EndChoice::None},
        {"Enter just inside the half second", "\r", false, kEnded + kEndDeafMicros - 1,
         EndChoice::None},
        {"Esc just inside the half second", "\x1b", false, kEnded + kEndDeafMicros - 1,
         EndChoice::None},
        {"Enter at the half second", "\r", false, kEnded + kEndDeafMicros, EndChoice::PlayAgain},
        {"Esc later", "\x1b", false, kEnded + 5'000'000, EndChoice::Quit},
        {"Enter held down from play, repeating", "\r", true, kEnded + 2'000'000, EndChoice::None},
        {"another key", "d", false, kEnded + 2'000'000, EndChoice::None},
        {"an extended key whose scan code is Enter's code", std::string("\0\x0d", 2), false,
         kEnded + 2'000'000, EndChoice::None},
        {"nothing typed", "", false, kEnded + 2'000'000, EndChoice::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The span takes its length from the string, not from a terminator, so the extended key
        // arrives as two bytes, 0 and 13, and is not cut to nothing at its leading zero.
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.codes.data());
        EXPECT_EQ(keys.OnPress(std::span(bytes, c.codes.size()), c.repeat, c.at), c.choice);
    }
}

}  // namespace
}  // namespace brakmor
