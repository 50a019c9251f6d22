// The SDL2 host: the machine the player sees and hears. It joins the rooms of the host: the
// window (sdl_video), the events, keys and waits (sdl_events, sdl_keyboard), the process's output
// and signals (sdl_process), and here the PC speaker as a square wave on the sound device and the
// 18.2 Hz timer tick on a thread of its own. The game core knows it only through Host, and SDL's
// own headers stay out of this one.
//
// Threads:
//  - The game thread makes every call except those named below, and alone touches the video,
//    the events and the saved signal handlers.
//  - The tick thread (StartPeriodicTick) runs the tick callback, which may call SpeakerOn and
//    SpeakerOff; those only store into the atomic `speakerDivisor_`. Starting and stopping the
//    thread happen on the game thread, under `tickMutex_` for the stop request.
//  - SDL's audio thread runs the sound callback: it reads `speakerDivisor_` and alone owns the
//    synthesis state (`audioPhase_`, `audioGain_`, `audioLastDivisor_`). `audioRate_` and
//    `audioRampSamples_` are set under the device lock before the device starts to play and
//    only read afterwards. The callback takes no locks of ours.
//  - The signal handlers (any thread) only set a lock-free atomic flag that PumpInput and
//    WaitForInput turn into a break (sdl_process).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "hosts/sdl/sdl_clock.h"
#include "hosts/sdl/sdl_events.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_video.h"
#include "runtime/host.h"

namespace brakmor {

class SdlHost final : public Host {
public:
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void AttachVideo(const Video& video) override;
    void Present() override;

    void PumpInput(InputSink& sink) override;
    void WaitForInput(int64_t timeoutMicros) override;

    int64_t NowMicros() override;
    void SleepUntil(int64_t deadlineMicros) override;
    TimeOfDay LocalTime() override;

    void WriteStdout(std::string_view bytes) override;
    void WriteStderr(std::string_view bytes) override;

    void InstallBreakHandlers() override;
    void RestoreBreakHandlers() override;

    void SpeakerOn(uint16_t divisor) override;
    void SpeakerOff() override;

    void StartPeriodicTick(std::function<void()> tick) override;
    void StopPeriodicTick() override;

    // The sound callback's body: fills `count` mono samples at the device's rate.
    void FillAudio(float* out, int count);

private:
    void OpenAudio();

    // Declared in the order they start; SDL itself goes with the video, last.
    MonotonicClock clock_;
    SdlVideo video_{clock_};
    SdlEvents events_{video_, clock_};
    BreakSignals breakSignals_;

    uint32_t audioDevice_ = 0;
    int audioRate_ = 48000;
    int audioRampSamples_ = 16;
    std::atomic<uint32_t> speakerDivisor_{0};  // 0 = silent
    double audioPhase_ = 0.0;
    float audioGain_ = 0.0f;
    uint32_t audioLastDivisor_ = 0;

    std::thread tickThread_;
    std::mutex tickMutex_;
    std::condition_variable tickWake_;
    bool tickStop_ = false;
};

}  // namespace brakmor
