// The sound itself, rendered offline exactly as the audio callback renders it: pitch, the
// length of a one-tick note to the sample, aliasing of the top note, levels and clicks; and a
// render streamed block by block, as brakmor-notes writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "sound_measure.h"

namespace brakmor {
namespace {

using testing::MeasureFrequency;
using testing::PeakDbfs;
using testing::RenderNotes;
using testing::Spectrum;
using testing::WorstAliasBelowTone;

constexpr size_t kFftSize = 32768;

TEST(SpeakerSound, AStreamedRenderIsTheRecordedOneBlockByBlock) {
    // Renders that end inside a block, on a block's edge, and past one (a block is 2^20).
    const int64_t counts[] = {1000, (1 << 20) - 1000, 1 << 20, 3 * (1 << 19) + 7};
    const auto play = [&](RenderHost& host) {
        host.SpeakerOn(1193);
        for (const int64_t count : counts) {
            host.Render(count);
            host.SpeakerOn(static_cast<uint16_t>(host.samples() % 4000 + 100));
        }
        host.SpeakerOff();
        host.Render(4800);
    };
    RenderHost recorded;
    play(recorded);
    RenderHost streamed;
    std::vector<float> samples;
    size_t largestBlock = 0;
    streamed.StreamTo([&](std::span<const float> block) {
        samples.insert(samples.end(), block.begin(), block.end());
        largestBlock = std::max(largestBlock, block.size());
    });
    play(streamed);
    EXPECT_TRUE(streamed.recording().empty());
    EXPECT_EQ(largestBlock, size_t{1} << 20);
    ASSERT_EQ(samples.size(), recorded.recording().size());
    EXPECT_TRUE(samples == recorded.recording()) << "the same samples, bit for bit";
}

TEST(SpeakerSound, PitchIsTheTimersWithinAMillionth) {
    struct Case {
        const char* text;  // legato, so that the tone runs on without a gap
        uint16_t divisor;
    };
    const Case cases[] = {
        {"ML O0 L1 C", 18019},  // about 66 Hz
        {"ML O0 L1 G", 12027},  // about 99 Hz
        {"ML O3 L1 B", 1193},   // about 1 kHz
        {"ML O6 L1 B", 149},    // about 8 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rendering = RenderNotes(c.text);
        const double expected = static_cast<double>(kPcTimerHz) / c.divisor;
        // A second from a tenth of a second in, when the speaker's filters have settled.
        const double measured = MeasureFrequency(rendering.samples, 4800, 4800 + 48000);
        const double error = (measured - expected) / expected;
        std::printf("pitch %-12s expected %10.4f Hz measured %10.4f Hz error %+.6f %%\n", c.text,
                    expected, measured, 100.0 * error);
        // Measured: at most 0.72 millionths, at the top note.
        EXPECT_LT(std::abs(error), 1e-6);
    }
}

TEST(SpeakerSound, AOneTickNoteLastsOneTickToTheSample) {
    // The game's explosion, 99.2 Hz for one tick, played after two quiet ticks. Measured on the
    // square itself: the tone starts high and, 5.45 periods on, stops from high, and both ends
    // lie where their band-limited steps pass half-way.
    const auto rendering = RenderNotes("mf o0 l64;g", {.speakerFilter = false}, 4800, 20000, 2);
    const auto& s = rendering.samples;
    const auto crossing = [&](size_t i) {
        const double a = std::abs(s[i - 1]);
        const double b = std::abs(s[i]);
        return static_cast<double>(i - 1) + (0.5 - a) / (b - a);
    };
    double begin = -1.0;
    double end = -1.0;
    for (size_t i = 1; i < s.size(); ++i) {
        const bool wasOn = std::abs(s[i - 1]) >= 0.5f;
        const bool isOn = std::abs(s[i]) >= 0.5f;
        if (!wasOn && isOn && begin < 0.0) {
            begin = crossing(i);
        }
        if (wasOn && !isOn) {
            end = crossing(i);  // the last one is the stop; the wave's own edges pass on
        }
    }
    const double tick = 65536.0 * kSampleRateHz / kPcTimerHz;  // 2636.42 samples
    std::printf("one-tick note: from %.3f to %.3f, %.3f samples; a tick is %.3f\n", begin, end,
                end - begin, tick);
    EXPECT_NEAR(begin, static_cast<double>(TimerTickStartSample(2)), 0.01);
    EXPECT_NEAR(end, static_cast<double>(TimerTickStartSample(3)), 0.01);
    EXPECT_NEAR(end - begin, tick, 1.0);
    EXPECT_EQ(rendering.idleTick, 2);
}

TEST(SpeakerSound, TheTopNotesAliasesLieNinetyDecibelsBelowIt) {
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "through the speaker" : "the square itself");
        const auto rendering = RenderNotes("ML O6 L1 B", {.speakerFilter = filtered});
        const auto spectrum = Spectrum(rendering.samples, 4800, kFftSize);
        const double below = WorstAliasBelowTone(spectrum, kPcTimerHz / 149.0, kFftSize);
        std::printf("8 kHz tone, %s: worst alias %.1f dB below the tone\n",
                    filtered ? "filtered" : "unfiltered", below);
        EXPECT_GT(below, 90.0);  // measured: 92 dB, with the speaker's filters and without
    }
}

TEST(SpeakerSound, PeaksStayNearMinusFifteenDbfsAcrossTheRange) {
    double loudest = -200.0;
    double softest = 0.0;
    for (int note = 1; note <= 84; note += 1) {
        const auto rendering = RenderNotes("ML L4 N" + std::to_string(note));
        const double peak = PeakDbfs(rendering.samples);
        loudest = std::max(loudest, peak);
        softest = std::min(softest, peak);
    }
    std::printf("peaks from %.1f to %.1f dBFS over the 84 notes\n", softest, loudest);
    EXPECT_LT(loudest, -11.5);
    EXPECT_GT(softest, -23.0);
}

TEST(SpeakerSound, StartsAndStopsAreNoSharperThanTheWavesOwnEdges) {
    // A click is a jump the wave itself never makes: compare the largest step between samples
    // around the start and the stop with the largest inside the steady tone.
    for (const char* text : {"MN O0 L8 C", "MN O2 L8 E", "MN O4 L8 A", "MN O6 L8 C"}) {
        SCOPED_TRACE(text);
        const auto rendering = RenderNotes(text);
        const auto& s = rendering.samples;
        const auto largestStep = [&](size_t from, size_t to) {
            float largest = 0.0f;
            for (size_t i = std::max<size_t>(from, 1); i < std::min(to, s.size()); ++i) {
                largest = std::max(largest, std::abs(s[i] - s[i - 1]));
            }
            return largest;
        };
        const size_t sounding = static_cast<size_t>(TimerTickStartSample(4));  // 4 of 5 ticks sound
        const float steady = largestStep(1000, sounding - 200);
        EXPECT_LE(largestStep(0, 200), steady * 1.05f);
        EXPECT_LE(largestStep(sounding - 50, sounding + 2000), steady * 1.05f);
    }
}

}  // namespace
}  // namespace brakmor
