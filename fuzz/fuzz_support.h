// Shared by the fuzz targets: a private scratch folder as the current folder, files written
// into it, a display on the headless host, and the way a target reports a broken property: a
// message and an abort, which libFuzzer and the replay runner both report as a failure with the
// input that caused it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "display/crt.h"
#include "display/graph.h"
#include "hosts/headless/headless_host.h"

namespace brakmor::fuzz {

// Makes a fresh folder the current folder for the rest of the process, with a valid driver file
// of the standard palette in it; the folder goes at exit.
void EnterScratchFolder();

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The console and the graphics surface on a fresh headless host, without the rest of a machine.
struct Display {
    HeadlessHost host;
    Runtime runtime{host};
    std::unique_ptr<Video> video = std::make_unique<Video>();
    Crt crt{runtime, *video};
    Graph graph{runtime, *video, crt};

    // Runs `body` with the console started, as a program would; returns the exit status.
    int Run(const std::function<void()>& body);
    // Opens the screen with the driver file of the current folder; true if it opened.
    bool OpenScreen();
};

[[noreturn]] void Fail(std::string_view what, std::string_view file, int line);

}  // namespace brakmor::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::brakmor::fuzz::Fail(#condition, __FILE__, __LINE__))
