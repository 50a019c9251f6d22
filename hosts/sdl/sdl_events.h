// The SDL host's events and waits: fetching what the window system has, translating key presses,
// text, clicks, window and pad events into the key queue and the pause every host shares
// (hosts/support), handing the keys to the program, and the waits, which sleep on the window
// system's events and present frames while they wait. Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "hosts/sdl/sdl_clock.h"
#include "hosts/sdl/sdl_gamepads.h"
#include "hosts/sdl/sdl_video.h"
#include "hosts/support/end_screen.h"
#include "hosts/support/host_pause.h"
#include "hosts/support/key_queue.h"
#include "hosts/user/sound_control.h"
#include "runtime/host.h"

union SDL_Event;

namespace brakmor {

class SdlEvents {
public:
    // Needs the window open; keeps it until destroyed.
    SdlEvents(SdlVideo& video, const MonotonicClock& clock);
    ~SdlEvents();
    SdlEvents(const SdlEvents&) = delete;
    SdlEvents& operator=(const SdlEvents&) = delete;

    void PumpInput(InputSink& sink);
    void WaitForInput(int64_t timeoutMicros);
    void SleepUntil(int64_t deadlineMicros);

    // The pause, told what the user did: P, F1, Pause, the pad's Start, the window losing the
    // focus or being minimised, the pad in use unplugged pause; any key, click or pad button
    // resumes, and is not typed. The waits above return early once a pause is wanted; the host
    // holds the machine meanwhile and waits here, one round at a time, for the pause to end.
    HostPause& pause() { return pause_; }
    void WaitWhilePaused();
    // A signal that arrived becomes a break in the queue, and ends a pause.
    void TakeSignals();
    // After a pause: tells the game where the pad points now, if it moved meanwhile.
    void ResyncGamepad();

    // The sound device SDL reported gone since the last call (0: none).
    uint32_t TakeRemovedAudioDevice() { return std::exchange(removedAudioDevice_, 0u); }

    // Ends a wait on the window system's events; any thread may call it.
    static void WakeWaits();

    // The end screen (hosts/support/end_screen.h), from `nowMicros` on: the keys still waiting
    // are dropped, a key press is a choice there and types nothing, the window's own keys act
    // as ever, and nothing pauses. WaitForEndChoice waits for the choice, drawing frames;
    // closing the window is Quit, a break (Ctrl+C, a signal) is Break. EndScreenDone goes back
    // to play.
    void BeginEndScreen(int64_t nowMicros);
    EndChoice WaitForEndChoice();
    void EndScreenDone();

    // In play the arrows, Space and upper-case a/d/w type the game's own keys
    // (hosts/user/play_keys.h); on by default.
    void SetExtraKeys(bool on) { extraKeys_ = on; }
    // The host's own keys: the sound controls, and a note that the user changed what the
    // settings keep (the sound, fullscreen).
    std::function<void(SoundKey)> onSoundKey;
    std::function<void()> onFullscreenToggled;

private:
    void DrainEvents();
    // Turns the display's going away (sdl_x11.h) into one break.
    void NoteLostDisplay();
    void HandleEvent(const SDL_Event& event);
    void QueueBreak();
    // A key's codes as the game is to read them: the extras translated in play.
    void QueueKey(std::span<const uint8_t> codes);
    void HandlePadKeys(const PadKeys& keys);
    PadContext PadContextNow() const;
    bool HasInput() const;
    // Waits for one event until `wakeMicros` at the latest (whole milliseconds) and handles it.
    void WaitForEventUntil(int64_t wakeMicros);

    SdlVideo& video_;
    const MonotonicClock& clock_;
    KeyQueue keys_;
    HostPause pause_;
    int64_t lastPumpMicros_ = std::numeric_limits<int64_t>::min() / 2;
    uint32_t closeTimestamp_ = 0;  // SDL time of a window close whose quit event is due
    bool displayLostSeen_ = false;
    uint32_t removedAudioDevice_ = 0;
    bool swallowText_ = false;  // the text of the key press just seen must not be typed
    bool extraKeys_ = true;
    ConsoleWait consoleWait_ = ConsoleWait::Keys;  // as the program's sink last said
    SdlGamepads gamepads_;
    std::optional<EndScreenKeys> endKeys_;  // at the end screen
    EndChoice endChoice_ = EndChoice::None;
};

}  // namespace brakmor
