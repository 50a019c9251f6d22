// What the music costs: one MusicTick (idle, counting, and reading a note), and the speaker's
// synthesiser per second of rendered audio.
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/headless/headless_host.h"
#include "music/music_player.h"
#include "music/speaker_synth.h"
#include "runtime/runtime.h"

namespace brakmor {
namespace {

struct Player {
    HeadlessHost host;
    Runtime runtime{host};
    MusicPlayer music{runtime};
    Player() { music.InitMusic(); }
};

// One tick while no piece plays: the cost the game pays 18.2 times a second, always.
void BM_MusicTickIdle(benchmark::State& state) {
    Player player;
    for (auto _ : state) {
        player.music.MusicTick();
    }
}
BENCHMARK(BM_MusicTickIdle);

// Ticks of a piece: mostly counting, a note read every few ticks, restarted when it ends.
void BM_MusicTickPlaying(benchmark::State& state) {
    Player player;
    const char* piece = "T120 L8 MS O3 CDEFGAB>C< N30 P16 C#D-E+ ML L16 CDEFG";
    player.music.PlayMusic(piece);
    for (auto _ : state) {
        player.music.MusicTick();
        if (player.music.IsIdle()) {
            player.music.PlayMusic(piece);
        }
    }
}
BENCHMARK(BM_MusicTickPlaying);

// The worst single tick: 255 characters read in one go, the longest text the player takes.
void BM_MusicTickReadingWholeText(benchmark::State& state) {
    Player player;
    const std::string piece = std::string(254, 'O') + "C";
    for (auto _ : state) {
        player.music.PlayMusic(piece);
        player.music.MusicTick();
    }
}
BENCHMARK(BM_MusicTickReadingWholeText);

// One second of audio (48000 samples) of a tone with the given divisor, or of silence (0).
void BM_SynthesiserSecond(benchmark::State& state) {
    SpeakerSynth synth;
    synth.SetTone(static_cast<SpeakerTone>(state.range(0)));
    std::vector<float> buffer(512);
    for (auto _ : state) {
        for (int i = 0; i < kSampleRateHz / 512; ++i) {
            synth.Render(buffer.data(), static_cast<int>(buffer.size()));
        }
        synth.Render(buffer.data(), kSampleRateHz % 512);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kSampleRateHz);
}
BENCHMARK(BM_SynthesiserSecond)
    ->Arg(0)      // silence
    ->Arg(18019)  // 66 Hz
    ->Arg(1126)   // 1.06 kHz
    ->Arg(149)    // 8 kHz, the most edges
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brakmor
