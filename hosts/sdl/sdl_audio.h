// The SDL host's sound: the PC speaker played on the sound device. Without a device (no sound
// card, SDL_AUDIODRIVER=dummy) the game goes on silently and says nothing about it.
//
// Threads: SpeakerOn and SpeakerOff come from the game thread and from the tick; they only
// store into an atomic. SDL's audio thread runs the callback, which reads it and alone owns the
// synthesis state. The rate is set under the device lock before the device starts to play.
#pragma once

#include <atomic>
#include <cstdint>

namespace brakmor {

class SdlAudio {
public:
    // Opens the default device, or none. The video system must be up already.
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool HasDevice() const { return device_ != 0; }

    void SpeakerOn(uint16_t divisor);
    void SpeakerOff();

    // The sound callback's body: fills `count` mono samples at the device's rate.
    void FillAudio(float* out, int count);

private:
    uint32_t device_ = 0;
    int rate_ = 48000;
    int rampSamples_ = 16;
    std::atomic<uint32_t> speakerDivisor_{0};  // 0 = silent
    double phase_ = 0.0;
    float gain_ = 0.0f;
    uint32_t lastDivisor_ = 0;
};

}  // namespace brakmor
