// Band-limited steps and the small speaker's filters.
#include "music/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace brakmor {
namespace {

constexpr int64_t kUnitsPerSample = kPcTimerHz;
constexpr int64_t kUnitsPerCount = kSampleRateHz;
constexpr int kTaps = 2 * SpeakerSynth::kStepHalfLength;
constexpr int kPhases = 256;

// A small speaker: little below about 120 Hz (second order) and above about 4.3 kHz (first
// order, gentle, so that the top octave stays audible).
constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4300.0;
constexpr double kButterworthQ = std::numbers::sqrt2 / 2.0;
// Brings the loudest notes (the second octave) to -12 dBFS; the top octave, which the speaker
// rolls off, at -19 to -22 dBFS.
constexpr double kSpeakerGain = 0.117;

// The step is the running integral of a Kaiser-windowed sinc that passes up to about 16 kHz
// and stops from 22 kHz, so that the harmonics of even the top note fold back 60 dB and more
// below it.
constexpr double kCutoffHz = 19000.0;
constexpr double kKaiserBeta = 8.0;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// For each of kPhases + 1 fractional step times f in [0, 1], the amounts by which a unit step at
// time f raises samples -kStepHalfLength + 1 ... kStepHalfLength: the band-limited step
// sampled there, minus its value one sample earlier.
struct StepTable {
    std::array<std::array<double, kTaps>, kPhases + 1> rows{};

    StepTable() {
        const double cutoff = kCutoffHz / kSampleRateHz;
        const double half = SpeakerSynth::kStepHalfLength;
        const auto impulse = [&](double x) {
            const double r = x / half;
            if (std::abs(r) >= 1.0) {
                return 0.0;
            }
            const double window =
                BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(kKaiserBeta);
            const double arg = 2.0 * cutoff * x;
            const double sinc =
                arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            return 2.0 * cutoff * sinc * window;
        };
        // The step on a grid of kPhases points per sample from -half to +half: the running
        // integral of the impulse, by Simpson's rule on each grid interval.
        constexpr int kGrid = kTaps * kPhases;
        std::vector<double> step(kGrid + 1, 0.0);
        const double h = 1.0 / kPhases;
        for (int k = 1; k <= kGrid; ++k) {
            const double x = -half + (k - 1) * h;
            step[k] =
                step[k - 1] + h / 6.0 * (impulse(x) + 4.0 * impulse(x + h / 2.0) + impulse(x + h));
        }
        const auto stepAt = [&](int k) { return k <= 0 ? 0.0 : step[std::min(k, kGrid)]; };
        for (int phase = 0; phase <= kPhases; ++phase) {
            auto& row = rows[phase];
            double total = 0.0;
            for (int tap = 0; tap < kTaps; ++tap) {
                // Sample -half + 1 + tap, for a step at fraction phase / kPhases of a sample.
                const int k = (tap + 1) * kPhases - phase;
                row[tap] = stepAt(k) - stepAt(k - kPhases);
                total += row[tap];
            }
            // Each step rises by exactly its height, so the level never drifts.
            for (double& amount : row) {
                amount /= total;
            }
        }
    }
};

const StepTable& Steps() {
    static const StepTable table;
    return table;
}

// Coefficients of the usual second-order sections (bilinear transform with prewarping).
void SetHighPass(double& b0, double& b1, double& b2, double& a1, double& a2, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kSampleRateHz;
    const double alpha = std::sin(w) / (2.0 * kButterworthQ);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    b0 = (1.0 + c) / 2.0 / a0;
    b1 = -(1.0 + c) / a0;
    b2 = b0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alpha) / a0;
}

// A first-order low-pass as a section of the same form (bilinear transform with prewarping).
void SetLowPass(double& b0, double& b1, double& b2, double& a1, double& a2, double hz) {
    const double k = std::tan(std::numbers::pi * hz / kSampleRateHz);
    b0 = k / (1.0 + k);
    b1 = b0;
    b2 = 0.0;
    a1 = (k - 1.0) / (k + 1.0);
    a2 = 0.0;
}

}  // namespace

