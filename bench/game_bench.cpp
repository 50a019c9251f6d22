// How fast the game runs on the headless host: a whole game of 9,993 ticks, and the drawing
// operations a tick is made of.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>

#include "display/image_block.h"
#include "game/program.h"
#include "hosts/headless/headless_host.h"

namespace brakmor {
namespace {

void BM_WholeGame(benchmark::State& state) {
    if (::chdir(BRAKMOR_RUN_DIR) != 0) {
        state.SkipWithError("no run folder");
        return;
    }
    for (auto _ : state) {
        HeadlessHost host;
        host.SetWhenStarved(HeadlessHost::WhenStarved::Enter);
        host.Type("0\r ");
        auto machine = std::make_unique<Machine>(host);
        RunOptions options;
        options.seed = 1;
        benchmark::DoNotOptimize(RunBrakmor(*machine, options));
    }
    state.SetItemsProcessed(state.iterations() * 9993);  // ticks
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
    const auto block = EncodeImageBlock(100, 51, std::vector<uint8_t>(100 * 51, 7));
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
