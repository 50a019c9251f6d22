// A scripted game's side of the tick loop, shared by every host that plays one (brakmor-run and
// the tests on the headless host, the page's tests in the browser): it hands keys to the host
// before the ticks they are given for, lets its user look in around each tick, and ends the
// program after a given tick.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/program.h"
#include "game/recording.h"

namespace brakmor {

class ScriptedTicks : public TickObserver {
public:
    std::multimap<int32_t, std::string> keys;  // codes waiting before the tick's key step
    std::function<void(Machine&, int32_t)> beforeTick;
    std::function<void(Machine&, int32_t)> afterTick;
    int32_t lastTick = 0;  // 0: play to the end
    int32_t ticksPlayed = 0;

    // Adds the keys of a key script (ParseKeyScript).
    void AddKeys(std::vector<KeyAtTick> script);

    void BeforeTick(Machine& machine, int32_t tick) final;
    void AfterTick(Machine& machine, int32_t tick) final;

protected:
    ~ScriptedTicks() = default;
    // Queues `codes` with the host, to be read from the key step on.
    virtual void Type(std::string_view codes) = 0;
};

}  // namespace brakmor
