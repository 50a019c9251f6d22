// The web host: its parts joined, its clock and waits, its side of the pause, and the program's
// output channels, which go into the page under the canvas.
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "display/text_cursor.h"
#include "hosts/support/time_of_day.h"
#include "hosts/web/web_page.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

WebHost* activeHost = nullptr;

// A wait yields at least this often while something sounds, so that the audio worklet gets its
// samples in small slices and can play them with little delay.
constexpr int64_t kSoundSliceMicros = 20'000;
// The longest a wait for input sleeps when nothing sounds and no cursor blinks.
constexpr int64_t kLongestQuietWait = 1'000'000;
// A wait for an animation frame ends this long after its deadline when no frame comes (a page
// the browser no longer draws), soon enough for the paced loop not to give up its pace.
constexpr int64_t kFrameWaitSlackMicros = 40'000;

SoundLevel PageSoundLevel() {
    int volume = 100;
    int muted = 0;
    page_sound_level(&volume, &muted);
    return {std::clamp(volume, 0, 100), muted != 0};
}

// The program's output bytes (code page 437, lines ended by CR LF) as UTF-8 lines.
std::string OutputText(std::string_view bytes) {
    std::string text;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            continue;
        }
        text += Cp437ToUtf8(bytes.substr(start, i - start));
        if (i < bytes.size() && bytes[i] == '\n') {
            text += '\n';
        }
        start = i + 1;
    }
    return text;
}

void WriteToPage(std::string_view bytes, bool isError) {
    const std::string text = OutputText(bytes);
    page_write(text.data(), static_cast<int>(text.size()), isError ? 1 : 0);
}

// Whole milliseconds for the browser's timer, rounded up: the wait wakes once, at most a
// millisecond late, where the rest of a millisecond left to the browser's quickest turns would
// spin through it. The paced loop keeps its absolute deadlines.
double WaitMillis(int64_t micros) {
    return static_cast<double>((std::max<int64_t>(micros, 0) + 999) / 1000);
}

}  // namespace

WebHost::WebHost() : speaker_(PageSoundLevel()) {
    epochMillis_ = emscripten_get_now();
    activeHost = this;
}

WebHost::~WebHost() {
    if (activeHost == this) {
        activeHost = nullptr;
    }
}

WebHost* WebHost::active() {
    return activeHost;
}

void WebHost::AttachVideo(const Video& video) {
    video_ = &video;
    screen_.Attach(video);
    input_.AttachVideo(video);
}

void WebHost::Present() {
    // Frames go out on the page's animation frames, asked for only when the screen changed.
    RenderSound();
    if (!input_.pause().holding()) {
        screen_.RequestFrameIfWanted(NowMicros());
    }
}

void WebHost::DrawNow() {
    if (screen_.attached()) {
        screen_.Draw(NowMicros());
    }
}

bool WebHost::OnAnimationFrame() {
    screen_.FrameCame();
    if (input_.pause().holding()) {
        return false;  // the paused picture stays
    }
    const int64_t now = NowMicros();
    // The game ticks due come first, and their picture goes out once it waits again; while
    // something sounds it wakes at every frame to hand its samples over.
    if (frameWaitDeadline_ >= 0 && (now >= frameWaitDeadline_ || !speaker_.Quiet())) {
        return true;
    }
    if (screen_.FrameWanted(now)) {
        screen_.Draw(now);
    }
    return false;
}

void WebHost::PumpInput(InputSink& sink) {
    HoldWhilePaused();
    RenderSound();
    input_.HandOver(sink);
}

void WebHost::WaitForInput(int64_t timeoutMicros) {
    const int64_t now = NowMicros();
    int64_t deadline = timeoutMicros > 0 ? now + timeoutMicros : now;
    // Only input, a pause or a break (which wake a wait for input at once) and the cursor's
    // blinking change anything while the console waits: in silence the wait sleeps until the
    // cursor flips, and the console's short timeout costs no wake-ups.
    if (timeoutMicros > 0 && video_ != nullptr && speaker_.Quiet()) {
        int64_t quietEnd = now + kLongestQuietWait;
        if (CursorMayBlink(*video_)) {
            quietEnd = std::min(quietEnd, NextCursorFlipMicros(now));
        }
        deadline = std::max(deadline, quietEnd);
    }
    Wait(deadline, WaitFor::Input);
}

