// A scripted game on the headless host, shared by brakmor-run and the tests: it types the prompt
// line and a key for the mission text, and plays the keys, looks and end of ScriptedTicks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/program.h"
#include "game/scripted_ticks.h"
#include "hosts/headless/headless_host.h"
#include "hosts/support/screen_text.h"

namespace brakmor {

class ScriptedRun : public ScriptedTicks {
public:
    std::optional<uint32_t> seed = 1;  // nothing: from the time of day
    int64_t ticksPerSecond = kGameTicksPerSecond;
    std::string missionKey = " ";
    int64_t typedAtMicros = 0;  // when the prompt's answer and the mission key arrive
    HeadlessHost::WhenStarved whenStarved = HeadlessHost::WhenStarved::Enter;
    RecordingWriter* recorder = nullptr;
    // A replay brings its own prompt line, seed and keys; `keys` and `seed` are then unused.
    const Recording* replay = nullptr;

    // Runs the program on `machine`, whose host is `host`; `prompt` is in code page 437.
    int Play(HeadlessHost& host, Machine& machine, const std::string& prompt = "0");

private:
    void Type(std::string_view codes) override { host_->Type(codes); }

    HeadlessHost* host_ = nullptr;
};

}  // namespace brakmor
