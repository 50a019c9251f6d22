// The SDL host's events and waits: fetching what the window system has, turning key presses and
// text into queued PC key codes and breaks, handing them to the program, and the waits, which
// sleep on the window system's events and present frames while they wait. Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "hosts/player/sound_control.h"
#include "hosts/sdl/sdl_clock.h"
#include "hosts/sdl/sdl_gamepads.h"
#include "hosts/sdl/sdl_video.h"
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

    // The pause as the user asked for it: P, F1, Pause, the pad's Start, the window losing the
    // focus or being minimised, the pad in use unplugged; then any key, click or pad button
    // resumes, and is not typed. The waits above return early once paused; the host holds the
    // machine meanwhile and waits here, one round at a time, for the pause to end.
    bool paused() const { return paused_; }
    // A break waits to be handed over, or has been: either way the program ends, unheld.
    bool HasBreak() const;
    void WaitWhilePaused();
    // After a pause: tells the game where the pad points now, if it moved meanwhile.
    void ResyncGamepad();

    // The sound device SDL reported gone since the last call (0: none).
    uint32_t TakeRemovedAudioDevice() { return std::exchange(removedAudioDevice_, 0u); }

    // Ends a wait on the window system's events; any thread may call it.
    static void WakeWaits();

    // In play the arrows, Space and upper-case a/d/w type the game's own keys
    // (hosts/player/play_keys.h); on by default.
    void SetExtraKeys(bool on) { extraKeys_ = on; }
    // The host's own keys: the sound controls, and a note that the player changed what the
    // settings keep (the sound, fullscreen).
    std::function<void(SoundKey)> onSoundKey;
    std::function<void()> onFullscreenToggled;

private:
    // One thing the user did, in the order it happened: a key code or a break.
    struct InputItem {
        bool isBreak = false;
        uint8_t code = 0;
    };

    // Keys the program leaves untaken wait here up to this many; more are dropped, as a full
    // PC keyboard buffer drops them. A fixed ring, so that polling never allocates.
    static constexpr size_t kMaxQueuedKeys = 256;

    void DrainEvents();
    // Turns the display's going away (sdl_x11.h) into one break.
    void NoteLostDisplay();
    void HandleEvent(const SDL_Event& event);
    void QueueCodes(const uint8_t* codes, int count);
    // A key's codes as the game is to read them: the extras translated in play.
    void QueueKey(const uint8_t* codes, int count);
    void QueueBreak();
    void HandlePadKeys(const PadKeys& keys);
    PadContext PadContextNow() const;
    bool HasInput() const;
    InputItem& Item(size_t index) { return queue_[(queueStart_ + index) % queue_.size()]; }
    // Waits for one event until `wakeMicros` at the latest (whole milliseconds) and handles it.
    void WaitForEventUntil(int64_t wakeMicros);

    SdlVideo& video_;
    const MonotonicClock& clock_;
    std::array<InputItem, kMaxQueuedKeys> queue_{};
    size_t queueStart_ = 0;
    size_t queueSize_ = 0;
    int64_t lastPumpMicros_ = std::numeric_limits<int64_t>::min() / 2;
    uint32_t closeTimestamp_ = 0;  // SDL time of a window close whose quit event is due
    bool paused_ = false;
    bool brokenOff_ = false;  // a break has gone to the program
    bool displayLostSeen_ = false;
    uint32_t removedAudioDevice_ = 0;
    bool swallowText_ = false;  // the text of the key press just seen must not be typed
    bool extraKeys_ = true;
    ConsoleWait consoleWait_ = ConsoleWait::Keys;  // as the program's sink last said
    SdlGamepads gamepads_;
};

}  // namespace brakmor
