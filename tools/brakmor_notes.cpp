// brakmor-notes: plays a note text through the game's own music player, speaker model and
// synthesiser on simulated timer ticks (no device, no waiting) and writes what the speaker
// played as a WAV file, or prints the speaker's divisor after every tick.
#include <sndfile.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/offline/render_host.h"
#include "hosts/support/command_line.h"
#include "music/music_player.h"
#include "runtime/file_service.h"
#include "runtime/runtime.h"

namespace {

using namespace brakmor;

// A WAV file written block by block as the render goes, less the synthesiser's lag at its start.
class WavStream {
public:
    WavStream(std::string path, float gain) : path_(std::move(path)), gain_(gain) {}
    ~WavStream() {
        if (file_ != nullptr)
            sf_close(file_);
    }
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    bool Open() {
        SF_INFO info{};
        info.samplerate = kSampleRateHz;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file_ = sf_open(path_.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr) {
            std::cerr << "brakmor-notes: cannot write " << path_ << ": " << sf_strerror(nullptr)
                      << "\n";
            return false;
        }
        // Samples at full scale or beyond are clipped, not wrapped.
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return true;
    }

    void Write(std::span<const float> block) {
        const size_t skipped = std::min(block.size(), static_cast<size_t>(lagLeft_));
        lagLeft_ -= static_cast<int64_t>(skipped);
        block = block.subspan(skipped);
        scaled_.assign(block.begin(), block.end());
        for (float& sample : scaled_)
            sample *= gain_;
        const auto count = static_cast<sf_count_t>(scaled_.size());
        if (sf_write_float(file_, scaled_.data(), count) != count)
            failed_ = true;
    }

    bool Close() {
        const bool ok = sf_close(file_) == 0 && !failed_;
        file_ = nullptr;
        if (!ok)
            std::cerr << "brakmor-notes: cannot write " << path_ << "\n";
        return ok;
    }

private:
    std::string path_;
    float gain_;
    SNDFILE* file_ = nullptr;
    int64_t lagLeft_ = SpeakerSynth::kLatencySamples;
    std::vector<float> scaled_;
    bool failed_ = false;
};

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
    brakmor::SetUpCommandLine(app, "brakmor-notes");
    std::string text;
    std::string output;
    bool trace = false;
    bool unfiltered = false;
    double tailSeconds = 0.25;
    double limitSeconds = 600.0;
    app.add_option("TEXT", text, "The note text, e.g. 'T120 L8 CDEFGAB>C'")->required();
    app.add_option("-o,--output", output, "The WAV file to write");
    app.add_flag("--trace", trace, "Print the divisor that sounds after each timer tick");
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
    } catch (const CLI::Success& done) {  // --help, --version
        app.exit(done);
        // The help is an output too: one that never got there is no success.
        if (FlushStandardOutput()) {
            std::cerr << "brakmor-notes: cannot write to the standard output\n";
            return 1;
        }
        return 0;
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    RenderHost host(SpeakerSynth::Options{.speakerFilter = !unfiltered});
    // The square's overshoot passes full scale by about a tenth; clipped, it would alias.
    WavStream wav(output, unfiltered ? 0.5f : 1.0f);
    // The samples are written as they come, or, for a trace alone, dropped: none are kept.
    if (!output.empty() && !wav.Open())
        return 1;
    host.StreamTo([&](std::span<const float> block) {
        if (!output.empty())
            wav.Write(block);
    });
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
            host.RenderUntilTimerTick(tick);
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
        host.Render(static_cast<int64_t>(tailSeconds * kSampleRateHz) +
                    SpeakerSynth::kLatencySamples);
    });
    if (status != 0) {
        return status;
    }
    if (trace && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        std::cerr << "brakmor-notes: cannot write the trace to the standard output\n";
        return 1;
    }
    if (limited) {
        std::cerr << "brakmor-notes: the piece goes on past " << limitSeconds
                  << " s; stopped there\n";
    }
    if (!output.empty() && !wav.Close()) {
        return 1;
    }
    return 0;
}
