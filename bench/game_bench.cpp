// How fast the game runs on the headless host: a whole game of 9,993 ticks with the player
// moving and firing, beside a bound measured in the same run, and the drawing operations a tick
// is made of.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "display/image_block.h"
#include "game/program.h"
#include "hosts/headless/headless_host.h"

namespace brakmor {
namespace {

constexpr int kGameTicks = 9993;
constexpr int64_t kTickMicros = 1'000'000 / kGameTicksPerSecond;

// The player crosses the lane to the right and back all game long and fires every 13 ticks.
void TypeAPlayersKeys(HeadlessHost& host) {
    host.Type("0\r ");
    for (int tick = 1; tick <= kGameTicks; ++tick) {
        // Tick n reads its key in the n-th stretch of virtual time.
        const int64_t at = (tick - 1) * kTickMicros + kTickMicros / 2;
        if (tick % 100 == 1) {
            host.TypeAt(at, "d");
        } else if (tick % 100 == 51) {
            host.TypeAt(at, "a");
        } else if (tick % 13 == 0) {
            host.TypeAt(at, "\r");
        }
    }
}

int PlayWholeGame(TickObserver* observer) {
    HeadlessHost host;
    host.SetWhenStarved(HeadlessHost::WhenStarved::Enter);
    TypeAPlayersKeys(host);
    auto machine = std::make_unique<Machine>(host);
    RunOptions options;
    options.seed = 1;
    options.observer = observer;
    return RunBrakmor(*machine, options);
}

// The pixels each tick writes, as the dirty region records them.
class TouchedBytes final : public TickObserver {
public:
    void BeforeTick(Machine& machine, int32_t) override { machine.video.dirty.Clear(); }
    void AfterTick(Machine& machine, int32_t) override {
        for (const ScreenRect& rect : machine.video.dirty.rects()) {
            bytes += int64_t{rect.x1 - rect.x0} * (rect.y1 - rect.y0);
        }
        ++ticks;
    }
    int64_t bytes = 0;
    int64_t ticks = 0;
};

// Ticks per second if a tick cost no more than copying the bytes it writes once.
double MemcpyBoundTicksPerSecond(size_t bytesPerTick) {
    std::vector<uint8_t> from(bytesPerTick, 1);
    std::vector<uint8_t> to(bytesPerTick, 0);
    constexpr int kCopies = 200'000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; ++i) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), bytesPerTick);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return kCopies / took.count();
}

void BM_WholeGame(benchmark::State& state) {
    if (::chdir(BRAKMOR_RUN_DIR) != 0) {
        state.SkipWithError("no run folder");
        return;
    }
    TouchedBytes touched;
    PlayWholeGame(&touched);
    const auto bytesPerTick =
        static_cast<size_t>(touched.bytes / std::max<int64_t>(touched.ticks, 1));

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlayWholeGame(nullptr));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ticksPerSecond = static_cast<double>(state.iterations()) * kGameTicks / seconds;
    const double bound = MemcpyBoundTicksPerSecond(bytesPerTick);
    state.counters["ticks/s"] = ticksPerSecond;
    state.counters["bytes/tick"] = static_cast<double>(bytesPerTick);
    state.counters["memcpy_bound_ticks/s"] = bound;
    state.counters["bound/ticks"] = bound / ticksPerSecond;
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

// A machine with the graphics screen open.
struct OpenScreen {
    HeadlessHost host;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(host);
    OpenScreen() {
        if (::chdir(BRAKMOR_RUN_DIR) != 0)
            return;
        machine->crt.Start();
        int16_t driver = kEgaVgaDriver, mode = kEgaHiMode;
        machine->graph.InitGraph(driver, mode, "");
    }
};

void BM_PutImage(benchmark::State& state) {
    OpenScreen screen;
    std::vector<uint8_t> colours(100 * 51);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i * 7 % 16);
    }
    const auto block = EncodeImageBlock(100, 51, colours);
    for (auto _ : state) {
        screen.machine->graph.PutImage(300, 100, block, 0);
    }
}
BENCHMARK(BM_PutImage);

void BM_StatusFigure(benchmark::State& state) {
    OpenScreen screen;
    for (auto _ : state) {
        screen.machine->graph.SetColor(1);
        screen.machine->graph.OutTextXY(40, 1, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
        screen.machine->graph.SetColor(15);
        screen.machine->graph.OutTextXY(40, 1, "1000");
    }
}
BENCHMARK(BM_StatusFigure);

}  // namespace
}  // namespace brakmor

BENCHMARK_MAIN();
