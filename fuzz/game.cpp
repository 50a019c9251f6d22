// Whole games on the headless host with the build's pictures: any accelerator, any seed, and
// any keys at any ticks (an extended key's 0 always with a scan code of 1 to 255 behind it, as
// a keyboard sends it), each game cut off after a bounded number of ticks so that a run stays
// quick. Whatever happens, the game's flags stay flags, the player never moves both ways, the
// score only grows by the points of a ship, and the program ends the normal way.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "game/program.h"
#include "hosts/headless/headless_host.h"

namespace brakmor::fuzz {
namespace {

constexpr int32_t kMaxTicks = 600;

bool IsFlag(int16_t value) {
    return value == 0 || value == 1;
}

class Script final : public TickObserver {
public:
    Script(HeadlessHost& host, std::multimap<int32_t, std::string> keys)
        : host_(host), keys_(std::move(keys)) {}

    void BeforeTick(Machine& machine, int32_t tick) override {
        const auto [first, last] = keys_.equal_range(tick);
        for (auto it = first; it != last; ++it)
            host_.Type(it->second);
        scoreBefore_ = machine.game.score;
    }

    void AfterTick(Machine& machine, int32_t tick) override {
        const GameState& game = machine.game;
        FUZZ_CHECK(IsFlag(game.bonusGiven) && IsFlag(game.movingLeft) && IsFlag(game.movingRight) &&
                   IsFlag(game.torpedoActive) && IsFlag(game.chargeActive));
        FUZZ_CHECK(!(game.movingLeft == 1 && game.movingRight == 1));
        FUZZ_CHECK(game.playerY == 270);
        const int32_t gained = game.score - scoreBefore_;
        FUZZ_CHECK(gained == 0 || gained == 100 || gained == 300 || gained == 500 || gained == 700);
        lastTick_ = tick;
        if (tick == kMaxTicks)
            machine.runtime.Halt(0);
    }

    int32_t lastTick() const { return lastTick_; }

private:
    HeadlessHost& host_;
    std::multimap<int32_t, std::string> keys_;
    int16_t scoreBefore_ = 0;
    int32_t lastTick_ = 0;
};

}  // namespace
}  // namespace brakmor::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::filesystem::current_path(BRAKMOR_RUN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    fuzz::FuzzInput input(data, size);
    const auto accelerator = input.Take<int16_t>();
    const auto seed = input.Take<uint32_t>();
    std::multimap<int32_t, std::string> keys;
    int32_t tick = 1;
    while (!input.empty() && tick <= fuzz::kMaxTicks) {
        tick += input.Take<uint8_t>();
        // A keyboard sends a 0 only with the scan code of its extended key behind it, and no
        // scan code is 0 (a 0 left over when a game ends would swallow the final Enter).
        std::string key(1, static_cast<char>(input.Take<uint8_t>()));
        if (key[0] == '\0')
            key += static_cast<char>(std::max<uint8_t>(1, input.Take<uint8_t>()));
        keys.emplace(tick, key);
    }

    HeadlessHost host;
    host.SetWhenStarved(HeadlessHost::WhenStarved::Enter);
    host.Type(std::to_string(accelerator) + "\r ");
    fuzz::Script script(host, std::move(keys));
    auto machine = std::make_unique<Machine>(host);
    RunOptions options;
    options.observer = &script;
    options.seed = seed;
    const int status = RunBrakmor(*machine, options);
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(machine->game.accelerator == accelerator);
    FUZZ_CHECK(script.lastTick() >= 1);
    return 0;
}
