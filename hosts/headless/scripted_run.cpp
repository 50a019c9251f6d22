// The scripted game and the text-screen reader.
#include "hosts/headless/scripted_run.h"

#include "runtime/cp437.h"

namespace brakmor {

std::string TextRow(const Video& video, int row) {
    std::string line;
    for (int column = 1; column <= kTextColumns; ++column) {
        line += static_cast<char>(video.text.At(column, row).character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string TextScreenUtf8(const Video& video) {
    std::string out;
    for (int row = 1; row <= kTextRows; ++row) {
        out += Cp437ToUtf8(TextRow(video, row)) + "\n";
    }
    return out;
}

int ScriptedRun::Play(HeadlessHost& host, Machine& machine, const std::string& prompt) {
    host.SetWhenStarved(whenStarved);
    if (replay == nullptr)
        host.TypeAt(typedAtMicros, prompt + "\r" + missionKey);
    host_ = &host;
    RunOptions options;
    options.observer = this;
    options.seed = seed;
    options.recorder = recorder;
    options.replay = replay;
    options.ticksPerSecond = ticksPerSecond;
    return RunBrakmor(machine, options);
}

}  // namespace brakmor
