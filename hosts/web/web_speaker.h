// The web host's speaker and timer tick: the sound clock (web_sound.h) rendered up to the
// program's time, its samples through the user's gain ramp (hosts/user/sound_control.h, as on
// the desktop) and handed to the page's audio worklet.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/user/sound_control.h"
#include "hosts/web/web_sound.h"

namespace brakmor {

class WebSpeaker {
public:
    explicit WebSpeaker(SoundLevel level) : gain_(GainOf(level)) {}

    // From the game's thread, which here is the timer tick's too: the change sounds from the next
    // sample rendered, as on the desktop.
    void SpeakerOn(uint16_t divisor);
    void SpeakerOff();
    void StartTimerTick(std::function<void()> tick) { sound_.StartTimerTick(std::move(tick)); }
    void StopTimerTick() { sound_.StopTimerTick(); }

    // Renders the samples up to `nowNanos` on the program's clock; the timer ticks that fall due
    // run inside, at their samples.
    void RenderUntil(int64_t nowNanos) { sound_.RenderUntil(nowNanos); }
    // Hands the samples rendered so far to the page, through the gain.
    void HandOver();
    // When the next timer tick falls due on the program's clock, or -1 without a timer tick.
    int64_t NextTimerTickNanos() const { return sound_.NextTimerTickNanos(); }

    // The user's volume and mute: the gain follows over kGainRampSamples.
    void SetLevel(SoundLevel level) { gain_.SetTarget(GainOf(level)); }

    // Whether the music player has nothing to play: with that and the speaker off, the waits
    // need not wake for the sound.
    void SetMusicIdleCheck(std::function<bool()> musicIdle) { musicIdle_ = std::move(musicIdle); }
    bool Quiet() const { return !sounding_ && musicIdle_ && musicIdle_(); }

    // Keeps every sample handed over from now on (up to a minute), for the tests.
    void KeepSound() { keepSound_ = true; }
    const std::vector<float>& keptSound() const { return keptSound_; }

private:
    WebSound sound_;
    GainRamp gain_;
    bool sounding_ = false;
    std::function<bool()> musicIdle_;
    bool keepSound_ = false;
    std::vector<float> keptSound_;
};

}  // namespace brakmor
