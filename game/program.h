// The program flow: start-up, the prompt, loading, the mission text, the paced game loop, the
// result and the end. RunBrakmor is the whole program; a host's main() only calls it.
#pragma once

#include <cstdint>
#include <optional>

#include "game/machine.h"
#include "game/recording.h"

namespace brakmor {

// Game ticks per second of wall time by default; the loop is paced against absolute deadlines
// at this rate. A player may choose another within the bounds.
inline constexpr int64_t kGameTicksPerSecond = 100;
inline constexpr int64_t kMinGameTicksPerSecond = 1;
inline constexpr int64_t kMaxGameTicksPerSecond = 1000;
static_assert(kMaxGameTicksPerSecond == kMaxRecordedPace,
              "a recording's pace is one the loop can run");

// Lets a tool or a test look in between ticks (keys by tick, stopping early, pictures).
class TickObserver {
public:
    virtual void BeforeTick(Machine& machine, int32_t tick) = 0;
    virtual void AfterTick(Machine& machine, int32_t tick) = 0;

protected:
    ~TickObserver() = default;
};

struct RunOptions {
    TickObserver* observer = nullptr;
    std::optional<uint32_t> seed;  // instead of the time of day
    // Writes the game as it is played: the prompt line, the seed, the keys read by tick.
    RecordingWriter* recorder = nullptr;
    // Plays a recorded game: its prompt line, seed and keys take the place of the keyboard's,
    // which gives only Esc until the game ends.
    const Recording* replay = nullptr;
    // Game ticks a second, kMinGameTicksPerSecond to kMaxGameTicksPerSecond.
    int64_t ticksPerSecond = kGameTicksPerSecond;
};

// Runs the program on the machine's host from start-up to the closing sequence and returns the
// exit status. The machine's records are left as the program ended, for inspection.
int RunBrakmor(Machine& machine, const RunOptions& options = {});

void ProgramFlow(Machine& machine, const RunOptions& options);
void LoadImages(Machine& machine);
void ShowIntro(Machine& machine);
void OpenGraphics(Machine& machine);

}  // namespace brakmor
