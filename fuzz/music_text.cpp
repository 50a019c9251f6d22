// Any bytes as a note text: PlayMusic, then ticks until the sequencer is idle or a bound. The
// text is handed over in a buffer of exactly its size, so AddressSanitizer sees any read past
// it; the checks below hold the read position inside the piece and the speaker on notes of the
// table, and the host hearing what the ports say.
#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "music/music_player.h"

namespace {

// Enough for every note of the lengths a fuzzer finds quickly; longer pieces stop at the bound.
constexpr int kMaxTicks = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    HeadlessHost host;
    Runtime runtime(host);
    MusicPlayer music(runtime);
    music.InitMusic();
    music.PlayMusic(std::string_view(reinterpret_cast<const char*>(data), size));
    const MusicState start = music.State();
    FUZZ_CHECK(start.musicText[0] == std::min(size, kMaxMusicText));
    FUZZ_CHECK(start.position == 1);

    const NoteTable& table = music.noteTable();
    for (int tick = 0; tick < kMaxTicks && !music.IsIdle(); ++tick) {
        music.MusicTick();
        const MusicState state = music.State();
        // The read position runs from 1 to at most two past the end; 0 once idle.
        FUZZ_CHECK(state.position <= state.musicText[0] + 2);
        FUZZ_CHECK(state.octave <= 6);
        FUZZ_CHECK(state.noteLength >= 1 && state.noteLength <= 64);
        FUZZ_CHECK(state.tempo >= 32 && state.tempo <= 255);
        FUZZ_CHECK(state.articulation >= 6 && state.articulation <= 8);
        const auto divisor = music.SoundingDivisor();
        FUZZ_CHECK(!divisor || std::find(table.begin(), table.end(), *divisor) != table.end());
        FUZZ_CHECK(host.speakerDivisor() == divisor.value_or(0));
    }
    // Every end silences the speaker and unhooks the tick.
    runtime.exitProc();
    FUZZ_CHECK(music.IsIdle());
    FUZZ_CHECK(host.speakerDivisor() == 0);
    FUZZ_CHECK(!host.periodicTickRunning());
    return 0;
}
