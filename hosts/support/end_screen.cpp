// The end screen's keys; see end_screen.h.
#include "hosts/support/end_screen.h"

namespace brakmor {

// Lets a lone Enter or Esc code choose from countsFrom_ on: with the end at 1'000'000, a press at
// 1'499'999 gives None, one at 1'500'000 counts.
EndChoice EndScreenKeys::OnPress(std::span<const uint8_t> codes, bool repeat,
                                 int64_t nowMicros) const {
    if (repeat || nowMicros < countsFrom_ || codes.size() != 1) {
        return EndChoice::None;
    }
    switch (codes[0]) {
        case '\r':
            return EndChoice::PlayAgain;
        case 0x1B:
            return EndChoice::Quit;
        default:
            return EndChoice::None;
    }
}

}  // namespace brakmor
