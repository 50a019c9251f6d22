// The SDL2 host: its parts joined for the desktop build; see sdl_host.h.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>

#include "display/pause_picture.h"
#include "hosts/sdl/sdl_x11.h"
#include "hosts/support/time_of_day.h"
#include "runtime/cp437.h"

namespace brakmor {

namespace {

// Under the pause's banner: how it ends, and the keys the mission text does not name (code page
// 437: 0x84 is the a with umlaut, 0xE1 the sharp s, 0xFA a middle dot).
std::vector<std::string> PauseLines(bool extraKeys) {
    std::vector<std::string> lines{std::string(kResumeLine), ""};
    if (extraKeys) {
        lines.emplace_back("Pfeile links und rechts lenken, Pfeil ab h\x84lt an, Leertaste feuert");
    }
    lines.emplace_back("F9 / F10 leiser / lauter \xFA F11 Ton aus und an");
    lines.emplace_back("Alt+Enter Vollbild \xFA F12 Bildschirmfoto");
    lines.emplace_back(
        "Strg+C oder das Fenster schlie\xE1"
        "en: sofort beenden");
    return lines;
}

}  // namespace

SdlHost::SdlHost(const UserSettings& start)
    : video_{clock_, start}, sound_{start.volume, start.muted} {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Brakmor");
    // Sound comes up separately: without it the game goes on silently.
    audio_ = std::make_unique<SdlAudio>(sound_);
    events_.SetExtraKeys(start.extraKeys);
    video_.SetPauseLines(PauseLines(start.extraKeys));
    events_.onSoundKey = [this](SoundKey key) { HandleSoundKey(key); };
    events_.onFullscreenToggled = [this] {
        if (onSettingsChange) {
            onSettingsChange();
        }
    };
}

void SdlHost::HandleSoundKey(SoundKey key) {
    sound_ = ApplySoundKey(sound_, key);
    audio_->SetLevel(sound_);
    video_.ShowNote(SoundNote(sound_));
    if (onSettingsChange) {
        onSettingsChange();
    }
}

void SdlHost::SaveCurrent(UserSettings& settings) const {
    video_.SaveWindow(settings);
    settings.volume = sound_.volume;
    settings.muted = sound_.muted;
}

void SdlHost::KeepResultNote(const std::string& text) {
    // Two rows below where the text screen's cursor stands as the graphics close: under the
    // result lines about to be written there.
    const Video* video = video_.shownVideo();
    const int row = video != nullptr ? std::min(video->text.cursorRow + 2, kTextRows) : kTextRows;
    video_.KeepNote(RenderTextLine(text, row, kNoteYellow));
}

bool ShowReportBox(SDL_Window* owner, const std::string& text) {
    // No thread of their own to wake anything: SDL forks the box, and a thread starting up
    // meanwhile could leave the child a lock held for ever.
    BreakSignals signals(nullptr);
    signals.Install();
    bool shown = false;
    {
        MessageBoxWatch watch(owner, kReportTitle, &BreakSignals::Signalled);
        // The signals go to another thread than this one, which waits for the box and might
        // run a handler only once the wait is over (a sanitizer's deferred delivery does).
        const BreaksHeldBack heldBack;
        shown = ShowMessageBox(owner, kReportTitle, text);
    }
    signals.Restore();
    BreakSignals::TakeSignalled();
    return shown;
}

bool SdlHost::ShowReport(const std::string& text) {
    return ShowReportBox(video_.window(), text);
}

EndChoice SdlHost::AwaitEndChoice(std::string_view report, std::string_view advice) {
    const Video* video = video_.shownVideo();
    if (video != nullptr) {
        const std::vector<NoteBox> lines =
            EndScreenNotes(*video, report, Utf8ToCp437(advice), kEndChoiceLine, video_.keptNotes());
        for (const NoteBox& line : lines) {
            video_.KeepNote(line);
        }
    }
    video_.HideCursor(true);
    breakSignals_.Install();
    events_.BeginEndScreen(clock_.NowMicros());
    const EndChoice choice = events_.WaitForEndChoice();
    events_.EndScreenDone();
    breakSignals_.Restore();
    return choice;
}

void SdlHost::PrepareNextGame() {
    video_.ClearKeptNotes();
    video_.HideCursor(false);
    sawGraphics_ = false;
    graphicsClosed_ = false;
    reportWritten_.clear();
}

SdlHost::~SdlHost() {
    StopPeriodicTick();
    RestoreBreakHandlers();
    audio_.reset();
}

void SdlHost::AttachVideo(const Video& video) {
    video_.Attach(video);
}

void SdlHost::Present() {
    WatchScreenMode();
    video_.Present();
}

void SdlHost::WatchScreenMode() {
    const Video* video = video_.shownVideo();
    if (video == nullptr || graphicsClosed_) {
        return;
    }
    const bool graphics = video->mode == VideoMode::Graphics;
    if (sawGraphics_ && !graphics) {
        graphicsClosed_ = true;
        if (onGraphicsClosed) {
            onGraphicsClosed();
        }
    }
    sawGraphics_ = sawGraphics_ || graphics;
}

void SdlHost::PumpInput(InputSink& sink) {
    WatchScreenMode();
    events_.PumpInput(sink);
    KeepTimerTickOffLostDevice();
    if (pause_.wanted()) {
        HoldWhilePaused();
        events_.PumpInput(sink);
    }
}

void SdlHost::WaitForInput(int64_t timeoutMicros) {
    if (pause_.ending()) {
        return;
    }
    WatchScreenMode();
    events_.WaitForInput(timeoutMicros);
    KeepTimerTickOffLostDevice();
    HoldWhilePaused();
}

int64_t SdlHost::NowMicros() {
    return pause_.GameMicros(clock_.NowMicros());
}

void SdlHost::SleepUntil(int64_t deadlineMicros) {
    // The deadline is on the game's clock: after a pause it lies that much later.
    while (!pause_.ending()) {
        events_.SleepUntil(pause_.HostMicros(deadlineMicros));
        KeepTimerTickOffLostDevice();
        if (!pause_.wanted()) {
            return;
        }
        HoldWhilePaused();
    }
}

void SdlHost::HoldWhilePaused() {
    events_.TakeSignals();  // a break that came with the pause: the program ends, unheld
    pause_.Hold(*this);
}

void SdlHost::Freeze() {
    timerTick_.Hold();
    audio_->Hold(true);
    video_.SetPaused(true);
}

void SdlHost::Thaw() {
    video_.SetPaused(false);
    audio_->Hold(false);
    timerTick_.Release();
    events_.ResyncGamepad();
}

TimeOfDay SdlHost::LocalTime() {
    return LocalTimeOfDay();
}

void SdlHost::WriteStdout(std::string_view bytes) {
    WriteAll(STDOUT_FILENO, bytes);
    KeepReport(bytes);
}

void SdlHost::WriteStderr(std::string_view bytes) {
    WriteAll(STDERR_FILENO, bytes);
    KeepReport(bytes);
}

void SdlHost::KeepReport(std::string_view bytes) {
    constexpr size_t kKept = 4096;
    reportWritten_.append(bytes.substr(bytes.size() > kKept ? bytes.size() - kKept : 0));
    if (reportWritten_.size() > kKept) {
        reportWritten_.erase(0, reportWritten_.size() - kKept);
    }
}

void SdlHost::InstallBreakHandlers() {
    breakSignals_.Install();
}

void SdlHost::RestoreBreakHandlers() {
    breakSignals_.Restore();
}

// --- Sound and the timer tick ---------------------------------------------------------------

void SdlHost::SpeakerOn(uint16_t divisor) {
    audio_->SpeakerOn(divisor);
}

void SdlHost::SpeakerOff() {
    audio_->SpeakerOff();
}

// With a sound device its sample clock is the tick, so that notes begin and end at exact
// samples; without one the timer thread keeps the tick at absolute deadlines.
void SdlHost::StartPeriodicTick(std::function<void()> tick) {
    if (audio_->HasDevice()) {
        timerTickOnDevice_ = tick;  // kept for the timer, should the device go away
        audio_->StartTimerTick(std::move(tick));
    } else {
        timerTick_.Start(std::move(tick));
    }
}

void SdlHost::StopPeriodicTick() {
    audio_->StopTimerTick();
    timerTickOnDevice_ = nullptr;
    timerTick_.Stop();
}

// A device unplugged in play takes its sample clock with it: the timer thread goes on with the
// tick where the device left it, and the game goes on silently.
void SdlHost::KeepTimerTickOffLostDevice() {
    const uint32_t removed = events_.TakeRemovedAudioDevice();
    if (removed == 0 || removed != audio_->device()) {
        return;
    }
    audio_->StopTimerTick();
    const std::chrono::nanoseconds untilNext = audio_->CloseLostDevice();
    if (timerTickOnDevice_) {
        timerTick_.Start(std::move(timerTickOnDevice_), untilNext);
        timerTickOnDevice_ = nullptr;
    }
}

}  // namespace brakmor
