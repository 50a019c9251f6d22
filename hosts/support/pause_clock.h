// The pause of the machine under the game, as its clock sees it: while the machine is paused
// the game's clock stands still, and afterwards it goes on from where it stood, so that a loop
// paced on it neither bursts to catch up nor skips a stretch. HostPause (host_pause.h) keeps one
// for every host, on the host's own clock (the monotonic clock, the page's, or virtual time);
// whatever else stands still during a pause (the timer tick, the speaker) the host holds.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <limits>

namespace brakmor {

class PauseClock {
public:
    bool paused() const { return paused_; }
    // Microseconds the game has been kept from seeing, counting a pause still in progress.
    int64_t heldMicros(int64_t hostMicros) const {
        return paused_ ? heldBefore_ + (hostMicros - pausedAt_) : heldBefore_;
    }

    void Pause(int64_t hostMicros) {
        if (!paused_) {
            paused_ = true;
            pausedAt_ = hostMicros;
        }
    }
    void Resume(int64_t hostMicros) {
        if (paused_) {
            paused_ = false;
            heldBefore_ += hostMicros - pausedAt_;
        }
    }

    // The game's time at a time of the host's clock: it stands still while paused.
    int64_t GameMicros(int64_t hostMicros) const {
        return (paused_ ? pausedAt_ : hostMicros) - heldBefore_;
    }
    // The host's time at which the game's clock reaches `gameMicros`, if no pause comes
    // between; while paused, never.
    int64_t HostMicros(int64_t gameMicros) const {
        if (paused_) {
            return std::numeric_limits<int64_t>::max();
        }
        if (gameMicros > std::numeric_limits<int64_t>::max() - heldBefore_) {
            return std::numeric_limits<int64_t>::max();
        }
        return gameMicros + heldBefore_;
    }

private:
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    int64_t heldBefore_ = 0;  // the length of every pause that has ended
};

}  // namespace brakmor
