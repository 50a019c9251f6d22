// brakmor-notes: plays a note text through the game's own music player, speaker model and
// synthesiser on simulated timer ticks (no device, no waiting) and writes what the speaker
// played as a WAV file, or prints the speaker's divisor after every tick.
#include <sndfile.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/offline/render_host.h"
#include "music/music_player.h"
#include "runtime/runtime.h"

namespace {

using namespace brakmor;

bool WriteWav(const std::string& path, const float* samples, int64_t count, float gain) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::cerr << "brakmor-notes: cannot write " << path << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    // Samples at full scale or beyond are clipped, not wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::vector<float> scaled(samples, samples + count);
    for (float& sample : scaled) {
        sample *= gain;
    }
    const sf_count_t written = sf_write_float(file, scaled.data(), count);
    const bool ok = written == count && sf_close(file) == 0;
    if (!ok) {
        std::cerr << "brakmor-notes: cannot write " << path << "\n";
    }
    return ok;
}

// A number of seconds from `low` to `high`. CLI11's own range check lets "nan" through, which
// no comparison rejects.
CLI::Validator Seconds(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) {
            double value = 0;
            if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) && value >= low &&
                value <= high) {
                return std::string();
            }
            std::ostringstream message;
            message << "'" << text << "' is not a number of seconds from " << low << " to " << high;
            return message.str();
        },
        "SECONDS");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Plays a note text through Brakmor's music player on simulated timer ticks.\n"
        "With -o it writes a 48 kHz mono 16-bit WAV file from PlayMusic until the sequencer is "
        "idle, plus a short tail. With --trace it prints one line per timer tick, from the first "
        "tick after PlayMusic (tick 1) to the tick at which the sequencer is idle: the tick "
        "number, a blank, and the divisor that sounds after that tick, or '-' for silence.\n"
        "Note texts: O octave, L length, T tempo, MN/ML/MS articulation, A-G notes with # + - "
        "and dots, > and < for the next note's octave, N note number, P pause, X skip to ';'."};
    std::string text;
    std::string output;
    bool trace = false;
    bool unfiltered = false;
    double tailSeconds = 0.25;
    double limitSeconds = 600.0;
    app.add_option("TEXT", text, "The note text, e.g. 'T120 L8 CDEFGAB>C'")->required();
    app.add_option("-o,--output", output, "The WAV file to write");
    app.add_flag("--trace", trace, "Print the divisor that sounds after each tick");
    app.add_flag("--unfiltered", unfiltered,
                 "Write the band-limited square wave itself, without the speaker's filters, "
                 "at half scale (its overshoot would clip at full scale)");
    app.add_option("--tail", tailSeconds, "Seconds of sound after the sequencer is idle")
        ->check(Seconds(0.0, 60.0))
        ->capture_default_str();
    app.add_option("--limit", limitSeconds, "Stop after this many seconds of a piece that goes on")
        ->check(Seconds(0.001, 86400.0))
        ->capture_default_str();
    try {
        app.parse(argc, argv);
        if (output.empty() && !trace) {
            throw CLI::ValidationError("-o", "give -o FILE.wav, --trace or both");
        }
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    RenderHost host(SpeakerSynth::Options{.speakerFilter = !unfiltered});
    Runtime runtime(host);
    MusicPlayer music(runtime);
    bool limited = false;
    const int status = runtime.Run([&] {
        music.InitMusic();
        music.PlayMusic(text);
        const int64_t lastTick =
            static_cast<int64_t>(std::ceil(limitSeconds * kPcTimerHz / 65536.0));
        // Tick n - 1 of the sample clock is tick n of the trace; it runs at the first sample
        // rendered past its start.
        for (int64_t tick = 1;; ++tick) {
            host.RenderUntilTick(tick);
            if (trace) {
                const auto divisor = music.SoundingDivisor();
                std::printf("%lld %s\n", static_cast<long long>(tick),
                            divisor ? std::to_string(*divisor).c_str() : "-");
            }
            if (music.IsIdle()) {
                break;
            }
            if (tick >= lastTick) {
                limited = true;
                break;
            }
        }
        // The tail, and the synthesiser's small lag, so that the file starts at the first
        // tick's sample.
        host.Render(static_cast<int64_t>(tailSeconds * kSampleRate) +
                    SpeakerSynth::kLatencySamples);
    });
    if (status != 0) {
        return status;
    }
    if (limited) {
        std::cerr << "brakmor-notes: the piece goes on past " << limitSeconds
                  << " s; stopped there\n";
    }
    if (!output.empty()) {
        const auto& samples = host.recording();
        const int64_t skip = SpeakerSynth::kLatencySamples;
        // The square's overshoot passes full scale by about a tenth; clipped, it would alias.
        const float gain = unfiltered ? 0.5f : 1.0f;
        if (!WriteWav(output, samples.data() + skip, static_cast<int64_t>(samples.size()) - skip,
                      gain)) {
            return 1;
        }
    }
    return 0;
}
