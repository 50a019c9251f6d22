// The PC speaker on SDL2 audio: a band-limited square wave at the speaker's pitch.
#include "hosts/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "runtime/host.h"

namespace brakmor {
namespace {

constexpr float kSpeakerVolume = 0.2f;

// Sends standard error to /dev/null while it lives (the process has no other threads then).
class StandardErrorMuted {
public:
    StandardErrorMuted() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~StandardErrorMuted() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StandardErrorMuted(const StandardErrorMuted&) = delete;
    StandardErrorMuted& operator=(const StandardErrorMuted&) = delete;

private:
    int saved_ = -1;
};

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
    // Built in a local buffer and copied: SDL's stream is bytes, and its alignment is SDL's.
    auto* audio = static_cast<SdlAudio*>(userdata);
    std::array<float, 256> chunk{};
    int samples = length / static_cast<int>(sizeof(float));
    while (samples > 0) {
        int count = std::min(samples, static_cast<int>(chunk.size()));
        audio->FillAudio(chunk.data(), count);
        std::memcpy(stream, chunk.data(), count * sizeof(float));
        stream += count * sizeof(float);
        samples -= count;
    }
}

}  // namespace

SdlAudio::SdlAudio() {
    // ALSA tells standard error about a machine without a sound card by itself; here that is
    // no error but a silent game.
    StandardErrorMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        // No sound device: the game plays silently, and SDL stops looking for one (its
        // hot-plug watch would otherwise wake up every second for nothing).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The device lock orders these writes before the first callback.
    SDL_LockAudioDevice(device_);
    rate_ = obtained.freq > 0 ? obtained.freq : 48000;
    rampSamples_ = std::max(1, rate_ / 4000);  // a quarter millisecond
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::SpeakerOn(uint16_t divisor) {
    // The timer counts a divisor of 0 as 65536.
    speakerDivisor_.store(divisor == 0 ? 65536u : divisor, std::memory_order_relaxed);
}

void SdlAudio::SpeakerOff() {
    speakerDivisor_.store(0, std::memory_order_relaxed);
}

void SdlAudio::FillAudio(float* out, int count) {
    uint32_t divisor = speakerDivisor_.load(std::memory_order_relaxed);
    // Tones above half the sample rate are ultrasonic on a PC too; they would only alias here.
    bool audible = divisor != 0 && kPcTimerHz / static_cast<double>(divisor) < rate_ * 0.5;
    if (audible) {
        lastDivisor_ = divisor;
    }
    const float target = audible ? 1.0f : 0.0f;
    const float step = 1.0f / static_cast<float>(rampSamples_);
    // A silenced tone fades out at its own pitch over the ramp, so the edge does not click.
    const double increment =
        lastDivisor_ != 0 ? kPcTimerHz / static_cast<double>(lastDivisor_) / rate_ : 0.0;

    // A band-limited square (polyBLEP): the naive one aliases audibly at the higher notes.
    auto blep = [increment](double t) {
        if (t < increment) {
            t /= increment;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - increment) {
            t = (t - 1.0) / increment;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    };
    for (int i = 0; i < count; ++i) {
        if (gain_ < target) {
            gain_ = std::min(target, gain_ + step);
        } else if (gain_ > target) {
            gain_ = std::max(target, gain_ - step);
        }
        if (gain_ <= 0.0f || increment <= 0.0) {
            out[i] = 0.0f;
            continue;
        }
        double value = phase_ < 0.5 ? 1.0 : -1.0;
        value += blep(phase_);
        double half = phase_ + 0.5;
        value -= blep(half >= 1.0 ? half - 1.0 : half);
        out[i] = kSpeakerVolume * gain_ * static_cast<float>(value);
        phase_ += increment;
        if (phase_ >= 1.0) {
            phase_ -= 1.0;
        }
    }
}

}  // namespace brakmor
