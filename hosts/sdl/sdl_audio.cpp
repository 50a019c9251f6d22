// The PC speaker on SDL2 audio, and the tick on the device's sample clock.
#include "hosts/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "hosts/sdl/sdl_process.h"

namespace brakmor {
namespace {

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
    // Built in a local buffer and copied: SDL's stream is bytes, and its alignment is SDL's.
    auto* audio = static_cast<SdlAudio*>(userdata);
    std::array<float, 256> chunk{};
    int samples = length / static_cast<int>(sizeof(float));
    while (samples > 0) {
        int count = std::min(samples, static_cast<int>(chunk.size()));
        audio->Fill(chunk.data(), count);
        std::memcpy(stream, chunk.data(), count * sizeof(float));
        stream += count * sizeof(float);
        samples -= count;
    }
    audio->Filled();
}

}  // namespace

SdlAudio::SdlAudio(SoundLevel level) : gain_(GainOf(level)) {
    // ALSA tells standard error about a machine without a sound card by itself; here that is
    // no error but a silent game.
    StandardErrorMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    // The dummy driver plays nothing and keeps no clock worth the name: no device, then.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRateHz;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = AudioCallback;
    wanted.userdata = this;
    // No change of rate or format allowed: SDL converts for a device that differs, so the
    // callback's samples stay the 48 kHz clock that the tick counts on.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        // No sound device: the game plays silently, and SDL stops looking for one (its
        // hot-plug watch would otherwise wake up every second for nothing).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

std::chrono::nanoseconds UntilNextTimerTickAfterLoss(int64_t samplesSinceTimerTick,
                                                     std::chrono::nanoseconds sinceRender) {
    // A period is 65536 / kPcTimerHz seconds: in units of 1 / kPcTimerHz of a sample it is a
    // whole number, so that the phase within it is exact.
    constexpr int64_t kPeriodUnits = 65536LL * kSampleRateHz;
    const int64_t phaseUnits =
        std::max<int64_t>(samplesSinceTimerTick, 0) * kPcTimerHz % kPeriodUnits;
    const int64_t phaseNanos = phaseUnits * 1'000'000'000 / (int64_t{kPcTimerHz} * kSampleRateHz);
    const int64_t sinceTick =
        phaseNanos + std::max<int64_t>(sinceRender.count(), 0) % kPcTimerTickNanos;
    return std::chrono::nanoseconds(kPcTimerTickNanos - sinceTick % kPcTimerTickNanos);
}

void SdlAudio::StartTimerTick(std::function<void()> tick) {
    // Where each tick ran on the sample clock, for a hand-over to a timer.
    speaker_.StartTimerTick([this, tick = std::move(tick)] {
        lastTimerTickSample_ = speaker_.position();
        tick();
    });
}

std::chrono::nanoseconds SdlAudio::CloseLostDevice() {
    if (device_ == 0) {
        return std::chrono::nanoseconds(kPcTimerTickNanos);
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    if (lastTimerTickSample_ < 0) {
        return std::chrono::nanoseconds(kPcTimerTickNanos);
    }
    return UntilNextTimerTickAfterLoss(speaker_.position() - lastTimerTickSample_,
                                       std::chrono::steady_clock::now() - renderedAt_);
}

void SdlAudio::Hold(bool held) {
    if (device_ != 0) {
        // Returns once a callback in progress is done; a paused device gets silence from SDL.
        SDL_PauseAudioDevice(device_, held ? 1 : 0);
    }
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) {
        // Closing waits for a callback in progress; the tick has been stopped before.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace brakmor
