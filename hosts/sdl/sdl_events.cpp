// Events and waits of the SDL host; see sdl_events.h.
#include "hosts/sdl/sdl_events.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "hosts/sdl/sdl_keyboard.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_screenshot.h"
#include "hosts/sdl/sdl_x11.h"
#include "hosts/user/play_keys.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

// Fetching events from the window system is a round trip: done at most this often, and
// waits this short sleep instead of asking SDL to wait for events (its wait is in whole
// milliseconds, and asks the window system several times around each sleep).
constexpr int64_t kPumpIntervalMicros = 2'000;
constexpr int64_t kShortWaitMicros = 2'000;

}  // namespace

SdlEvents::SdlEvents(SdlVideo& video, const MonotonicClock& clock) : video_(video), clock_(clock) {
    // Only keys, text, clicks (which end a pause) and the window matter; the rest would just
    // wake the waits.
    for (Uint32 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP,
          SDL_FINGERMOTION, SDL_MULTIGESTURE, SDL_KEYUP, SDL_TEXTEDITING}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StartTextInput();
}

SdlEvents::~SdlEvents() {
    SDL_StopTextInput();
}

void SdlEvents::WakeWaits() {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;  // handled as nothing: the waits look at what they wait for
    SDL_PushEvent(&wake);
}

void SdlEvents::QueueKey(std::span<const uint8_t> codes) {
    KeyCodes typed;
    typed.count = static_cast<int>(std::min<size_t>(codes.size(), 2));
    std::copy(codes.begin(), codes.begin() + typed.count, typed.codes.begin());
    const KeyCodes read = TranslatePlayKey(typed, video_.showsGraphics(), extraKeys_);
    keys_.QueueCodes(std::span(read.codes.data(), static_cast<size_t>(read.count)));
}

void SdlEvents::QueueBreak() {
    keys_.QueueBreak();
    pause_.OnBreak();
}

void SdlEvents::TakeSignals() {
    if (BreakSignals::TakeSignalled()) {
        QueueBreak();
    }
}

bool SdlEvents::HasInput() const {
    return !keys_.empty() || BreakSignals::Signalled() || pause_.wanted();
}

PadContext SdlEvents::PadContextNow() const {
    if (endKeys_) {
        return PadContext::Play;  // A is Enter and Back is Esc, as the game reads them
    }
    return pause_.wanted() ? PadContext::Paused
                           : PadContextOf(video_.showsGraphics(), consoleWait_);
}

void SdlEvents::HandlePadKeys(const PadKeys& keys) {
    if (endKeys_) {
        const EndChoice choice =
            endKeys_->OnPress(std::span(keys.codes.data(), static_cast<size_t>(keys.count)), false,
                              clock_.NowMicros());
        if (!keys.pause && choice != EndChoice::None) {
            endChoice_ = choice;
        }
        return;
    }
    // The pad's pause toggles: Start pauses, and any button resumes.
    if (keys.pause) {
        pause_.OnPress(PressRole::PauseKey, true);
    } else if (pause_.OnPress(PressRole::Types, false) == PressAnswer::Act) {
        keys_.QueueCodes(std::span(keys.codes.data(), static_cast<size_t>(keys.count)));
    }
}

void SdlEvents::ResyncGamepad() {
    HandlePadKeys(gamepads_.Resync(PadContextNow()));
}

void SdlEvents::WaitWhilePaused() {
    DrainEvents();
    TakeSignals();
    video_.Present();
    const int64_t now = clock_.NowMicros();
    if (pause_.wanted() && !BreakSignals::Signalled()) {
        WaitForEventUntil(video_.NextFrameMicros(now));  // a signal wakes it too
    }
}

void SdlEvents::NoteLostDisplay() {
    if (displayLostSeen_ || !DisplayLost()) {
        return;
    }
    // Nothing can be shown or typed any more: the program ends as a closed window ends it.
    displayLostSeen_ = true;
    WriteAll(STDERR_FILENO,
             "brakmor: the display has gone away: the game ends as if its "
             "window had been closed\n");
    QueueBreak();
}

