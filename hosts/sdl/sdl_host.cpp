// The SDL2 host: the rooms joined, and the PC speaker and the timer tick for the player's build.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace brakmor {
namespace {

constexpr std::chrono::nanoseconds kTickPeriod{kPcTimerTickNanos};

constexpr float kSpeakerVolume = 0.2f;

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
    // Built in a local buffer and copied: SDL's stream is bytes, and its alignment is SDL's.
    auto* host = static_cast<SdlHost*>(userdata);
    std::array<float, 256> chunk{};
    int samples = length / static_cast<int>(sizeof(float));
    while (samples > 0) {
        int count = std::min(samples, static_cast<int>(chunk.size()));
        host->FillAudio(chunk.data(), count);
        std::memcpy(stream, chunk.data(), count * sizeof(float));
        stream += count * sizeof(float);
        samples -= count;
    }
}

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

}  // namespace

SdlHost::SdlHost() {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Brakmor");
    // Sound comes up separately: without it the game goes on silently.
    OpenAudio();
}

SdlHost::~SdlHost() {
    StopPeriodicTick();
    RestoreBreakHandlers();
    if (audioDevice_ != 0) {
        SDL_CloseAudioDevice(audioDevice_);
    }
}

void SdlHost::AttachVideo(const Video& video) {
    video_.Attach(video);
}

void SdlHost::Present() {
    video_.Present();
}

void SdlHost::PumpInput(InputSink& sink) {
    events_.PumpInput(sink);
}

void SdlHost::WaitForInput(int64_t timeoutMicros) {
    events_.WaitForInput(timeoutMicros);
}

int64_t SdlHost::NowMicros() {
    return clock_.NowMicros();
}

void SdlHost::SleepUntil(int64_t deadlineMicros) {
    events_.SleepUntil(deadlineMicros);
}

TimeOfDay SdlHost::LocalTime() {
    return LocalTimeOfDay();
}

void SdlHost::WriteStdout(std::string_view bytes) {
    WriteAll(STDOUT_FILENO, bytes);
}

void SdlHost::WriteStderr(std::string_view bytes) {
    WriteAll(STDERR_FILENO, bytes);
}

void SdlHost::InstallBreakHandlers() {
    breakSignals_.Install();
}

void SdlHost::RestoreBreakHandlers() {
    breakSignals_.Restore();
}

void SdlHost::OpenAudio() {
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
    audioDevice_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audioDevice_ == 0) {
        // No sound device: the game plays silently, and SDL stops looking for one (its
        // hot-plug watch would otherwise wake up every second for nothing).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The device lock orders these writes before the first callback.
    SDL_LockAudioDevice(audioDevice_);
    audioRate_ = obtained.freq > 0 ? obtained.freq : 48000;
    audioRampSamples_ = std::max(1, audioRate_ / 4000);  // a quarter millisecond
    SDL_UnlockAudioDevice(audioDevice_);
    SDL_PauseAudioDevice(audioDevice_, 0);
}

// --- Sound ----------------------------------------------------------------------------------

void SdlHost::SpeakerOn(uint16_t divisor) {
    // The timer counts a divisor of 0 as 65536.
    speakerDivisor_.store(divisor == 0 ? 65536u : divisor, std::memory_order_relaxed);
}

void SdlHost::SpeakerOff() {
    speakerDivisor_.store(0, std::memory_order_relaxed);
}

void SdlHost::FillAudio(float* out, int count) {
    uint32_t divisor = speakerDivisor_.load(std::memory_order_relaxed);
    // Tones above half the sample rate are ultrasonic on a PC too; they would only alias here.
    bool audible = divisor != 0 && kPcTimerHz / static_cast<double>(divisor) < audioRate_ * 0.5;
    if (audible) {
        audioLastDivisor_ = divisor;
    }
    const float target = audible ? 1.0f : 0.0f;
    const float step = 1.0f / static_cast<float>(audioRampSamples_);
    // A silenced tone fades out at its own pitch over the ramp, so the edge does not click.
    const double increment = audioLastDivisor_ != 0
                                 ? kPcTimerHz / static_cast<double>(audioLastDivisor_) / audioRate_
                                 : 0.0;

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
        if (audioGain_ < target) {
            audioGain_ = std::min(target, audioGain_ + step);
        } else if (audioGain_ > target) {
            audioGain_ = std::max(target, audioGain_ - step);
        }
        if (audioGain_ <= 0.0f || increment <= 0.0) {
            out[i] = 0.0f;
            continue;
        }
        double value = audioPhase_ < 0.5 ? 1.0 : -1.0;
        value += blep(audioPhase_);
        double half = audioPhase_ + 0.5;
        value -= blep(half >= 1.0 ? half - 1.0 : half);
        out[i] = kSpeakerVolume * audioGain_ * static_cast<float>(value);
        audioPhase_ += increment;
        if (audioPhase_ >= 1.0) {
            audioPhase_ -= 1.0;
        }
    }
}

// --- Timer tick -----------------------------------------------------------------------------

void SdlHost::StartPeriodicTick(std::function<void()> tick) {
    StopPeriodicTick();
    if (!tick) {
        return;
    }
    {
        std::lock_guard lock(tickMutex_);
        tickStop_ = false;
    }
    tickThread_ = std::thread([this, tick = std::move(tick)] {
        auto deadline = std::chrono::steady_clock::now() + kTickPeriod;
        std::unique_lock lock(tickMutex_);
        for (;;) {
            if (tickWake_.wait_until(lock, deadline, [this] { return tickStop_; })) {
                return;
            }
            lock.unlock();
            tick();
            lock.lock();
            deadline += kTickPeriod;
            // After a long stall (a suspended machine) go on from now instead of catching up
            // in a burst; the PC too loses ticks it could not take.
            auto now = std::chrono::steady_clock::now();
            if (now - deadline > 10 * kTickPeriod) {
                deadline = now;
            }
        }
    });
}

void SdlHost::StopPeriodicTick() {
    if (!tickThread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(tickMutex_);
        tickStop_ = true;
    }
    tickWake_.notify_all();
    if (tickThread_.get_id() == std::this_thread::get_id()) {
        return;  // asked from inside the tick: it ends when the callback returns
    }
    tickThread_.join();
}

}  // namespace brakmor
