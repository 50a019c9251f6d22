// The web host: the machine in a browser page, through Emscripten. The active screen goes onto
// a <canvas> (640x350 pixels, shown at 4:3 with hard pixel edges), keydown events become PC key
// codes, time is performance.now(), the program's own output goes into the page under the
// canvas, and the PC speaker plays through Web Audio. The key queue, the pause's rules and the
// frame decisions are those of every host (hosts/support); this host translates the page's
// events into them and their answers into the page's drawing, sound and waits. Its files:
// web_screen.cpp, web_input.cpp (keys), web_pause.cpp, web_time.cpp (the clock and the waits),
// web_speaker.cpp (the timer tick and the sound), web_exports.cpp (the page's calls into it), and
// web_page.h (its calls into the page).
//
// A page has one thread. The program's blocking waits (a key read, a delay, the paced loop)
// yield to the browser through Asyncify, and everything else happens in those yields or in the
// browser's callbacks into this host while the program is suspended in one of them:
//  - keydown queues key codes (OnKey) and wakes a wait for input;
//  - each animation frame draws the screen if it changed (OnAnimationFrame);
//  - the waits and the input pumps render the speaker's samples up to now (RenderSound), and
//    the 18.2 Hz timer tick runs inside that render at its own samples, as on the desktop's
//    sound card (hosts/web/web_sound.h): the PC's interrupt, placed between the program's
//    steps. The samples go to the page's audio worklet when the program yields.
// So nothing here is shared between threads; the tick slot's lock is never contended.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/gamepad/gamepad_map.h"
#include "hosts/support/frames.h"
#include "hosts/support/host_pause.h"
#include "hosts/support/key_queue.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_sound.h"
#include "runtime/host.h"
#include "runtime/video.h"

namespace brakmor {

class WebHost final : public Host, private PauseHold {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The host the page's calls reach, or null.
    static WebHost* active();

    // The page's callbacks, made while the program waits.
    // Returns the PcKeyInput's preventDefault.
    bool OnKey(const BrowserKey& key);
    void OnAnimationFrame();

    // The page's pause requests: the page hidden or left pauses, a click resumes (keys are
    // OnKey's). A pause holds the program inside the host's next call, with its clock, the
    // timer tick and the sound standing still and the picture dimmed, as on the desktop.
    void RequestPause() { pause_.OnLookedAway(); }
    void RequestResume() { pause_.OnClick(); }

    // A pad's control changed, in the browser's standard mapping: a button (index into
    // Gamepad.buttons) went down or up, or an axis (Gamepad.axes) moved to `position`, -1 to 1.
    // It types what the desktop's pad types (hosts/gamepad/gamepad_map.h).
    enum class PadChange { ButtonDown, ButtonUp, Axis };
    void OnPad(PadChange change, int index, double position);
    // The pad in use went away: nothing of it is held any more, and the game pauses.
    void OnPadLost();

    // Whether the music player has nothing to play: with that and the speaker off, the waits
    // need not wake for the sound, and sleep until input or their deadline.
    void SetMusicIdleCheck(std::function<bool()> musicIdle) { musicIdle_ = std::move(musicIdle); }

    // Keys as a script types them (the test page's keys by game tick), behind any waiting.
    void TypeCodes(std::string_view codes);
    // Draws what the screen shows now, whether or not a frame is due: the last picture before
    // the program ends, or the one a test looks at.
    void DrawNow();
    // The text screen's 25 lines in UTF-8, trailing blanks cut; for tests and the page.
    std::string ScreenText() const;
    // Keeps every sample the speaker plays from now on (up to a minute), for the tests.
    void KeepSound() { keepSound_ = true; }
    const std::vector<float>& keptSound() const { return keptSound_; }

    struct FrameStats {
        int64_t frames = 0;
        int64_t rowsPut = 0;
        double totalMillis = 0.0;
        double maxMillis = 0.0;
        double firstFrameMillis = -1.0;  // performance.now() of the first picture drawn
    };
    const FrameStats& frameStats() const { return frameStats_; }

    void AttachVideo(const Video& video) override;
    void Present() override;
    void PumpInput(InputSink& sink) override;
    void WaitForInput(int64_t timeoutMicros) override;
    int64_t NowMicros() override;
    void SleepUntil(int64_t deadlineMicros) override;
    TimeOfDay LocalTime() override;
    void WriteStdout(std::string_view bytes) override;
    void WriteStderr(std::string_view bytes) override;
    void InstallBreakHandlers() override {}
    void RestoreBreakHandlers() override {}
    void SpeakerOn(uint16_t divisor) override;
    void SpeakerOff() override;
    void StartPeriodicTick(std::function<void()> tick) override;
    void StopPeriodicTick() override;

private:
    // Holds the program while a pause is wanted; after a break in a pause, for good.
    void HoldWhilePaused() { pause_.Hold(*this); }
    // PauseHold: on the page's clock, the waits yielding to the browser.
    int64_t HostMicros() override;
    void Freeze() override;
    void WaitARound() override;
    void Thaw() override;

    // Waits until `deadlineMicros`, or until input arrives when `forInput`; the timer ticks that
    // fall due meanwhile run on time, and a frame goes out if the page has drawn none for too
    // long.
    void Wait(int64_t deadlineMicros, bool forInput);
    void RenderSound();
    void HandOverSound();
    bool SoundQuiet() const { return !speakerSounding_ && musicIdle_ && musicIdle_(); }
    int64_t PageNanos() const;  // the page's clock since the host began
    int64_t NowNanos() const;   // the program's clock, which stands still in a pause

    bool FrameWanted(int64_t nowMicros) const;
    // Asks the page for an animation frame when the screen changed and none is asked for yet.
    void RequestFrameIfWanted(int64_t nowMicros);
    // Tells the page what the program waits for, when that changed.
    void ReportContext(ConsoleWait wait);
    PadContext CurrentPadContext() const;
    // A pad's keys go in as the desktop's do: Start pauses, any button resumes.
    void HandlePadKeys(const PadKeys& keys);
    void Draw(int64_t nowMicros);
    // Draws `rect` of the active screen, with the cursor, into picture_.
    void DrawRows(const ScreenRect& rect, const CursorMark& cursor,
                  const std::array<uint32_t, kPaletteSize>& colours);

    const Video* video_ = nullptr;
    std::vector<uint32_t> picture_;  // RGBA as the canvas takes it, row by row
    std::vector<uint32_t> shown_;    // what the canvas holds
    ShownPicture shownPicture_;
    FrameCadence cadence_;  // only for its longest gap: the page's animation frames pace it
    FrameStats frameStats_;
    bool frameRequested_ = false;
    int reportedContext_ = -1;

    KeyQueue keys_;
    HostPause pause_;
    GamepadMap pad_;
    ConsoleWait lastWait_ = ConsoleWait::Keys;

    double epochMillis_ = 0.0;

    WebSound sound_;
    bool speakerSounding_ = false;
    std::function<bool()> musicIdle_;
    bool keepSound_ = false;
    std::vector<float> keptSound_;
};

}  // namespace brakmor
