// The web host's clock and waits: performance.now(), held by the pause; the waits yield to the
// browser through Asyncify in slices short enough for the sound, running the timer tick and an
// overdue frame as they go.
#include <emscripten.h>

#include <algorithm>

#include "hosts/support/time_of_day.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"

namespace brakmor {
namespace {

// A wait yields at least this often, so that the audio worklet gets its samples in small
// slices and can play them with little delay.
constexpr int64_t kSoundSliceMicros = 20'000;

}  // namespace

int64_t WebHost::PageNanos() const {
    return static_cast<int64_t>((emscripten_get_now() - epochMillis_) * 1e6);
}

int64_t WebHost::NowNanos() const {
    const int64_t nanos = PageNanos();
    if (pause_.holding()) {
        return pause_.GameMicros(nanos / 1000) * 1000;
    }
    return nanos - pause_.heldMicros(nanos / 1000) * 1000;
}

int64_t WebHost::NowMicros() {
    return NowNanos() / 1000;
}

void WebHost::SleepUntil(int64_t deadlineMicros) {
    Wait(deadlineMicros, false);
}

void WebHost::Wait(int64_t deadlineMicros, bool forInput) {
    for (;;) {
        HoldWhilePaused();
        if (pause_.ending()) {
            return;
        }
        RenderSound();
        const int64_t now = NowMicros();
        // The page draws on its animation frames; when it gets none (a hidden tab), a wait
        // still puts a changed screen out now and then, so the canvas is never far behind.
        if (cadence_.Overdue(now) && FrameWanted(now)) {
            Draw(now);
        }
        RequestFrameIfWanted(now);
        if (now >= deadlineMicros || (forInput && !keys_.empty())) {
            return;
        }
        HandOverSound();
        // While something sounds or is to sound, the wait wakes for the timer tick and hands
        // the samples over in small slices; in silence the timer ticks that fall due meanwhile
        // have nothing to do, and run when it wakes.
        int64_t wake = deadlineMicros;
        if (!SoundQuiet()) {
            wake = std::min(wake, now + kSoundSliceMicros);
            const int64_t nextTimerTick = sound_.NextTimerTickNanos();
            if (nextTimerTick >= 0) {
                wake = std::min(wake, (nextTimerTick + 999) / 1000);
            }
        }
        // The browser's timer counts whole milliseconds: rounded up, the wait wakes once, at
        // most a millisecond late, where the rest of a millisecond left to the browser's
        // quickest turns would spin through it. The paced loop keeps its absolute deadlines.
        const int64_t millis = (std::max<int64_t>(wake - now, 0) + 999) / 1000;
        page_wait(static_cast<double>(millis), forInput ? 1 : 0);
    }
}

TimeOfDay WebHost::LocalTime() {
    return LocalTimeOfDay();
}

}  // namespace brakmor
