// The 84 timer divisors of the notes the music player can play: index 12 x octave + semitone,
// octaves 0 to 6, C = 0 up to B = 11. The scale is fixed by its top note, an 8000 Hz tone.
#pragma once

#include <array>
#include <cstdint>

namespace brakmor {

inline constexpr int kNoteCount = 84;

using NoteTable = std::array<uint16_t, kNoteCount>;

// Fills `table` by repeated multiplication from the top note down, in double precision (single
// precision gets index 2 wrong: 16054 instead of 16053).
void BuildNoteTable(NoteTable& table);

}  // namespace brakmor
