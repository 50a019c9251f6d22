// The scripted game.
#include "hosts/headless/scripted_run.h"

namespace brakmor {

// Queues the typed answers and hands itself over as observer before calling RunBrakmor; `host_`
// must be set by then, since Type writes through it.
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
