// The web host's speaker and timer tick: the desktop's sound card (music/speaker_audio.h) run on
// the page's clock. Each call renders the 48 kHz samples up to the given time, so the tick runs
// inside the render at its exact sample (tick n at TimerTickStartSample(n), no drift) and what it
// does to the speaker lands there, as on the desktop. The samples wait here until the page
// hands them to its audio worklet.
//
// Plain C++ with no browser in it, so that native tests can drive it. One thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/speaker_audio.h"

namespace brakmor {

class WebSound {
public:
    // After a stall longer than this (a hidden tab, a paused debugger) the sample clock skips
    // the stall instead of catching up in a burst of ticks: the PC too loses ticks it could not
    // take.
    static constexpr int64_t kMaxLagSamples = TimerTickStartSample(10);
    // Samples kept for a page that takes none (a second at most; older ones are stale).
    static constexpr size_t kMaxPending = kSampleRateHz;

    void SpeakerOn(uint16_t divisor) { audio_.SpeakerOn(divisor); }
    void SpeakerOff() { audio_.SpeakerOff(); }
    void StartTimerTick(TickSlot::Callback tick) { audio_.StartTimerTick(std::move(tick)); }
    void StopTimerTick() { audio_.StopTimerTick(); }
    bool TimerTickRunning() const { return audio_.TimerTickRunning(); }

    // Renders every sample that lies before `nowNanos` on the page's clock. A call from inside
    // the tick (which the render runs) does nothing.
    void RenderUntil(int64_t nowNanos);
    // When the next timer tick falls due on the page's clock (the first nanosecond at which
    // RenderUntil runs it), or -1 without a timer tick.
    int64_t NextTimerTickNanos() const;

    // The samples rendered since the last TakePending, oldest first.
    std::span<const float> pending() const { return pending_; }
    void TakePending() { pending_.clear(); }

    int64_t position() const { return audio_.position(); }
    int64_t skippedSamples() const { return skipped_; }

private:
    SpeakerAudio audio_;
    int64_t skipped_ = 0;  // samples of the page's clock that the sample clock left out
    bool rendering_ = false;
    std::vector<float> pending_;
};

}  // namespace brakmor
