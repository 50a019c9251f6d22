// Volume, mute and their ramp; see sound_control.h.
#include "hosts/user/sound_control.h"

#include <algorithm>

namespace brakmor {

// Steps or mutes a level, words it for display and yields its gain, while the ramp applies a gain
// to samples. The level functions keep no state. In the ramp, SetTarget only stores target_, and
// Apply alone moves current_, which carries over between calls so that a ramp can span several
// buffers.
SoundLevel ApplySoundKey(SoundLevel level, SoundKey key) {
    switch (key) {
        case SoundKey::Quieter:
            // From 65 % one step down is 60 %, not 55 %.
            level.volume =
                std::max(0, (level.volume + kVolumeStep - 1) / kVolumeStep - 1) * kVolumeStep;
            level.muted = false;
            break;
        case SoundKey::Louder:
            // From 65 this gives (6 + 1) * 10 = 70; from 100 it gives 110, capped to 100.
            level.volume = std::min(100, (level.volume / kVolumeStep + 1) * kVolumeStep);
            level.muted = false;
            break;
        case SoundKey::ToggleMute:
            // The volume stays, so unmuting restores it.
            level.muted = !level.muted;
            break;
    }
    return level;
}

std::string SoundNote(SoundLevel level) {
    if (level.muted) {
        return "Ton aus";
    }
    return "Lautst\x84rke " + std::to_string(level.volume) + " %";
}

float GainOf(SoundLevel level) {
    return level.muted ? 0.0f : static_cast<float>(std::clamp(level.volume, 0, 100)) / 100.0f;
}

void GainRamp::Apply(float* samples, int count) {
    const float target = target_.load(std::memory_order_relaxed);
    constexpr float kStep = 1.0f / kGainRampSamples;
    for (int i = 0; i < count; ++i) {
        if (current_ != target) {
            current_ = current_ < target ? std::min(target, current_ + kStep)
                                         : std::max(target, current_ - kStep);
        }
        samples[i] *= current_;
    }
}

}  // namespace brakmor
