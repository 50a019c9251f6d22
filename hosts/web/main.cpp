// Brakmor in a browser page: builds the machine on the web host and runs the program; its end
// (the result, or any report on standard output) is shown on the page, whose "Nochmal spielen"
// runs the program again on a fresh host and machine, in the same page.
//
// The page passes the options a browser test sets before it loads as arguments (never the
// address's: hosts/web/page_games.js), for the browser tests only:
//   seed=N          the random seed instead of one from the time of day
//   keys=T:K T:K    key K waiting before game tick T, the key script of brakmor-run --keys
//                   (a script with a word that does not read is reported, and none typed)
//   ticks=N         end the program after game tick N, the screen left as it is
//   sound=1         keep the samples the speaker plays, for the page's tests to read
// A user's page has none of them, and the program then runs as it does on the desktop.
// The page itself adds where the game is recorded (record=PATH, in the program's file system)
// or the recording it replays (replay=PATH, named replay-name=NAME in the reader's messages).
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/machine.h"
#include "game/program.h"
#include "game/recording.h"
#include "game/recording_file.h"
#include "game/scripted_ticks.h"
#include "game/state_json.h"
#include "hosts/user/end_report.h"
#include "hosts/user/session.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"
#include "runtime/text_fields.h"

namespace {

using namespace brakmor;

struct TestOptions {
    std::optional<uint32_t> seed;
    std::vector<KeyAtTick> keys;
    int32_t lastTick = 0;
    bool keepSound = false;
    std::string recordPath;
    std::string replayPath;
    std::string replayName = "recording";
};

TestOptions ParseOptions(int argc, char** argv) {
    TestOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        const auto seed = ReadNumber<uint32_t>(value);
        const auto tick = ReadNumber<int32_t>(value, 1, INT32_MAX);
        if (name == "seed" && seed) {
            options.seed = *seed;
        } else if (name == "keys") {
            try {
                options.keys = ParseKeyScript(value);
            } catch (const RecordingError& error) {
                std::fprintf(stderr, "brakmor: ignoring the keys: %s\n", error.what());
            }
        } else if (name == "ticks" && tick) {
            options.lastTick = *tick;
        } else if (name == "sound") {
            options.keepSound = value == "1";
        } else if (name == "record") {
            options.recordPath = value;
        } else if (name == "replay") {
            options.replayPath = value;
        } else if (name == "replay-name") {
            options.replayName = value;
        }
    }
    return options;
}

// The page's scripted game: keys into the host's queue.
class PageScript final : public ScriptedTicks {
public:
    explicit PageScript(WebHost& host) : host_(host) {}

private:
    void Type(std::string_view codes) override { host_.TypeCodes(codes); }

    WebHost& host_;
};

// Both live as long as the page: after the end its tests still read the screen, which the
// host reaches through the machine's video memory. The machine comes second, so that at an exit
// it goes first and the host never points into a freed machine.
std::unique_ptr<WebHost> host;
std::unique_ptr<Machine> machine;

// One run of the program, from start-up to its end on the page.
void PlayOnce(const TestOptions& options) {
    // The recording the page gave is read by the game's own reader under the name the user
    // knows (the file's, or the link's), and refused as the desktop refuses it.
    RunSession session("brakmor");
    if (!options.replayPath.empty() && !session.Replay(options.replayPath, options.replayName)) {
        page_ended(kRunRefused, nullptr, nullptr);
        return;
    }
    // A link's or a file's game is shown at the pace it was played at.
    session.SetPace(std::nullopt);
    session.SetSeed(options.seed);
    if (!options.recordPath.empty() && !session.replay()) {
        // A game that ends at the prompt leaves no recording, not the last game's.
        RemoveFile(options.recordPath);
        session.Record(PathFromUtf8(options.recordPath), RunSession::Owner::kProgram);
    }
    machine.reset();  // the last run's, which pointed into the last host
    host = std::make_unique<WebHost>();
    if (options.keepSound) {
        host->KeepSound();
    }
    PageScript script(*host);
    script.AddKeys(options.keys);
    script.lastTick = options.lastTick;
    machine = std::make_unique<Machine>(*host);
    host->SetMusicIdleCheck([] { return machine->music.IsIdle(); });
    if (!options.keys.empty() || options.lastTick > 0) {
        session.options().observer = &script;
    }
    int status = 1;
    try {
        status = session.Finish(RunBrakmor(*machine, session.options()));
    } catch (const std::exception& error) {
        // A fault that is no end of the program: reported as the desktop build reports it.
        std::fprintf(stderr, "brakmor: %s\n", error.what());
    }
    host->SetMusicIdleCheck(nullptr);
    host->DrawNow();
    // The page tells the end in words from the final state, and an error end with the line
    // that says what helps, as the window does.
    const std::string state = GameStateJson(machine->game);
    std::string advice;
    if (const auto& ending = machine->runtime.ending()) {
        std::error_code ignored;
        advice = ExplainEnd(*ending, std::filesystem::current_path(ignored).string()).advice;
    }
    page_ended(status, state.c_str(), advice.empty() ? nullptr : advice.c_str());
}

}  // namespace

extern "C" {

// The largest recording the page unpacks from a link: what the desktop reads.
EMSCRIPTEN_KEEPALIVE double brakmor_web_max_recording_bytes() {
    return static_cast<double>(kMaxRecordingBytes);
}

// The game's state now, as the end reports it, for the page's tests to follow a game.
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_state() {
    static std::string json;
    json = machine ? GameStateJson(machine->game) : std::string("null");
    return json.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    TestOptions options = ParseOptions(argc, argv);
    for (;;) {
        PlayOnce(options);
        page_wait_for_again();
        options.replayPath.clear();  // a new game after a replay
    }
}