// --- Time and waits --------------------------------------------------------------------------

int64_t WebHost::PageNanos() const {
    return static_cast<int64_t>((emscripten_get_now() - epochMillis_) * 1e6);
}

int64_t WebHost::NowNanos() const {
    const int64_t nanos = PageNanos();
    const HostPause& pause = input_.pause();
    if (pause.holding()) {
        return pause.GameMicros(nanos / 1000) * 1000;
    }
    return nanos - pause.heldMicros(nanos / 1000) * 1000;
}

int64_t WebHost::NowMicros() {
    return NowNanos() / 1000;
}

void WebHost::SleepUntil(int64_t deadlineMicros) {
    // In play the page draws a frame for every game tick or two: the game ticks wait for those
    // frames.
    Wait(deadlineMicros, input_.inPlay() ? WaitFor::Frame : WaitFor::Deadline);
}

void WebHost::Wait(int64_t deadlineMicros, WaitFor what) {
    for (;;) {
        HoldWhilePaused();
        if (input_.pause().ending()) {
            return;
        }
        RenderSound();
        const int64_t now = NowMicros();
        // In an animation frame the picture of the game ticks just run goes out now. Without frames
        // (a hidden tab), a wait still puts a changed screen out now and then, so the canvas is
        // never far behind.
        if ((frameOpen_ || screen_.Overdue(now)) && screen_.FrameWanted(now)) {
            screen_.Draw(now);
        }
        frameOpen_ = false;
        screen_.RequestFrameIfWanted(now);
        if (now >= deadlineMicros || (what == WaitFor::Input && input_.hasKeys())) {
            return;
        }
        speaker_.HandOver();
        if (what == WaitFor::Frame) {
            frameWaitDeadline_ = deadlineMicros;
            frameOpen_ = page_wait(WaitMillis(deadlineMicros - now + kFrameWaitSlackMicros),
                                   kPageWaitForFrame) != 0;
            frameWaitDeadline_ = -1;
            continue;
        }
        // While something sounds or is to sound, the wait wakes for the timer tick and hands
        // the samples over in small slices; in silence the timer ticks that fall due meanwhile
        // have nothing to do, and run when it wakes.
        int64_t wake = deadlineMicros;
        if (!speaker_.Quiet()) {
            wake = std::min(wake, now + kSoundSliceMicros);
            const int64_t nextTimerTick = speaker_.NextTimerTickNanos();
            if (nextTimerTick >= 0) {
                wake = std::min(wake, (nextTimerTick + 999) / 1000);
            }
        }
        page_wait(WaitMillis(wake - now),
                  what == WaitFor::Input ? kPageWaitForInput : kPageWaitForDeadline);
    }
}

TimeOfDay WebHost::LocalTime() {
    return LocalTimeOfDay();
}

// --- The pause (hosts/support/host_pause.h) --------------------------------------------------
// The sound handed over and the picture dimmed while the program is held, the page told, and
// its callbacks awaited.

int64_t WebHost::HostMicros() {
    return PageNanos() / 1000;
}

void WebHost::Freeze() {
    RenderSound();
    speaker_.HandOver();
    DrawNow();
    screen_.ShowDimmed();
    page_paused(1);
}

void WebHost::WaitARound() {
    // The page's key, click and break callbacks come in during the wait.
    page_wait(1000.0, kPageWaitForInput);
}

void WebHost::Thaw() {
    page_paused(0);
    DrawNow();
}

// --- Sound and the timer tick ---------------------------------------------------------------

void WebHost::StartPeriodicTick(std::function<void()> tick) {
    RenderSound();  // the samples until now are the timer tick's past
    speaker_.StartTimerTick(std::move(tick));
}

void WebHost::StopPeriodicTick() {
    speaker_.StopTimerTick();
}

void WebHost::SpeakerOn(uint16_t divisor) {
    speaker_.SpeakerOn(divisor);
}

void WebHost::SpeakerOff() {
    speaker_.SpeakerOff();
}

// --- Output ----------------------------------------------------------------------------------

void WebHost::WriteStdout(std::string_view bytes) {
    WriteToPage(bytes, false);
}

void WebHost::WriteStderr(std::string_view bytes) {
    WriteToPage(bytes, true);
}

}  // namespace brakmor
