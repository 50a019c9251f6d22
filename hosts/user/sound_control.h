// The user's sound controls: a volume from 0 to 100 % and a mute, what each key does to
// them, the note the window shows for a second, and the gain that follows them on the audio
// thread without a click. Plain C++, for any host that plays the speaker's samples.
//
// Mute only silences what is played: the timer tick, the music and the speaker's tone go on,
// so unmuting in the middle of a note sounds the rest of it.
#pragma once

#include <atomic>
#include <string>

namespace brakmor {

inline constexpr int kVolumeStep = 10;  // per cent a key press
// A change of gain takes this many samples (10 ms at 48 kHz), a straight line from the old
// gain to the new: short enough to feel at once, long enough not to click.
inline constexpr int kGainRampSamples = 480;

struct SoundLevel {
    int volume = 100;  // per cent, 0 to 100
    bool muted = false;
    friend bool operator==(const SoundLevel&, const SoundLevel&) = default;
};

enum class SoundKey { Quieter, Louder, ToggleMute };

// A volume key moves to the next step of kVolumeStep down or up, within 0 to 100, and unmutes.
SoundLevel ApplySoundKey(SoundLevel level, SoundKey key);

// The note for a level, in code page 437: "Lautstärke 60 %", or "Ton aus" while muted.
std::string SoundNote(SoundLevel level);

// The amplitude factor of a level: the volume's share of full scale, 0 while muted.
float GainOf(SoundLevel level);

// The gain on the samples as they are rendered. SetTarget comes from any thread; Apply runs on
// the audio thread alone and moves towards the latest target by at most 1 / kGainRampSamples a
// sample, so no change is a step.
class GainRamp {
public:
    explicit GainRamp(float gain = 1.0f) : target_(gain), current_(gain) {}
    void SetTarget(float gain) { target_.store(gain, std::memory_order_relaxed); }
    void Apply(float* samples, int count);
    float current() const { return current_; }  // audio thread only

private:
    std::atomic<float> target_;
    float current_;
};

}  // namespace brakmor
