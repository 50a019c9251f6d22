// A scripted game on the headless host, shared by brakmor-run and the tests: it types the prompt
// line and a key for the mission text, hands keys over before the ticks they are given for, lets
// its user look in after each tick, and stops after a given tick. Also the one reader of the
// text screen that both print and compare.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "game/program.h"
#include "hosts/headless/headless_host.h"

namespace brakmor {

// A row of the text screen as it stands, in code page 437, trailing blanks removed.
std::string TextRow(const Video& video, int row);
// The whole text screen in UTF-8, one line per row.
std::string TextScreenUtf8(const Video& video);

class ScriptedRun : public TickObserver {
public:
    std::multimap<int32_t, std::string> keys;  // codes waiting before the tick's key step
    std::function<void(Machine&, int32_t)> beforeTick;
    std::function<void(Machine&, int32_t)> afterTick;
    int32_t lastTick = 0;  // 0: play to the end
    int32_t ticksPlayed = 0;
    std::optional<uint32_t> seed = 1;  // nothing: from the time of day
    int64_t ticksPerSecond = kTicksPerSecond;
    std::string missionKey = " ";
    int64_t typedAtMicros = 0;  // when the prompt's answer and the mission key arrive
    HeadlessHost::WhenStarved whenStarved = HeadlessHost::WhenStarved::Enter;
    RecordingWriter* recorder = nullptr;
    // A replay brings its own prompt line, seed and keys; `keys` and `seed` are then unused.
    const Recording* replay = nullptr;

    // Runs the program on `machine`, whose host is `host`; `prompt` is in code page 437.
    int Play(HeadlessHost& host, Machine& machine, const std::string& prompt = "0");

    void BeforeTick(Machine& machine, int32_t tick) final;
    void AfterTick(Machine& machine, int32_t tick) final;

private:
    HeadlessHost* host_ = nullptr;
};

}  // namespace brakmor
