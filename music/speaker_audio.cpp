// The speaker rendered on the sample clock, with the timer tick run at its own samples.
#include "music/speaker_audio.h"

#include <algorithm>

namespace brakmor {

void SpeakerAudio::SpeakerOn(uint16_t divisor) {
    // A divisor of 0 is stored as 65536, because a low half of 0 is what SpeakerOff writes for
    // silence.
    const SpeakerTone tone = divisor == 0 ? 65536u : divisor;
    uint64_t current = speaker_.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        // A failed exchange reloads `current`, so the count is taken afresh and no concurrent
        // change is lost.
        next = (((current >> 32) + 1) << 32) | tone;
    } while (!speaker_.compare_exchange_weak(current, next, std::memory_order_release,
                                             std::memory_order_relaxed));
}

void SpeakerAudio::SpeakerOff() {
    uint64_t current = speaker_.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        next = ((current >> 32) + 1) << 32;
    } while (!speaker_.compare_exchange_weak(current, next, std::memory_order_release,
                                             std::memory_order_relaxed));
}

// Sees only the latest state: of several changes between two calls, the synthesiser gets the last
// alone.
void SpeakerAudio::ApplySpeaker() {
    const uint64_t speaker = speaker_.load(std::memory_order_acquire);
    if (speaker != applied_) {
        applied_ = speaker;
        synth_.SetTone(static_cast<SpeakerTone>(speaker & 0xFFFFFFFFu));
    }
}

void SpeakerAudio::Render(float* out, int count) {
    while (count > 0) {
        const int64_t now = synth_.position();
        while (TimerTickStartSample(nextTick_) < now) {
            ++nextTick_;  // ticks of the clock's past (none, unless the clock was reset)
        }
        // Hands over what was set before this sample, which a change made by the tick would
        // otherwise replace unheard.
        ApplySpeaker();
        if (TimerTickStartSample(nextTick_) == now) {
            // Must move on even with no callback set: otherwise `untilTick` would be 0 and the
            // loop would never advance.
            ++nextTick_;
            tick_.Run();
            ApplySpeaker();
        }
        const int64_t untilTick = TimerTickStartSample(nextTick_) - now;
        // Stops at the next tick's sample: with `count` 1000 and a tick 300 samples ahead, it
        // renders 300, runs the tick, then renders up to 700.
        const int run = static_cast<int>(std::min<int64_t>(count, untilTick));
        synth_.Render(out, run);
        out += run;
        count -= run;
    }
}

}  // namespace brakmor
