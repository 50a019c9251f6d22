// The SDL host's video: the window, the 640x350 picture scaled into it at 4:3 with hard pixel
// edges, the blinking text cursor, and frames paced at the display's refresh rate (by hand, not
// by vsync, so that presenting never blocks the game).
//
// A frame draws only what changed: the video memory's dirty region and the cursor's cells, each
// rectangle converted through the palette once and scaled straight into its place. Without a
// GPU the window's own surface takes the pixels (SDL's software framebuffer, no OpenGL behind
// it) and only the changed rectangles go to the window system. With a GPU, or where a window
// has no surface of its own, a streaming texture takes the changed rows and the renderer
// scales it. After a resize, an expose or a change of mode the whole frame is drawn once; when
// nothing changed no frame is drawn at all. Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/text_cursor.h"
#include "hosts/sdl/sdl_clock.h"
#include "hosts/support/frames.h"
#include "hosts/user/notes.h"
#include "hosts/user/settings.h"
#include "runtime/video.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_PixelFormat;
struct SDL_WindowEvent;

namespace brakmor {

// Thrown when there is no display to open a window on.
class SdlHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the 640x350 picture lies in a window: the largest 4:3 rectangle, centred, and for each
// screen column and row the first window column and row it covers (the next entry ends it).
struct PicturePlacement {
    int windowWidth = 0;
    int windowHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::array<int, kScreenWidth + 1> columnStart{};
    std::array<int, kScreenHeight + 1> rowStart{};
};

PicturePlacement PlacePicture(int windowWidth, int windowHeight);

// An error message box over `owner` (or over no window), until the player closes it with OK,
// Enter or Esc; false if none could be shown. Needs no video system running.
bool ShowMessageBox(SDL_Window* owner, const char* title, const std::string& text);

class SdlVideo {
public:
    // Starts SDL's video and opens the window, or throws SdlHostError. SDL is shut down again
    // by the destructor, so everything else of SDL must be closed before it runs. The window
    // opens as the user left it (`start`: size, place, display, fullscreen), on a screen.
    explicit SdlVideo(const MonotonicClock& clock, const UserSettings& start = {});
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    void Attach(const Video& video);

    // Draws a frame if something changed (the picture, the cursor, the window) and a frame is
    // due; otherwise returns at once.
    void Present();
    // When Present next has work to do: now or later, or kNoFrameDue.
    int64_t NextFrameMicros(int64_t now) const;
    // The display's cadence and what a frame costs, for the waits to fit frames in.
    const FrameCadence& cadence() const { return cadence_; }

    void HandleWindowEvent(const SDL_WindowEvent& event);
    // SDL_RENDER_TARGETS_RESET and SDL_RENDER_DEVICE_RESET.
    void HandleRenderEvent(uint32_t type);
    void ToggleFullscreen();

    // The video memory the window shows; null before Attach.
    const Video* shownVideo() const { return video_; }
    // Draws a frame now and reads back its 4:3 picture, letterbox left out, exactly as the
    // window shows it: `width` x `height` RGB pixels, row by row. False when it cannot be read.
    bool CaptureFrame(std::vector<Rgb>& pixels, int& width, int& height);
    // The same picture as the window surface holds it now, without drawing anything: false
    // where the window has no surface of its own (a renderer draws it).
    bool ReadShownPicture(std::vector<Rgb>& pixels, int& width, int& height);
    // Paused, the window shows a dimmed picture under a title that says so (pause_picture.h),
    // with `lines` under the banner (code page 437).
    void SetPaused(bool paused);
    void SetPauseLines(std::vector<std::string> lines) { pauseLines_ = std::move(lines); }
    // Once the program has ended nothing reads the keyboard: no cursor blinks.
    void HideCursor(bool hidden) { cursorHidden_ = hidden; }
    SDL_Window* window() const { return window_; }
    bool showsGraphics() const { return video_ != nullptr && video_->mode == VideoMode::Graphics; }
    bool fullscreen() const;

    // Notes over the picture (hosts/user/notes.h): one for a second where the screen has room
    // for it, or lines of the text screen that stay until ClearKeptNotes. They are drawn into
    // the frame, never into the video memory.
    void ShowNote(std::string text);
    void KeepNote(NoteBox note);
    void ClearKeptNotes();
    // The text screen's rows that kept notes cover.
    const std::vector<NoteBox>& keptNotes() const { return notes_.kept(); }
    // The window as it is now, to open it so next time: its size and place when it was last
    // not fullscreen, its display, fullscreen or not.
    void SaveWindow(UserSettings& settings) const;
    // The window opened where the settings it was made with say (window_place.h).
    bool placedAsSaved() const { return placedAsSaved_; }

private:
    void OpenWindow(const UserSettings& start);
    void NoteWindowed();                   // remembers the size and place while not fullscreen
    WindowPosition FramePosition() const;  // the window's top left corner, frame included
    bool UseWindowSurface();
    bool UseRenderer(bool accelerated);
    bool CreateTexture();
    void DestroyRenderer();
    void UpdateRefreshRate();

    // The text cursor (display/text_cursor.h), which a pause hides.
    CursorMark CursorNow(int64_t now) const;
    bool CursorShows() const;
    bool FrameWanted(int64_t now) const;
    void MapColours(const SDL_PixelFormat* format);
    // Converts a rectangle of the picture (cursor included) through the palette into 32-bit
    // pixels: with a placement, scaled into a window-sized target at its place, each screen row
    // converted once and copied down for its repeats; without, unscaled into a target that
    // starts at the rectangle's corner.
    void PaintRect(const ScreenRect& rect, const CursorMark& cursor, uint8_t* pixels, int pitch,
                   const PicturePlacement* placement);
    // A window larger than every display together is made smaller again, before anything is
    // drawn at its size; false while it is still too large.
    bool KeepWithinDisplays();
    bool DrawToSurface(const DirtyRegion& region, bool whole, const CursorMark& cursor);
    bool DrawWithRenderer(const DirtyRegion& region, bool whole, const CursorMark& cursor);
    // The picture's rectangle of the surface, as RGB, into the capture.
    void ReadBack(const SDL_Surface* surface);

    const MonotonicClock& clock_;

    SDL_Window* window_ = nullptr;
    // Without a renderer: the window's surface (SDL's, fetched again whenever SDL renews it).
    SDL_Surface* surface_ = nullptr;
    PicturePlacement placement_;
    // With a renderer: a 640x350 streaming texture in `textureFormat_`.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* textureFormat_ = nullptr;

    const Video* video_ = nullptr;
    std::array<uint32_t, kPaletteSize> colours_{};  // the active palette in the target's format
    // While paused: the dimmed picture in the target's format, 640x350; empty otherwise.
    std::vector<uint32_t> pausedPicture_;
    std::vector<std::string> pauseLines_;
    ShownPicture shown_;
    FrameCadence cadence_;

    // While CaptureFrame draws: where the frame's pixels go, read before it is presented.
    struct Capture {
        std::vector<Rgb>* pixels = nullptr;
        int width = 0;
        int height = 0;
        bool done = false;
    };
    Capture* capture_ = nullptr;
    bool paused_ = false;
    bool cursorHidden_ = false;

    HostNotes notes_;
    uint64_t shownNotes_ = 0;  // the notes' version the last frame drew
    // While not fullscreen: the window's size (as SDL reports it) and place (its frame's).
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
    std::optional<WindowPosition> windowedPosition_;
    bool placedByUser_ = false;  // the window was moved or placed from the settings
    bool sizedByUser_ = false;   // the window was resized or sized from the settings
    bool placedAsSaved_ = true;
};

}  // namespace brakmor
