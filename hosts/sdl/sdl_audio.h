// The SDL host's sound: the PC speaker on the sound device, and the device's sample clock as
// the timer tick. SDL pulls 48 kHz mono samples in buffers of about 512 frames; the callback
// renders them with music/speaker_audio.h, which runs the tick at its exact samples. Without a
// device (no sound card, SDL_AUDIODRIVER=dummy) HasDevice() is false, the speaker is silent and
// the host clocks the tick with its timer thread instead; the game says nothing about it.
//
// Threads: the seam in music/music_player.h; SDL's audio thread runs the callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "hosts/user/sound_control.h"
#include "music/speaker_audio.h"

namespace brakmor {

// A tick handed from the sample clock to a timer keeps its phase: the time from `now` to the
// tick the sample clock would have run next, given the samples rendered since its last tick
// and the time since that render. Every tick of the grid is one period apart; one already
// past is not made up for (the PC too loses ticks it could not take).
std::chrono::nanoseconds UntilNextTimerTickAfterLoss(int64_t samplesSinceTimerTick,
                                                     std::chrono::nanoseconds sinceRender);

class SdlAudio {
public:
    // Opens the default device, or none; its samples start at `level`.
    explicit SdlAudio(SoundLevel level = {});
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool HasDevice() const { return device_ != 0; }
    uint32_t device() const { return device_; }

    void SpeakerOn(uint16_t divisor) { speaker_.SpeakerOn(divisor); }
    void SpeakerOff() { speaker_.SpeakerOff(); }
    void StartTimerTick(std::function<void()> tick);
    void StopTimerTick() { speaker_.StopTimerTick(); }
    // The device has gone away (SDL_AUDIODEVICEREMOVED): closes it, after which the speaker is
    // silent and HasDevice() false. Returns how long from now the next tick is due on the
    // clock it kept (UntilNextTimerTickAfterLoss). Call with the tick stopped.
    std::chrono::nanoseconds CloseLostDevice();
    // While held (the machine paused) the device plays silence and its sample clock, with the
    // tick and the note it plays, stands still; on release both go on where they stood.
    void Hold(bool held);

    // The user's volume and mute: the gain follows over a few milliseconds, so a change does
    // not click; the speaker itself, and the tick, go on as ever.
    void SetLevel(SoundLevel level) { gain_.SetTarget(GainOf(level)); }

    // The callback's body.
    void Fill(float* out, int count) {
        speaker_.Render(out, count);
        gain_.Apply(out, count);
    }
    // The callback's end: when its samples were rendered.
    void Filled() { renderedAt_ = std::chrono::steady_clock::now(); }
    // The samples the callback has rendered: the tick's clock. Audio thread only (the tick).
    int64_t position() const { return speaker_.position(); }

private:
    SpeakerAudio speaker_;
    GainRamp gain_;
    uint32_t device_ = 0;
    // Audio thread only, read once the device is closed (which ends that thread).
    int64_t lastTimerTickSample_ = -1;
    std::chrono::steady_clock::time_point renderedAt_{};
};

}  // namespace brakmor
