// Brakmor in a browser page: builds the machine on the web host and runs the program; its end
// (the exit status, and any report on standard output) is shown on the page, where a reload
// starts a new game.
//
// The page passes its address's query as arguments, for the browser tests only:
//   seed=N          the random seed instead of one from the time of day
//   keys=T:K T:K    key K waiting before game tick T, the key script of brakmor-run --keys
//                   (a script with a word that does not read is reported, and none typed)
//   ticks=N         end the program after game tick N, the screen left as it is
//   state=1         report the final GameState to the page as JSON
//   sound=1         keep the samples the speaker plays, for the page's tests to read
// A player's address has none of them, and the program then runs as it does on the desktop.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/machine.h"
#include "game/program.h"
#include "game/scripted_ticks.h"
#include "game/state_json.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"
#include "runtime/decimal_number.h"

namespace {

using namespace brakmor;

struct TestOptions {
    std::optional<uint32_t> seed;
    std::vector<KeyAtTick> keys;
    int32_t lastTick = 0;
    bool reportState = false;
    bool keepSound = false;
};

TestOptions ParseOptions(int argc, char** argv) {
    TestOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        uint32_t seed = 0;
        int32_t tick = 0;
        if (name == "seed" && ParseDecimal(value, seed)) {
            options.seed = seed;
        } else if (name == "keys") {
            try {
                options.keys = ParseKeyScript(value);
            } catch (const RecordingError& error) {
                std::fprintf(stderr, "brakmor: ignoring the keys: %s\n", error.what());
            }
        } else if (name == "ticks" && ParseDecimal(value, tick) && tick > 0) {
            options.lastTick = tick;
        } else if (name == "state") {
            options.reportState = value == "1";
        } else if (name == "sound") {
            options.keepSound = value == "1";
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

}  // namespace

int main(int argc, char** argv) {
    const TestOptions options = ParseOptions(argc, argv);
    host = std::make_unique<WebHost>();
    if (options.keepSound) {
        host->KeepSound();
    }
    PageScript script(*host);
    script.AddKeys(options.keys);
    script.lastTick = options.lastTick;
    machine = std::make_unique<Machine>(*host);
    RunOptions run;
    run.seed = options.seed;
    if (!options.keys.empty() || options.lastTick > 0) {
        run.observer = &script;
    }
    int status = 1;
    try {
        status = RunBrakmor(*machine, run);
    } catch (const std::exception& error) {
        // A fault that is no end of the program: reported as the desktop build reports it.
        std::fprintf(stderr, "brakmor: %s\n", error.what());
    }
    host->DrawNow();
    const std::string state = options.reportState ? GameStateJson(machine->game) : std::string();
    page_ended(status, options.reportState ? state.c_str() : nullptr);
    return status;
}
