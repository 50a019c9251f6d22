// The sound card's side of the speaker: the speaker state as the host was last told it, and the
// timer tick run on the sample clock. Shared by the SDL host's audio callback and by offline
// renders (brakmor-notes, the tests), so both play exactly the same samples.
// Threads: the seam in music/music_player.h (SpeakerOn/Off from any thread, Render on one).
#pragma once

#include <atomic>
#include <cstdint>

#include "music/speaker_synth.h"
#include "runtime/periodic_tick.h"

namespace brakmor {

class SpeakerAudio {
public:
    explicit SpeakerAudio(SpeakerSynth::Options options = {}) : synth_(options) {}
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    void SpeakerOn(uint16_t divisor);
    void SpeakerOff();

    // Tick n runs at sample TimerTickStartSample(n) of this clock, while it is started.
    void StartTimerTick(TickSlot::Callback tick) { tick_.Set(std::move(tick)); }
    void StopTimerTick() { tick_.Clear(); }
    bool TimerTickRunning() const { return tick_.IsSet(); }

    // Renders the next `count` samples.
    void Render(float* out, int count);
    // Samples rendered so far: the sample clock.
    int64_t position() const { return synth_.position(); }

private:
    void ApplySpeaker();

    // The speaker as last set: the tone in the low 32 bits, a change count above, so that a
    // tone restarted at the same pitch is heard as a restart.
    std::atomic<uint64_t> speaker_{0};
    static_assert(std::atomic<uint64_t>::is_always_lock_free);

    TickSlot tick_;
    // Render thread only.
    SpeakerSynth synth_;
    uint64_t applied_ = 0;
    int64_t nextTick_ = 0;
};

}  // namespace brakmor
