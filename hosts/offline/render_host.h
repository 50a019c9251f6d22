// The render host: no window, no keyboard and no sound device. Its clock is the sample clock of
// an offline render, its speaker and its timer tick are those of the SDL host's sound card
// (music/speaker_audio.h), and everything the speaker played is kept as samples. brakmor-notes,
// the sound tests and the benchmarks play note texts through it, as fast as the machine allows.
//
// One thread renders, and the tick runs inside its renders.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "music/speaker_audio.h"
#include "runtime/host.h"

namespace brakmor {

class RenderHost final : public Host {
public:
    explicit RenderHost(SpeakerSynth::Options options = {}) : audio_(options) {}

    // Renders `count` more samples onto the recording, or hands them to the stream.
    void Render(int64_t count);
    // From now on every rendered block goes to `stream` instead of onto the recording, so that a
    // long render holds one block at a time.
    void StreamTo(std::function<void(std::span<const float>)> stream) {
        stream_ = std::move(stream);
    }
    // Renders up to (not including) the first sample of timer tick `tick`.
    void RenderUntilTimerTick(int64_t tick);
    const std::vector<float>& recording() const { return recording_; }
    std::vector<float>& recording() { return recording_; }
    int64_t samples() const { return audio_.position(); }
    bool timerTickRunning() const { return audio_.TimerTickRunning(); }
    // The sound card itself, for a test that renders on a thread of its own as a device does.
    SpeakerAudio& audio() { return audio_; }

    void AttachVideo(const Video&) override {}
    void Present() override {}
    void PumpInput(InputSink&) override {}
    // Nothing ever arrives: a wait is time passing on the sample clock.
    void WaitForInput(int64_t timeoutMicros) override;
    int64_t NowMicros() override { return samples() * 1'000'000 / kSampleRateHz; }
    void SleepUntil(int64_t deadlineMicros) override;
    TimeOfDay LocalTime() override { return {}; }
    void WriteStdout(std::string_view bytes) override { stdout_ += bytes; }
    void WriteStderr(std::string_view bytes) override { stderr_ += bytes; }
    void InstallBreakHandlers() override {}
    void RestoreBreakHandlers() override {}
    void SpeakerOn(uint16_t divisor) override { audio_.SpeakerOn(divisor); }
    void SpeakerOff() override { audio_.SpeakerOff(); }
    void StartPeriodicTick(std::function<void()> tick) override {
        audio_.StartTimerTick(std::move(tick));
    }
    void StopPeriodicTick() override { audio_.StopTimerTick(); }

private:
    SpeakerAudio audio_;
    std::vector<float> recording_;
    std::function<void(std::span<const float>)> stream_;
    std::vector<float> block_;  // the block handed to the stream
    std::string stdout_;
    std::string stderr_;
};

}  // namespace brakmor
