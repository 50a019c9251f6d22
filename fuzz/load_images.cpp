// Image files of any content, some of them missing, loaded by the real program flow and drawn
// for a short game: loading stops at the first missing file with the error report for code 2
// and draws nothing; otherwise every block loads byte for byte as its file holds it, and the
// game draws whatever the blocks say without reading outside them.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "game/program.h"
#include "hosts/headless/headless_host.h"

namespace brakmor::fuzz {
namespace {

constexpr std::array<const char*, 6> kImageFiles = {"tanker.dat", "Sub.dat",    "pt.dat",
                                                    "panzja.dat", "Panzer.dat", "Bang.dat"};
constexpr int32_t kTicks = 40;

class StopAfter final : public TickObserver {
public:
    void BeforeTick(Machine& /*machine*/, int32_t /*tick*/) override {}
    void AfterTick(Machine& machine, int32_t tick) override {
        if (tick == kTicks)
            machine.runtime.Halt(0);
    }
};

}  // namespace
}  // namespace brakmor::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    brakmor::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    using fuzz::kImageFiles;
    fuzz::FuzzInput input(data, size);
    std::array<std::vector<uint8_t>, kImageFiles.size()> contents;
    const char* firstMissing = nullptr;
    for (size_t i = 0; i < kImageFiles.size(); ++i) {
        std::filesystem::remove(kImageFiles[i]);
        // One file in 16 is missing; once the input runs dry, every file is there and empty.
        if ((input.Take<uint8_t>() & 0x0F) == 0x0F) {
            if (firstMissing == nullptr)
                firstMissing = kImageFiles[i];
            continue;
        }
        const auto bytes = input.SizedBytes();
        contents[i].assign(bytes.begin(), bytes.end());
        fuzz::WriteFile(kImageFiles[i], bytes);
    }
    const std::string keys = "0\r \r" + std::string(input.Rest().size() % 2 ? "d" : "a");

    HeadlessHost host;
    host.Type(keys);
    auto machine = std::make_unique<Machine>(host);
    fuzz::StopAfter observer;
    RunOptions options;
    options.observer = &observer;
    options.seed = 1;
    const int status = RunBrakmor(*machine, options);

    if (firstMissing != nullptr) {
        FUZZ_CHECK(status == kFileNotFound);
        FUZZ_CHECK(host.stdoutText() ==
                   Runtime::ErrorReport(kFileNotFound,
                                        std::string("LoadImages, opening ") + firstMissing));
        FUZZ_CHECK(machine->video.mode == VideoMode::Text);
        return 0;
    }
    FUZZ_CHECK(status == 0);
    const GameState& game = machine->game;
    const std::array<const Image*, 6> loaded = {&game.shipImages[0], &game.shipImages[1],
                                                &game.shipImages[2], &game.shipImages[3],
                                                &game.playerImage,   &game.explosionImage};
    for (size_t i = 0; i < kImageFiles.size(); ++i)
        FUZZ_CHECK(*loaded[i] == contents[i]);
    return 0;
}
