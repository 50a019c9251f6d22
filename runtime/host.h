// The host: everything the game core needs from the machine it runs on, and nothing more.
//
// The core (run-time, display, music, game) never talks to a window system, a clock or a sound
// device directly; it goes through this interface. Four hosts implement it (hosts/): the SDL2
// host for players, the web host in a browser page, the headless host that tests and the runner
// tool drive with virtual time, and the offline host that renders the speaker for the sound
// tools. What they share above this seam (the key queue, the pause, frames) is hosts/support/.
//
// Threads: every call comes from the game thread, except SpeakerOn/SpeakerOff, which the
// periodic tick also makes on its own thread of control (the seam: music/music_player.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/video.h"

namespace brakmor {

// What the console is reading: devices that are not a keyboard (a gamepad) type what fits it.
enum class ConsoleWait {
    Keys,         // single keys, or nothing in particular
    Line,         // a line that is thrown away
    Number,       // a line with a number, nothing but blanks typed on it yet
    NumberTyped,  // a line with a number, something typed on it
};

// Where a host delivers what the user did: PC key codes (an extended key arrives as 0 and then
// its scan code) and requests to stop the program (Ctrl+Break, Ctrl+C, window closed, signals).
class InputSink {
public:
    virtual void Key(uint8_t code) = 0;
    virtual void Break() = 0;
    // A host hands over keys only while there is room, and keeps the rest for later calls; a
    // break goes over at once (hosts/support/key_queue.h).
    virtual bool HasKeyRoom() const = 0;
    virtual ConsoleWait Waiting() const { return ConsoleWait::Keys; }

protected:
    ~InputSink() = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Screen. The host keeps a view of the video memory it is given once, and shows its active
    // screen whenever it changed and a frame is due; Present never holds the caller up for a
    // frame, and the host also presents during its waits.
    virtual void AttachVideo(const Video& video) = 0;
    virtual void Present() = 0;

    // Input. PumpInput hands over what arrived since the last call, keys as long as the sink
    // has room for them. WaitForInput blocks until input arrives or the timeout passes, keeping
    // the window alive meanwhile.
    virtual void PumpInput(InputSink& sink) = 0;
    virtual void WaitForInput(int64_t timeoutMicros) = 0;

    // Time: a monotonic clock in microseconds, a wait for an absolute deadline on it, and the
    // wall-clock time of day.
    virtual int64_t NowMicros() = 0;
    virtual void SleepUntil(int64_t deadlineMicros) = 0;
    virtual TimeOfDay LocalTime() = 0;

    // The process's own output channels, apart from the text console.
    virtual void WriteStdout(std::string_view bytes) = 0;
    virtual void WriteStderr(std::string_view bytes) = 0;

    // Handlers for Ctrl+C and termination signals: installed when the console starts, given
    // back by the closing sequence.
    virtual void InstallBreakHandlers() = 0;
    virtual void RestoreBreakHandlers() = 0;

    // The PC speaker as the music player's port model drives it (music/speaker_ports.h).
    // SpeakerOn starts a fresh square wave of 1193180 / divisor Hz (a divisor of 0 counts as
    // 65536), high first, in place of any tone; SpeakerOff falls silent. Both come from the tick
    // and from the game thread; each call is applied whole, from the next sample the host plays
    // (or, on a tick that the host runs on its sample clock, from that tick's own sample).
    virtual void SpeakerOn(uint16_t divisor) = 0;
    virtual void SpeakerOff() = 0;

    // The PC timer tick, every 65536 / 1193180 s: the host runs `tick` on a thread of control of
    // its own (a sound device's sample clock, a timer thread, or virtual time) by the rules of
    // the seam in music/music_player.h.
    virtual void StartPeriodicTick(std::function<void()> tick) = 0;
    virtual void StopPeriodicTick() = 0;
};

// The PC's timer: its input clock, and the tick it raises every 65536 counts, about 54.9 ms.
inline constexpr int64_t kPcTimerHz = 1193180;
inline constexpr int64_t kPcTimerTickNanos = 65536LL * 1'000'000'000LL / kPcTimerHz;
inline constexpr int64_t kPcTimerTickMicros = kPcTimerTickNanos / 1000;

}  // namespace brakmor
