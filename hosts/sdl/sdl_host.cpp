// The SDL2 host: its parts joined for the desktop build; see sdl_host.h.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include "hosts/support/time_of_day.h"

namespace brakmor {

SdlHost::SdlHost(const UserSettings& start)
    : video_{clock_, start}, sound_{start.volume, start.muted} {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Brakmor");
    // Sound comes up separately: without it the game goes on silently.
    audio_ = std::make_unique<SdlAudio>(sound_);
    events_.SetExtraKeys(start.extraKeys);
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
    video_.ShowNote(RenderNote(SoundNote(sound_), NotePlace::Top));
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
    video_.KeepNote(RenderNote(text, NotePlace::Result));
}

bool SdlHost::ShowReport(const std::string& text) {
    return video_.ShowMessage("Brakmor: Fehler", text);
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
