// The SDL2 host: the machine the player sees and hears. It shows the active screen of the video
// memory in a window at the 4:3 shape of a PC monitor, turns keyboard events into PC key codes,
// plays the PC speaker as a square wave on the sound device, runs the 18.2 Hz timer tick on a
// thread of its own and keeps time with the monotonic clock. The game core knows it only through
// Host, and SDL's own headers stay out of this one.
//
// Threads:
//  - The game thread makes every call except those named below, and alone touches the window,
//    the renderer, the textures, the key queue, the frame pacing and the saved signal handlers.
//  - The tick thread (StartPeriodicTick) runs the tick callback, which may call SpeakerOn and
//    SpeakerOff; those only store into the atomic `speakerDivisor_`. Starting and stopping the
//    thread happen on the game thread, under `tickMutex_` for the stop request.
//  - SDL's audio thread runs the sound callback: it reads `speakerDivisor_` and alone owns the
//    synthesis state (`audioPhase_`, `audioGain_`, `audioLastDivisor_`). `audioRate_` and
//    `audioRampSamples_` are set under the device lock before the device starts to play and
//    only read afterwards. The callback takes no locks of ours.
//  - The signal handlers (any thread) only set a lock-free atomic flag that PumpInput and
//    WaitForInput turn into a break.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host.h"
#include "runtime/video.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace brakmor {

// Thrown by the constructor when there is no display to open a window on.
class SdlHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlHost final : public Host {
public:
    SdlHost();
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

    // The sound callback's body: fills `count` mono samples at the device's rate.
    void FillAudio(float* out, int count);

private:
    // One thing the user did, in the order it happened: a key code or a break.
    struct InputItem {
        bool isBreak = false;
        uint8_t code = 0;
    };

    void OpenWindow(bool softwareRenderer);
    void OpenAudio();
    void CreateTextures();
    void DestroyTextures();
    void UpdateRefreshRate();

    // Events: fetch what SDL has, and turn one event into queued input or window changes.
    void DrainEvents();
    void HandleEvent(const SDL_Event& event);
    void HandleKeyDown(const SDL_Event& event);
    void QueueKey(uint8_t code);
    void QueueExtended(uint8_t scanCode);
    void QueueBreak();
    bool HasInput() const;
    // Waits for one event until `wakeMicros` at the latest (whole milliseconds) and handles it.
    void WaitForEventUntil(int64_t wakeMicros);

    // The text cursor as it is drawn: over the picture, so that its blinking costs one copy.
    struct CursorMark {
        bool on = false;
        int column = 0;  // 0-based cell
        int row = 0;
        uint8_t colour = 0;
        friend bool operator==(const CursorMark&, const CursorMark&) = default;
    };

    // Frames: when Present next has work to do, building the picture and drawing it.
    CursorMark CursorAt(int64_t now) const;
    bool CursorMayBlink() const;
    bool FrameWanted(int64_t now) const;
    int64_t NextFrameMicros(int64_t now) const;
    void BuildPicture();
    bool Compose(int width, int height);
    void Draw(const CursorMark& cursor);

    // The picture goes picture_ -> scaled_ (whole multiples, hard edges) -> composed_ (the
    // window's size, letter-boxed and smoothed) once per change; each frame copies composed_.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    SDL_Texture* composed_ = nullptr;
    int scaledFactorX_ = 0;
    int scaledFactorY_ = 0;
    int composedWidth_ = 0;
    int composedHeight_ = 0;
    bool composedStale_ = true;
    int maxTextureWidth_ = 0;
    int maxTextureHeight_ = 0;
    bool targetsUsable_ = true;

    const Video* video_ = nullptr;
    std::vector<Rgb> screenImage_ = std::vector<Rgb>(kScreenWidth * kScreenHeight);
    std::vector<uint32_t> pixels_;
    uint64_t shownVersion_ = 0;
    CursorMark shownCursor_;
    bool pictureBuilt_ = false;
    bool redrawNeeded_ = true;
    int64_t framePeriodMicros_ = 1'000'000 / 60;
    int64_t nextFrameMicros_ = 0;
    int64_t lastFrameMicros_ = 0;
    int64_t drawCostMicros_ = 2'000;  // a running average of what a frame takes to draw

    std::deque<InputItem> input_;
    int64_t lastPumpMicros_ = std::numeric_limits<int64_t>::min() / 2;
    uint32_t closeTimestamp_ = 0;  // SDL time of a window close whose quit event is due

    std::chrono::steady_clock::time_point epoch_;

    bool breakHandlersInstalled_ = false;
    std::array<struct sigaction, 3> savedHandlers_{};

    uint32_t audioDevice_ = 0;
    int audioRate_ = 48000;
    int audioRampSamples_ = 16;
    std::atomic<uint32_t> speakerDivisor_{0};  // 0 = silent
    double audioPhase_ = 0.0;
    float audioGain_ = 0.0f;
    uint32_t audioLastDivisor_ = 0;

    std::thread tickThread_;
    std::mutex tickMutex_;
    std::condition_variable tickWake_;
    bool tickStop_ = false;
};

}  // namespace brakmor
