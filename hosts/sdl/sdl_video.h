// The SDL host's video: the window, what draws into it, the scaling of the 640x350 picture to
// the window at 4:3, the blinking text cursor and the pacing of frames at the display's refresh
// rate. Frames are paced by hand rather than by vsync, so that presenting never blocks the game.
// Game thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "hosts/sdl/sdl_clock.h"
#include "runtime/video.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_WindowEvent;

namespace brakmor {

// Thrown when there is no display to open a window on.
class SdlHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int64_t kNoFrameDue = std::numeric_limits<int64_t>::max();

class SdlVideo {
public:
    // Starts SDL's video and opens the window, or throws SdlHostError. SDL is shut down again
    // by the destructor, so everything else of SDL must be closed before it runs.
    explicit SdlVideo(const MonotonicClock& clock);
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    void Attach(const Video& video);

    // Draws a frame if the picture changed (or the cursor blinked, or the window needs it) and
    // a frame is due; otherwise returns at once.
    void Present();
    // When Present next has work to do: now or later, or kNoFrameDue.
    int64_t NextFrameMicros(int64_t now) const;
    int64_t lastFrameMicros() const { return lastFrameMicros_; }
    int64_t drawCostMicros() const { return drawCostMicros_; }

    void HandleWindowEvent(const SDL_WindowEvent& event);
    // SDL_RENDER_TARGETS_RESET and SDL_RENDER_DEVICE_RESET.
    void HandleRenderEvent(uint32_t type);
    void ToggleFullscreen();

    // The video memory the window shows; null before Attach.
    const Video* shownVideo() const { return video_; }
    // Draws a frame now and reads back its 4:3 picture, letterbox left out, exactly as the
    // window shows it: `width` x `height` RGB pixels, row by row. False when it cannot be read.
    bool CaptureFrame(std::vector<Rgb>& pixels, int& width, int& height);
    // Paused, the window shows a dimmed picture under a title that says so (pause_picture.h).
    void SetPaused(bool paused);
    bool showsGraphics() const { return video_ != nullptr && video_->mode == VideoMode::Graphics; }

private:
    // The text cursor as it is drawn: over the picture, so that its blinking costs one copy.
    struct CursorMark {
        bool on = false;
        int column = 0;  // 0-based cell
        int row = 0;
        uint8_t colour = 0;
        friend bool operator==(const CursorMark&, const CursorMark&) = default;
    };

    void OpenWindow(bool softwareRenderer);
    void CreateTextures();
    void DestroyTextures();
    void UpdateRefreshRate();

    CursorMark CursorAt(int64_t now) const;
    bool CursorMayBlink() const;
    bool FrameWanted(int64_t now) const;
    void BuildPicture();
    bool Compose(int width, int height);
    void Draw(const CursorMark& cursor);

    const MonotonicClock& clock_;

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
    std::vector<Rgb> screenImage_;
    std::vector<uint32_t> pixels_;
    uint64_t shownVersion_ = 0;
    CursorMark shownCursor_;
    bool pictureBuilt_ = false;
    bool redrawNeeded_ = true;
    int64_t framePeriodMicros_ = 1'000'000 / 60;
    int64_t nextFrameMicros_ = 0;
    int64_t lastFrameMicros_ = 0;
    int64_t drawCostMicros_ = 2'000;  // a running average of what a frame takes to draw

    // While CaptureFrame draws: where the frame's pixels go, read before it is presented.
    struct Capture {
        std::vector<Rgb>* pixels = nullptr;
        int width = 0;
        int height = 0;
        bool done = false;
    };
    Capture* capture_ = nullptr;
    bool paused_ = false;
};

}  // namespace brakmor
