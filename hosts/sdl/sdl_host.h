// The SDL2 host: the machine the user sees and hears. It joins the host's parts, each in files
// of its own: the window (sdl_video), the events, keys and waits (sdl_events, sdl_keyboard), the
// process's output and signals (sdl_process), the PC speaker on the sound device (sdl_audio) and
// the 18.2 Hz timer tick (runtime/periodic_tick). The game core knows it only through Host, and
// SDL's own headers stay out of this one.
//
// Threads:
//  - The game thread makes every call except those named below, and alone touches the video,
//    the events and the saved signal handlers.
//  - The timer tick runs in `audio_`'s device callback, or on `timerTick_`'s thread without a
//    device or once the device has gone away in play: the seam in music/music_player.h.
//  - The signal handlers (any thread) only set a lock-free atomic flag that PumpInput and
//    WaitForInput turn into a break, and write a byte to a pipe whose reader thread wakes the
//    wait on the window system's events (sdl_process).
//
// A pause (hosts/support/host_pause.h, told by SdlEvents) holds the game thread inside the host's
// next call, holds the timer tick and the sound, and stops the clock the game reads; a break ends
// the hold at once and the machine stays held while the program ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_clock.h"
#include "hosts/sdl/sdl_events.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_video.h"
#include "hosts/user/settings.h"
#include "hosts/user/sound_control.h"
#include "runtime/host.h"
#include "runtime/periodic_tick.h"

namespace brakmor {

// The title of the box that shows an error report where the window cannot.
inline constexpr const char* kReportTitle = "Brakmor: Fehler";

// Shows `text` in a message box over `owner` (none: no window could open) until the player
// closes it. A break signal meanwhile ends the box, and this returns: the program then ends with
// its own status, as it would have after the box. Call with the program's break handlers not
// installed: the box installs its own for the while.
bool ShowReportBox(SDL_Window* owner, const std::string& text);

class SdlHost final : public Host, private PauseHold {
public:
    // The window, the sound and the keys start as the user left them (`start`).
    explicit SdlHost(const UserSettings& start = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void AttachVideo(const Video& video) override;
    void Present() override;

    void PumpInput(InputSink& sink) override;
    void WaitForInput(int64_t timeoutMicros) override;

    int64_t NowMicros() override;
    void SleepUntil(int64_t deadlineMicros) override;
    TimeOfDay LocalTime() override;

    void WriteStdout(std::string_view bytes) override;
    void WriteStderr(std::string_view bytes) override;

    void InstallBreakHandlers() override;
    void RestoreBreakHandlers() override;

    void SpeakerOn(uint16_t divisor) override;
    void SpeakerOff() override;

    void StartPeriodicTick(std::function<void()> tick) override;
    void StopPeriodicTick() override;

    // What the user changes with the host's own keys (F9, F10, F11, Alt+Enter), after the
    // change; game thread.
    std::function<void()> onSettingsChange;
    // The game's graphics screen has closed: the game came to its end (a game broken off
    // never closes it). Game thread, once.
    std::function<void()> onGraphicsClosed;
    // The settings as the user has them now: the window, fullscreen and the sound.
    void SaveCurrent(UserSettings& settings) const;
    // The window opened where the settings said; false when it had to go elsewhere.
    bool placedAsSaved() const { return video_.placedAsSaved(); }
    // The line that stays on the result screen, below the game's own (code page 437).
    void KeepResultNote(const std::string& text);
    // What the program wrote to standard output and standard error (the last 4 KiB): an error
    // report, or the graphics library's message.
    const std::string& reportWritten() const { return reportWritten_; }
    // Shows `text` in a message box over the window and waits until it is closed; false if
    // there is none to be had.
    bool ShowReport(const std::string& text);

    // After the program's end, the window kept (hosts/support/end_screen.h): shows the report
    // and its German line (`advice`, UTF-8) under the final text screen with the choice on its
    // last row, and waits for the player's choice; signals are breaks meanwhile.
    EndChoice AwaitEndChoice(std::string_view report, std::string_view advice);
    // A new game begins on this host: what was kept for the last one goes.
    void PrepareNextGame();

private:
    void HoldWhilePaused();
    void HandleSoundKey(SoundKey key);
    void WatchScreenMode();
    void KeepReport(std::string_view bytes);
    void KeepTimerTickOffLostDevice();
    // PauseHold: on the monotonic clock, waiting on the window system's events.
    int64_t HostMicros() override { return clock_.NowMicros(); }
    void Freeze() override;
    void WaitARound() override { events_.WaitWhilePaused(); }
    void Thaw() override;

    // Declared in the order they start; SDL itself goes with the video, last.
    MonotonicClock clock_;
    SdlVideo video_{clock_};
    SdlEvents events_{video_, clock_};
    BreakSignals breakSignals_{&SdlEvents::WakeWaits};

    std::unique_ptr<SdlAudio> audio_;
    PeriodicTick timerTick_;
    std::function<void()> timerTickOnDevice_;  // while the sound device clocks it
    HostPause& pause_ = events_.pause();
    SoundLevel sound_;
    std::string reportWritten_;
    bool sawGraphics_ = false;
    bool graphicsClosed_ = false;
};

}  // namespace brakmor
