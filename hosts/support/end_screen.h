// The end of a game in a window that stays, as every host that offers another game has it: the
// final text screen with the line kEndChoiceLine, where Enter begins a new game and Esc ends the
// program. Only a key pressed there counts: keys pressed during play (still waiting when the
// game ended), keys pressed in the first half second after the end (the fire key of the game's
// last moment, a key typed as the result appeared) and a key held down from before, which
// repeats, choose nothing.
//
// One thread: the one that calls the host's input functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brakmor {

// In code page 437: 0xFA is a middle dot.
inline constexpr std::string_view kEndChoiceLine = "Enter: nochmal spielen \xFA Esc: beenden";
inline constexpr int64_t kEndDeafMicros = 500'000;

enum class EndChoice {
    None,       // nothing chosen yet
    PlayAgain,  // Enter: a new game
    Quit,       // Esc, or the window closed: the program ends with the last game's status
    Break,      // Ctrl+C, Ctrl+Break, a signal: the program ends at once, with 255
};

class EndScreenKeys {
public:
    // The game ended at `endedMicros` on the host's clock.
    explicit EndScreenKeys(int64_t endedMicros) : countsFrom_(endedMicros + kEndDeafMicros) {}

    // A key press handled at `nowMicros` that types `codes` (an extended key: 0 and its scan
    // code); `repeat`: the key is held down and repeats.
    EndChoice OnPress(std::span<const uint8_t> codes, bool repeat, int64_t nowMicros) const;

    int64_t countsFrom() const { return countsFrom_; }

private:
    int64_t countsFrom_;
};

}  // namespace brakmor
