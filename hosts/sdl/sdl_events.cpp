// Events and waits of the SDL host; see sdl_events.h.
#include "hosts/sdl/sdl_events.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "hosts/player/play_keys.h"
#include "hosts/sdl/sdl_keyboard.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_screenshot.h"
#include "hosts/sdl/sdl_x11.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

// Fetching events from the window system is a round trip: done at most this often, and
// waits this short sleep instead of asking SDL to wait for events (its wait is in whole
// milliseconds, and asks the window system several times around each sleep).
constexpr int64_t kPumpIntervalMicros = 2'000;
constexpr int64_t kShortWaitMicros = 2'000;
// A wait draws a frame only if it fits before the deadline, but never leaves one out longer.
constexpr int64_t kLongestFrameGap = 100'000;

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

void SdlEvents::QueueCodes(const uint8_t* codes, int count) {
    // An extended key goes in whole or not at all.
    if (queueSize_ + static_cast<size_t>(count) <= kMaxQueuedKeys) {
        for (int i = 0; i < count; ++i) {
            Item(queueSize_++) = {false, codes[i]};
        }
    }
}

void SdlEvents::QueueKey(const uint8_t* codes, int count) {
    KeyCodes typed;
    typed.count = std::min(count, 2);
    std::copy(codes, codes + typed.count, typed.codes.begin());
    const KeyCodes read = TranslatePlayKey(typed, video_.showsGraphics(), extraKeys_);
    QueueCodes(read.codes.data(), read.count);
}

void SdlEvents::QueueBreak() {
    // A break is never dropped: with the queue full it takes the place of the newest key.
    if (queueSize_ == kMaxQueuedKeys) {
        --queueSize_;
    }
    Item(queueSize_++) = {true, 0};
}

bool SdlEvents::HasInput() const {
    return queueSize_ != 0 || BreakSignals::Signalled() || paused_;
}

bool SdlEvents::HasBreak() const {
    if (brokenOff_) {
        return true;  // handed over already: the program is ending, nothing may hold it
    }
    for (size_t i = 0; i < queueSize_; ++i) {
        if (queue_[(queueStart_ + i) % queue_.size()].isBreak) {
            return true;
        }
    }
    return BreakSignals::Signalled();
}

PadContext SdlEvents::PadContextNow() const {
    return paused_ ? PadContext::Paused : PadContextOf(video_.showsGraphics(), consoleWait_);
}

void SdlEvents::HandlePadKeys(const PadKeys& keys) {
    if (keys.pause) {
        paused_ = !paused_;
    } else if (!paused_) {
        QueueCodes(keys.codes.data(), keys.count);
    }
}

void SdlEvents::ResyncGamepad() {
    HandlePadKeys(gamepads_.Resync(PadContextNow()));
}

void SdlEvents::WaitWhilePaused() {
    DrainEvents();
    video_.Present();
    const int64_t now = clock_.NowMicros();
    if (paused_ && !HasBreak()) {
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
            // Closing the last window sends both; one request to stop is one break.
            if (closeTimestamp_ == 0 || event.quit.timestamp - closeTimestamp_ > 1000) {
                QueueBreak();
            }
            closeTimestamp_ = 0;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                QueueBreak();
                closeTimestamp_ = std::max<uint32_t>(event.window.timestamp, 1);
            }
            // Looking away pauses; only the player resumes, coming back is not enough. (A
            // window SDL has replaced meanwhile no longer counts.)
            if ((event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                 event.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
                SDL_GetWindowFromID(event.window.windowID) != nullptr) {
                paused_ = true;
            }
            video_.HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN: {
            const KeyAction action =
                TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
            swallowText_ = false;
            // While paused a key resumes; breaks, the window mode and screenshots stay what they
            // are.
            if (paused_ && action.kind != KeyAction::Kind::Break &&
                action.kind != KeyAction::Kind::ToggleFullscreen &&
                action.kind != KeyAction::Kind::Screenshot &&
                action.kind != KeyAction::Kind::Quieter && action.kind != KeyAction::Kind::Louder &&
                action.kind != KeyAction::Kind::ToggleMute) {
                if (ResumesPause(event.key.keysym.sym, event.key.repeat != 0)) {
                    paused_ = false;
                    swallowText_ = true;
                }
                break;
            }
            switch (action.kind) {
                case KeyAction::Kind::Codes:
                    QueueKey(action.codes.data(), action.count);
                    break;
                case KeyAction::Kind::Break:
                    QueueBreak();
                    break;
                case KeyAction::Kind::ToggleFullscreen:
                    video_.ToggleFullscreen();
                    if (onFullscreenToggled) {
                        onFullscreenToggled();
                    }
                    break;
                case KeyAction::Kind::Screenshot:
                    video_.ShowNote(
                        RenderNote(ScreenshotNote(TakeScreenshots(video_), std::getenv("HOME")),
                                   NotePlace::Bottom));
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
                    paused_ = true;
                    swallowText_ = true;  // P types no p
                    break;
                case KeyAction::Kind::None:
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (paused_ || swallowText_) {
                swallowText_ = false;
                break;
            }
            const char* text = event.text.text;
            size_t length = strnlen(text, sizeof(event.text.text));
            for (char code : Utf8ToCp437(std::string_view(text, length))) {
                const auto byte = static_cast<uint8_t>(code);
                QueueKey(&byte, 1);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            paused_ = false;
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

void SdlEvents::PumpInput(InputSink& sink) {
    consoleWait_ = sink.Waiting();
    DrainEvents();
    if (BreakSignals::TakeSignalled()) {
        QueueBreak();
    }
    // Keys go over while the sink has room and wait here in order otherwise; a break goes at
    // once, as Ctrl+Break does not queue behind typed keys. Kept items move up in place.
    const size_t pending = queueSize_;
    size_t kept = 0;
    for (size_t i = 0; i < pending; ++i) {
        const InputItem item = Item(i);
        if (item.isBreak) {
            sink.Break();
            brokenOff_ = true;
        } else if (kept == 0 && sink.HasKeyRoom()) {
            sink.Key(item.code);
        } else {
            Item(kept++) = item;
        }
    }
    // Whatever the sink queued meanwhile, by calling back into us, goes after the kept items.
    const size_t added = queueSize_ - pending;
    for (size_t i = 0; i < added; ++i) {
        Item(kept + i) = Item(pending + i);
    }
    queueSize_ = kept + added;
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
        if (at == kNoFrameDue) {
            return false;
        }
        return at - video_.lastFrameMicros() > kLongestFrameGap ||
               (at < deadlineMicros && deadlineMicros - at > video_.drawCostMicros());
    };
    for (;;) {
        DrainEvents();
        if (frameFits(clock_.NowMicros())) {
            video_.Present();
        }
        int64_t now = clock_.NowMicros();
        if (deadlineMicros <= now || paused_) {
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
