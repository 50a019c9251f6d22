// The web host: the machine in a browser page, through Emscripten. It joins the parts of the
// host: the canvas (web_screen.h: the active screen at 640x350 pixels, shown at 4:3 with hard
// pixel edges), the keys and pads (web_input.h), the PC speaker and the timer tick through Web
// Audio (web_speaker.h); the program's own output goes into the page under the canvas. The key
// queue, the pause's rules and the frame decisions are those of every host (hosts/support). The
// page's calls into the host are web_exports.cpp, the host's into the page web_page.h.
//
// A page has one thread. The program's blocking waits (a key read, a delay, the paced loop)
// yield to the browser through Asyncify, and everything else happens in those yields or in the
// browser's callbacks into this host while the program is suspended in one of them:
//  - keydown queues key codes (WebInput::OnKey) and wakes a wait for input;
//  - in play the paced loop's waits end on the page's animation frames: each frame the program
//    takes the game ticks that have fallen due and draws their picture in that frame, so that
//    the page wakes once a frame and not for every game tick as well;
//  - otherwise each animation frame draws the screen if it changed (OnAnimationFrame);
//  - the waits and the input pumps render the speaker's samples up to now, and the 18.2 Hz timer
//    tick runs inside that render at its own samples, as on the desktop's sound card
//    (hosts/web/web_sound.h): the PC's interrupt, placed between the program's steps. The
//    samples go to the page's audio worklet when the program yields.
// So nothing here is shared between threads; the tick slot's lock is never contended.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "hosts/support/host_pause.h"
#include "hosts/web/web_input.h"
#include "hosts/web/web_screen.h"
#include "hosts/web/web_speaker.h"
#include "runtime/host.h"
#include "runtime/video.h"

namespace brakmor {

class WebHost final : public Host, private PauseHold {
public:
    // The sound starts at the page's volume and mute.
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The host the page's calls reach, or null.
    static WebHost* active();

    // The page's callbacks, made while the program waits.
    WebInput& input() { return input_; }
    WebSpeaker& speaker() { return speaker_; }
    // An animation frame: returns whether the program's wait for it ends (the page then resumes
    // the program, which draws the frame); otherwise the screen is drawn here if it changed.
    bool OnAnimationFrame();
    // The page's pause requests: the page hidden or left pauses, a click resumes (keys are
    // WebInput's). A pause holds the program inside the host's next call, with its clock, the
    // timer tick and the sound standing still and the picture dimmed, as on the desktop.
    void RequestPause() { input_.pause().OnLookedAway(); }
    void RequestResume() { input_.pause().OnClick(); }

    void SetMusicIdleCheck(std::function<bool()> musicIdle) {
        speaker_.SetMusicIdleCheck(std::move(musicIdle));
    }
    void TypeCodes(std::string_view codes) { input_.TypeCodes(codes); }
    void KeepSound() { speaker_.KeepSound(); }
    // Draws what the screen shows now, whether or not a frame is due: the last picture before
    // the program ends, or the one a test looks at.
    void DrawNow();
    const WebScreen& screen() const { return screen_; }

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
    enum class WaitFor { Deadline, Input, Frame };
    // Holds the program while a pause is wanted; after a break in a pause, for good.
    void HoldWhilePaused() { input_.pause().Hold(*this); }
    // PauseHold: on the page's clock, the waits yielding to the browser.
    int64_t HostMicros() override;
    void Freeze() override;
    void WaitARound() override;
    void Thaw() override;

    // Waits until `deadlineMicros`, or until input arrives; the timer ticks that fall due
    // meanwhile run on time, and the picture goes out as frames come.
    void Wait(int64_t deadlineMicros, WaitFor what);
    void RenderSound() { speaker_.RenderUntil(NowNanos()); }
    int64_t PageNanos() const;  // the page's clock since the host began
    int64_t NowNanos() const;   // the program's clock, which stands still in a pause

    WebScreen screen_;
    WebInput input_;
    WebSpeaker speaker_;
    const Video* video_ = nullptr;
    double epochMillis_ = 0.0;
    // While the program waits for an animation frame: the deadline of its wait.
    int64_t frameWaitDeadline_ = -1;
    bool frameOpen_ = false;  // woken by an animation frame, which it has yet to draw
};

}  // namespace brakmor
