// Measuring rendered sound: note texts rendered through the render host, and the few figures
// the sound tests check (pitch by zero crossings, spectra, levels).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string_view>
#include <vector>

#include "hosts/offline/render_host.h"
#include "music/music_player.h"
#include "runtime/runtime.h"

namespace brakmor::testing {

struct Rendering {
    std::vector<float> samples;  // sample 0 is the first tick's sample, or see quietTicks
    int64_t idleTick = 0;        // the tick (1 = the first after PlayMusic) that found it idle
};

// Plays `text` as brakmor-notes does: ticks until idle (or `maxTicks`), then `tailSamples`.
// With `quietTicks`, that many ticks pass in silence before PlayMusic, and samples count from
// the clock's start instead of from the first tick of the piece.
inline Rendering RenderNotes(std::string_view text, SpeakerSynth::Options options = {},
                             int64_t tailSamples = 4800, int64_t maxTicks = 20000,
                             int64_t quietTicks = 0) {
    RenderHost host(options);
    Runtime runtime(host);
    MusicPlayer music(runtime);
    Rendering result;
    runtime.Run([&] {
        music.InitMusic();
        host.RenderUntilTimerTick(quietTicks);
        music.PlayMusic(text);
        for (int64_t tick = 1; tick <= maxTicks; ++tick) {
            host.RenderUntilTimerTick(quietTicks + tick);
            result.idleTick = tick;
            if (music.IsIdle()) {
                break;
            }
        }
        host.Render(tailSamples + SpeakerSynth::kLatencySamples);
    });
    const auto& all = host.recording();
    result.samples.assign(all.begin() + SpeakerSynth::kLatencySamples, all.end());
    return result;
}

// The frequency of a steady tone in samples [begin, end), from its first and last rising zero
// crossing (interpolated) and the whole periods between them. A crossing counts only after the
// wave has been below half its negative peak, so the speaker's ringing adds none.
inline double MeasureFrequency(const std::vector<float>& s, size_t begin, size_t end) {
    float peak = 0.0f;
    for (size_t i = begin; i < end; ++i) {
        peak = std::max(peak, std::abs(s[i]));
    }
    double first = -1.0;
    double last = -1.0;
    int periods = -1;
    bool armed = false;
    for (size_t i = begin + 1; i < end; ++i) {
        armed = armed || s[i] < -0.5f * peak;
        if (armed && s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) {
                first = at;
            }
            last = at;
            ++periods;
            armed = false;
        }
    }
    return periods > 0 ? periods * kSampleRateHz / (last - first) : 0.0;
}

inline double PeakDbfs(const std::vector<float>& s) {
    float peak = 0.0f;
    for (float v : s) {
        peak = std::max(peak, std::abs(v));
    }
    return 20.0 * std::log10(std::max(peak, 1e-12f));
}

// The magnitude spectrum (bins 0 to n/2) of `count` samples from `begin`, count a power of two,
// under a 4-term Blackman-Harris window (side lobes 92 dB down).
inline std::vector<double> Spectrum(const std::vector<float>& s, size_t begin, size_t count) {
    std::vector<std::complex<double>> x(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / count;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        x[i] = w * s[begin + i];
    }
    for (size_t i = 1, j = 0; i < count; ++i) {
        size_t bit = count >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(x[i], x[j]);
        }
    }
    for (size_t length = 2; length <= count; length <<= 1) {
        const auto root = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (size_t i = 0; i < count; i += length) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const auto a = x[i + k];
                const auto b = x[i + k + length / 2] * w;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
                w *= root;
            }
        }
    }
    std::vector<double> magnitude(count / 2 + 1);
    for (size_t k = 0; k <= count / 2; ++k) {
        magnitude[k] = std::abs(x[k]);
    }
    return magnitude;
}

// How far (dB) the strongest component outside the tone's own harmonics lies below the tone.
// Harmonics below half the sample rate, and the few bins of each window lobe, are left out.
inline double WorstAliasBelowTone(const std::vector<double>& spectrum, double toneHz,
                                  size_t fftSize) {
    const double binHz = static_cast<double>(kSampleRateHz) / fftSize;
    constexpr double kLobeBins = 6.0;
    const auto nearHarmonic = [&](size_t bin) {
        const double hz = bin * binHz;
        for (double h = toneHz; h < kSampleRateHz / 2.0 + toneHz; h += toneHz) {
            if (std::abs(hz - h) <= kLobeBins * binHz) {
                return true;
            }
        }
        return hz <= kLobeBins * binHz;  // and the lobe at 0 Hz
    };
    const auto toneBin = static_cast<size_t>(std::lround(toneHz / binHz));
    double tone = 0.0;
    for (size_t k = toneBin - 3; k <= toneBin + 3; ++k) {
        tone = std::max(tone, spectrum[k]);
    }
    double worst = 1e-30;
    for (size_t k = 0; k < spectrum.size(); ++k) {
        if (!nearHarmonic(k)) {
            worst = std::max(worst, spectrum[k]);
        }
    }
    return 20.0 * std::log10(tone / worst);
}

}  // namespace brakmor::testing
