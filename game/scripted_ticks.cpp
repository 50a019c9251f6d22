// A scripted game's keys and end; see scripted_ticks.h.
#include "game/scripted_ticks.h"

#include "game/machine.h"

namespace brakmor {

// Takes the script by value so that each code string can be moved into the map; the script need
// not be in tick order.
void ScriptedTicks::AddKeys(std::vector<KeyAtTick> script) {
    for (KeyAtTick& key : script)
        keys.emplace(key.tick, std::move(key.codes));
}

void ScriptedTicks::BeforeTick(Machine& machine, int32_t tick) {
    // Keys given for the same tick are typed in the order they were added, since a multimap keeps
    // equal keys in insertion order.
    const auto [first, last] = keys.equal_range(tick);
    for (auto it = first; it != last; ++it)
        Type(it->second);
    if (beforeTick)
        beforeTick(machine, tick);
}

void ScriptedTicks::AfterTick(Machine& machine, int32_t tick) {
    ticksPlayed = tick;
    if (afterTick)
        afterTick(machine, tick);
    // Tested after the callback, which thus sees the last tick too and may still set lastTick to
    // this one.
    if (tick == lastTick)
        machine.runtime.Halt(0);
}

}  // namespace brakmor
