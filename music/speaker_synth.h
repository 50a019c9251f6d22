// The speaker's sound: a square wave built from band-limited steps, each placed at its exact
// time, then shaped like a small PC speaker. Core code, used by the SDL host's audio callback
// and by offline renders alike.
//
// Time is kept exactly in units of 1 / (1193180 x 48000) s, in which a sample is 1193180 units
// and a count of the timer's clock 48000, so edges never drift against the sample clock.
// Counter 2 in square-wave mode holds its output high for (d + 1) / 2 counts and low for d / 2.
//
// Not thread-safe: one thread renders (the audio callback, or the tool).
#pragma once

#include <array>
#include <cstdint>

#include "runtime/host.h"

namespace brakmor {

inline constexpr int kSampleRateHz = 48000;

// The sample at which timer tick n begins, counting from sample 0 of the sample clock.
constexpr int64_t TimerTickStartSample(int64_t tick) {
    return tick * 65536 * kSampleRateHz / kPcTimerHz;
}

// The tone the speaker plays from a given sample on: 0 for silence, otherwise the count of
// counter 2 (1 to 65536; the hardware's 0 is 65536).
using SpeakerTone = uint32_t;

class SpeakerSynth {
public:
    struct Options {
        bool speakerFilter = true;  // off: the band-limited square itself, at full scale
    };

    // Half the length of a band-limited step, in samples; the output lags the speaker by one
    // sample less than that.
    static constexpr int kStepHalfLength = 16;
    static constexpr int kLatencySamples = kStepHalfLength - 1;
    // Tones above this are ultrasonic: a speaker would not follow them and they could only
    // alias, so they sound as silence.
    static constexpr double kHighestToneHz = 20000.0;

    SpeakerSynth() : SpeakerSynth(Options{}) {}
    explicit SpeakerSynth(Options options);

    // From the next sample to render on: a fresh wave of `tone` starting high, or silence.
    void SetTone(SpeakerTone tone);
    // Renders the next `count` samples.
    void Render(float* out, int count);

    // Samples of the speaker's time handled so far; output sample i belongs to speaker time
    // i - kLatencySamples.
    int64_t position() const { return position_; }
    SpeakerTone tone() const { return tone_; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double Process(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    void AddStep(int64_t timeUnits, double height);
    void AddEdgesBefore(int64_t endUnits);

    Options options_;
    int64_t position_ = 0;  // the next speaker sample whose edges are added
    SpeakerTone tone_ = 0;
    double level_ = 0.0;  // the square's level now: +1, -1 or 0
    bool high_ = false;
    int64_t nextEdgeUnits_ = 0;
    int64_t highUnits_ = 0;
    int64_t lowUnits_ = 0;

    static constexpr int kRing = 64;  // a power of two above 2 x kStepHalfLength
    std::array<double, kRing> deltas_{};
    double integral_ = 0.0;
    bool settled_ = true;  // silent, with every filter at rest and no step pending
    Biquad highPass_;
    Biquad lowPass_;
};

}  // namespace brakmor
