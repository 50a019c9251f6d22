// The note table: each entry one equal-tempered semitone below the next.
#include "music/note_table.h"

#include <cmath>

namespace brakmor {

void BuildNoteTable(NoteTable& table) {
    double divisor = 149.1475;  // 1193180 / 8000
    const double ratio = std::exp(std::log(2.0) / 12.0);
    for (int index = kNoteCount - 1; index >= 0; --index) {
        // std::round rounds halves away from zero; no entry falls on a half anyway.
        table[index] = static_cast<uint16_t>(std::round(divisor));
        divisor *= ratio;
    }
}

}  // namespace brakmor