void SdlEvents::DrainEvents() {
    NoteLostDisplay();
    // A key poll loop asks far more often than a fetch is worth; SDL's wait also fetches.
    int64_t now = clock_.NowMicros();
    if (now - lastPumpMicros_ >= kPumpIntervalMicros) {
        SDL_PumpEvents();
        lastPumpMicros_ = now;
    }
    std::array<SDL_Event, 32> batch;
    for (;;) {
        int count = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                   SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < count; ++i) {
            HandleEvent(batch[i]);
        }
        if (count < static_cast<int>(batch.size())) {
            return;
        }
    }
}

void SdlEvents::HandleEvent(const SDL_Event& event) {
    PadKeys padKeys;
    if (gamepads_.Handle(event, PadContextNow(), padKeys)) {
        HandlePadKeys(padKeys);
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            if (endKeys_) {
                endChoice_ = EndChoice::Quit;
                break;
            }
            // Closing the last window sends both; one request to stop is one break.
            if (closeTimestamp_ == 0 || event.quit.timestamp - closeTimestamp_ > 1000) {
                QueueBreak();
            }
            closeTimestamp_ = 0;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE && endKeys_) {
                endChoice_ = EndChoice::Quit;
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                QueueBreak();
                closeTimestamp_ = std::max<uint32_t>(event.window.timestamp, 1);
            }
            // Looking away pauses; only the user resumes, coming back is not enough. (A
            // window SDL has replaced meanwhile no longer counts.)
            if (!endKeys_ &&
                (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                 event.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
                SDL_GetWindowFromID(event.window.windowID) != nullptr) {
                pause_.OnLookedAway();
            }
            video_.HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN: {
            const KeyAction action =
                TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
            swallowText_ = false;
            if (endKeys_ &&
                (action.kind == KeyAction::Kind::Codes || action.kind == KeyAction::Kind::Pause)) {
                const EndChoice choice = endKeys_->OnPress(
                    std::span(action.codes.data(), static_cast<size_t>(action.count)),
                    event.key.repeat != 0, clock_.NowMicros());
                if (action.kind == KeyAction::Kind::Codes && choice != EndChoice::None) {
                    endChoice_ = choice;
                }
                swallowText_ = true;
                break;
            }
            // While paused a key resumes; breaks, the window mode and screenshots stay what they
            // are (hosts/support/host_pause.h). A key that pauses or resumes types no text.
            if (pause_.OnPress(RoleOf(action.kind),
                               ResumesPause(event.key.keysym.sym, event.key.repeat != 0)) ==
                PressAnswer::Swallow) {
                swallowText_ = true;
                break;
            }
            switch (action.kind) {
                case KeyAction::Kind::Codes:
                    QueueKey(std::span(action.codes.data(), static_cast<size_t>(action.count)));
                    break;
                case KeyAction::Kind::Break:
                    keys_.QueueBreak();
                    break;
                case KeyAction::Kind::ToggleFullscreen:
                    video_.ToggleFullscreen();
                    if (onFullscreenToggled) {
                        onFullscreenToggled();
                    }
                    break;
                case KeyAction::Kind::Screenshot:
                    video_.ShowNote(ScreenshotNote(TakeScreenshots(video_), std::getenv("HOME")));
                    break;
                case KeyAction::Kind::Quieter:
                case KeyAction::Kind::Louder:
                case KeyAction::Kind::ToggleMute:
                    if (onSoundKey) {
                        onSoundKey(action.kind == KeyAction::Kind::Quieter  ? SoundKey::Quieter
                                   : action.kind == KeyAction::Kind::Louder ? SoundKey::Louder
                                                                            : SoundKey::ToggleMute);
                    }
                    break;
                case KeyAction::Kind::Pause:
                case KeyAction::Kind::None:
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (pause_.wanted() || swallowText_ || endKeys_) {
                swallowText_ = false;
                break;
            }
            const char* text = event.text.text;
            size_t length = strnlen(text, sizeof(event.text.text));
            for (char code : Utf8ToCp437(std::string_view(text, length))) {
                const auto byte = static_cast<uint8_t>(code);
                QueueKey(std::span(&byte, 1));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            pause_.OnClick();
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (event.adevice.iscapture == 0) {
                removedAudioDevice_ = event.adevice.which;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            video_.HandleRenderEvent(event.type);
            break;
        default:
            break;
    }
}

void SdlEvents::BeginEndScreen(int64_t nowMicros) {
    // What was typed in play is for the game that ended.
    class Dropped final : public InputSink {
    public:
        void Key(uint8_t) override {}
        void Break() override { broke = true; }
        bool HasKeyRoom() const override { return true; }
        bool broke = false;
    } dropped;
    DrainEvents();
    keys_.HandOver(dropped);
    if (dropped.broke) {
        keys_.QueueBreak();
    }
    endKeys_.emplace(nowMicros);
    endChoice_ = EndChoice::None;
}

EndChoice SdlEvents::WaitForEndChoice() {
    for (;;) {
        DrainEvents();
        TakeSignals();
        if (keys_.HasBreak()) {
            return EndChoice::Break;
        }
        if (endChoice_ != EndChoice::None) {
            return std::exchange(endChoice_, EndChoice::None);
        }
        video_.Present();
        WaitForEventUntil(video_.NextFrameMicros(clock_.NowMicros()));
    }
}

void SdlEvents::EndScreenDone() {
    endKeys_.reset();
    endChoice_ = EndChoice::None;
    swallowText_ = false;
}

void SdlEvents::PumpInput(InputSink& sink) {
    consoleWait_ = sink.Waiting();
    DrainEvents();
    TakeSignals();
    keys_.HandOver(sink);
}

void SdlEvents::WaitForEventUntil(int64_t wakeMicros) {
    NoteLostDisplay();
    int64_t now = clock_.NowMicros();
    if (wakeMicros <= now) {
        return;
    }
    if (wakeMicros - now <= kShortWaitMicros) {
        std::this_thread::sleep_for(std::chrono::microseconds(wakeMicros - now));
        return;
    }
    // Rounded down, so that a wait never ends late; the rest is slept by the next round.
    int64_t millis = std::min<int64_t>((wakeMicros - now) / 1000, 1000);
    SDL_Event event;
    bool got = SDL_WaitEventTimeout(&event, static_cast<int>(millis)) == 1;
    lastPumpMicros_ = clock_.NowMicros();
    if (got) {
        HandleEvent(event);
    }
    NoteLostDisplay();
}

void SdlEvents::WaitForInput(int64_t timeoutMicros) {
    int64_t now = clock_.NowMicros();
    int64_t deadline = now;
    if (timeoutMicros > 0) {
        deadline = timeoutMicros > std::numeric_limits<int64_t>::max() - now
                       ? std::numeric_limits<int64_t>::max()
                       : now + timeoutMicros;
    }
    // Sleeps on the window system's events: a key, a window change or a signal (through
    // WakeWaits) ends the sleep, and so does a frame that falls due.
    for (;;) {
        if (HasInput()) {
            return;
        }
        video_.Present();
        now = clock_.NowMicros();
        if (now >= deadline) {
            return;
        }
        WaitForEventUntil(std::min(deadline, video_.NextFrameMicros(now)));
    }
}

void SdlEvents::SleepUntil(int64_t deadlineMicros) {
    // A frame is drawn while waiting only if it is done before the deadline, so that drawing
    // does not make a paced loop late; one that never fits still goes out now and then.
    // (Times from the clock are never negative; the deadline may be anything.)
    auto frameFits = [this, deadlineMicros](int64_t at) {
        return video_.cadence().FitsBefore(at, deadlineMicros);
    };
    for (;;) {
        DrainEvents();
        if (frameFits(clock_.NowMicros())) {
            video_.Present();
        }
        int64_t now = clock_.NowMicros();
        if (deadlineMicros <= now || pause_.wanted()) {
            return;
        }
        int64_t wake = deadlineMicros;
        int64_t frame = video_.NextFrameMicros(now);
        if (frameFits(frame)) {
            wake = std::min(wake, frame);
        }
        WaitForEventUntil(wake);
    }
}

}  // namespace brakmor