SpeakerSynth::SpeakerSynth(Options options) : options_(options) {
    Steps();  // built once, before any audio thread needs it
    SetHighPass(highPass_.b0, highPass_.b1, highPass_.b2, highPass_.a1, highPass_.a2, kHighPassHz);
    SetLowPass(lowPass_.b0, lowPass_.b1, lowPass_.b2, lowPass_.a1, lowPass_.a2, kLowPassHz);
}

void SpeakerSynth::SetTone(SpeakerTone tone) {
    const int64_t now = position_ * kUnitsPerSample;
    const bool audible = tone != 0 && kPcTimerHz / static_cast<double>(tone) <= kHighestToneHz;
    tone_ = tone;
    const double level = audible ? 1.0 : 0.0;
    if (level != level_) {
        AddStep(now, level - level_);
        level_ = level;
    }
    high_ = audible;
    if (audible) {
        highUnits_ = static_cast<int64_t>((tone + 1) / 2) * kUnitsPerCount;
        lowUnits_ = static_cast<int64_t>(tone / 2) * kUnitsPerCount;
        nextEdgeUnits_ = now + highUnits_;
    }
}

void SpeakerSynth::AddStep(int64_t timeUnits, double height) {
    settled_ = false;
    const int64_t sample = timeUnits / kUnitsPerSample;
    const double fraction =
        static_cast<double>(timeUnits % kUnitsPerSample) / static_cast<double>(kUnitsPerSample);
    const double where = fraction * kPhases;
    const int phase = std::min(static_cast<int>(where), kPhases - 1);
    const double blend = where - phase;
    const auto& before = Steps().rows[phase];
    const auto& after = Steps().rows[phase + 1];
    const int64_t first = sample - kStepHalfLength + 1;
    for (int tap = 0; tap < kTaps; ++tap) {
        const double amount = before[tap] + (after[tap] - before[tap]) * blend;
        deltas_[static_cast<size_t>(first + tap) & (kRing - 1)] += height * amount;
    }
}

void SpeakerSynth::AddEdgesBefore(int64_t endUnits) {
    if (level_ == 0.0) {
        return;
    }
    while (nextEdgeUnits_ < endUnits) {
        const double level = high_ ? -1.0 : 1.0;
        AddStep(nextEdgeUnits_, level - level_);
        level_ = level;
        nextEdgeUnits_ += high_ ? lowUnits_ : highUnits_;
        high_ = !high_;
    }
}

void SpeakerSynth::Render(float* out, int count) {
    if (settled_) {
        // Silence with nothing left to decay: the game's usual state costs next to nothing.
        std::fill(out, out + count, 0.0f);
        position_ += count;
        return;
    }
    for (int i = 0; i < count; ++i) {
        AddEdgesBefore((position_ + 1) * kUnitsPerSample);
        // Steps at this sample's time or later reach back kStepHalfLength - 1 samples at most,
        // so this one is complete.
        double& delta = deltas_[static_cast<size_t>(position_ - kLatencySamples) & (kRing - 1)];
        integral_ += delta;
        delta = 0.0;
        ++position_;
        double value = integral_;
        if (options_.speakerFilter) {
            value = kSpeakerGain * lowPass_.Process(highPass_.Process(value));
        }
        out[i] = static_cast<float>(value);
    }
    // After a tone the filters decay towards zero for ever; end that once it is far below
    // hearing, so that silence is exact and no denormal numbers slow the callback down.
    constexpr double kInaudible = 1e-9;
    const auto quiet = [&](const Biquad& f) {
        return std::abs(f.z1) < kInaudible && std::abs(f.z2) < kInaudible;
    };
    if (level_ == 0.0 && std::abs(integral_) < kInaudible && quiet(highPass_) && quiet(lowPass_)) {
        bool pending = false;
        for (double delta : deltas_) {
            pending = pending || delta != 0.0;
        }
        if (!pending) {
            integral_ = 0.0;
            highPass_.z1 = highPass_.z2 = lowPass_.z1 = lowPass_.z2 = 0.0;
            settled_ = true;
        }
    }
}

}  // namespace brakmor
