// The SDL host's video; see sdl_video.h.
#include "hosts/sdl/sdl_video.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "display/pause_picture.h"
#include "display/screen_image.h"
#include "hosts/sdl/sdl_x11.h"
#include "hosts/user/window_place.h"

namespace brakmor {
namespace {

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = kDefaultWidth * kDisplayAspectHeight / kDisplayAspectWidth;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = kMinimumWidth * kDisplayAspectHeight / kDisplayAspectWidth;

// Mesa's software rasterisers make every frame cost a large share of a core, so a machine
// without a GPU (a virtual machine, a test's X server) draws into the window surface itself. A
// machine without any graphics device is told apart without loading GL at all (which would also
// leave Mesa's start-up allocations behind); one that has a device is asked what GL runs on.
bool MachineHasGpu() {
#ifdef __linux__
    // A DRM device (Mesa's drivers, NVIDIA's since 2019) or NVIDIA's own control device.
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator("/dev/dri", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) {
            return true;
        }
    }
    return access("/dev/nvidiactl", F_OK) == 0;
#else
    return true;
#endif
}

bool RunsOnSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) {
        return false;
    }
    if (std::strcmp(info.name, "software") == 0) {
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    auto getString = reinterpret_cast<decltype(&glGetString)>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) {
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(getString(GL_RENDERER));
    if (name == nullptr) {
        return false;
    }
    std::string_view rendererName(name);
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (rendererName.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool IsPacked32(Uint32 format) {
    return SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_FOURCC(format) &&
           SDL_PIXELTYPE(format) == SDL_PIXELTYPE_PACKED32;
}

// The box around every display: no window the program draws into may be larger. (A window
// manager keeps to the maximum size the window asks for; without one, another client can
// make the window any size X allows, and SDL cannot make a surface of 32767x32767.)
SDL_Rect DisplaysBox() {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool any = false;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
            continue;
        }
        left = any ? std::min(left, bounds.x) : bounds.x;
        top = any ? std::min(top, bounds.y) : bounds.y;
        right = any ? std::max(right, bounds.x + bounds.w) : bounds.x + bounds.w;
        bottom = any ? std::max(bottom, bounds.y + bounds.h) : bounds.y + bounds.h;
        any = true;
    }
    if (!any) {
        return {0, 0, kDefaultWidth, kDefaultHeight};
    }
    return {left, top, right - left, bottom - top};
}

SDL_Rect ToWindow(const ScreenRect& rect, const PicturePlacement& placement) {
    const int left = placement.columnStart[static_cast<size_t>(rect.x0)];
    const int top = placement.rowStart[static_cast<size_t>(rect.y0)];
    return {left, top, placement.columnStart[static_cast<size_t>(rect.x1)] - left,
            placement.rowStart[static_cast<size_t>(rect.y1)] - top};
}

}  // namespace

PicturePlacement PlacePicture(int windowWidth, int windowHeight) {
    PicturePlacement placement;
    placement.windowWidth = std::max(windowWidth, 0);
    placement.windowHeight = std::max(windowHeight, 0);
    // The largest 4:3 rectangle, in units of a twelfth of a pixel so that it is exact: the
    // full height and 4/3 of it, or the full width and 3/4 of it.
    constexpr int64_t w = kDisplayAspectWidth;
    constexpr int64_t h = kDisplayAspectHeight;
    constexpr int64_t unit = w * h;
    const int64_t windowWidth12 = int64_t{placement.windowWidth} * unit;
    const int64_t windowHeight12 = int64_t{placement.windowHeight} * unit;
    const bool pillarbox = windowWidth12 * h > windowHeight12 * w;
    const int64_t width12 = pillarbox ? windowHeight12 * w / h : windowWidth12;
    const int64_t height12 = pillarbox ? windowHeight12 : windowWidth12 * h / w;
    // Centred exactly, and a window pixel shows the screen pixel under its centre: screen
    // column x starts at the first window column i with
    //     i + 1/2 >= (windowWidth - width) / 2 + x * width / 640,
    // the same for rows. (Numerators are above minus the divisor: truncation floors.)
    const auto firstCovering = [](int64_t index, int64_t size12, int64_t window12,
                                  int64_t screenSize) {
        const int64_t numerator = screenSize * (window12 - size12 - unit) + 2 * index * size12;
        const int64_t divisor = 2 * unit * screenSize;
        return static_cast<int>((numerator + divisor - 1) / divisor);
    };
    for (int x = 0; x <= kScreenWidth; ++x) {
        placement.columnStart[static_cast<size_t>(x)] =
            firstCovering(x, width12, windowWidth12, kScreenWidth);
    }
    for (int y = 0; y <= kScreenHeight; ++y) {
        placement.rowStart[static_cast<size_t>(y)] =
            firstCovering(y, height12, windowHeight12, kScreenHeight);
    }
    placement.left = placement.columnStart[0];
    placement.top = placement.rowStart[0];
    placement.width = placement.columnStart[kScreenWidth] - placement.left;
    placement.height = placement.rowStart[kScreenHeight] - placement.top;
    return placement;
}

// --- The window -----------------------------------------------------------------------------

SdlVideo::SdlVideo(const MonotonicClock& clock, const UserSettings& start) : clock_(clock) {
    // Our own handlers turn signals into breaks; a renderer must not wait for vsync; a window
    // surface must be plain memory, not an OpenGL texture that a software rasteriser draws.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's class whatever the program file is called (SDL reads it from the
    // environment when it makes the window).
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 1);
    // Before SDL's own X handler, which hands on to it (sdl_x11.h). With SDL's video running
    // already, its handler would be the one ours hands on to, and back again.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        FilterXErrors();
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string message = std::string("cannot start the video system: ") + SDL_GetError();
        SDL_Quit();
        throw SdlHostError(message);
    }
    // With no display SDL falls back to drivers that show nothing; a game nobody can see is
    // no use, unless someone asked for one of those by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (requested == nullptr || *requested == '\0')) {
        for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
            if (std::strcmp(driver, invisible) == 0) {
                SDL_Quit();
                throw SdlHostError("cannot open a window: no display found");
            }
        }
    }

    OpenWindow(start);
    if (window_ == nullptr || (surface_ == nullptr && texture_ == nullptr)) {
        std::string message = std::string("cannot open a window: ") + SDL_GetError();
        DestroyRenderer();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
        throw SdlHostError(message);
    }
    WatchForLostDisplay(window_);
    SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
    const SDL_Rect displays = DisplaysBox();
    SDL_SetWindowMaximumSize(window_, std::max(displays.w, kMinimumWidth),
                             std::max(displays.h, kMinimumHeight));
    NoteWindowed();
    placedByUser_ = start.windowPosition.has_value();
    sizedByUser_ = start.windowWidth.has_value();
    if (start.fullscreen) {
        ToggleFullscreen();
    }
    UpdateRefreshRate();
}

SdlVideo::~SdlVideo() {
    if (DisplayLost()) {
        // SDL's closing of the window waits for the server's answer, which never comes from a
        // dead connection; the process ends next and takes the window's memory with it.
        return;
    }
    DestroyRenderer();
    SettleBeforeDestroying(window_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlVideo::OpenWindow(const UserSettings& start) {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::vector<ScreenArea> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) {
            usable = {};
        }
        displays.push_back({usable.x, usable.y, usable.w, usable.h});
    }
    const int home = start.display >= 0 && static_cast<size_t>(start.display) < displays.size()
                         ? start.display
                         : 0;
    if (!displays.empty() && displays[static_cast<size_t>(home)].width > 0 &&
        displays[static_cast<size_t>(home)].height > 0) {
        // Leave room for the window frame on a small desktop.
        const ScreenArea& usable = displays[static_cast<size_t>(home)];
        int fitWidth =
            std::min(usable.width * 9 / 10,
                     usable.height * 9 / 10 * kDisplayAspectWidth / kDisplayAspectHeight);
        width = std::clamp(fitWidth, kMinimumWidth, kDefaultWidth);
        height = width * kDisplayAspectHeight / kDisplayAspectWidth;
    }
    // Where the user left it, unless that is off every screen now.
    const WindowPlacement placement = PlaceWindow(start, displays, width, height);
    placedAsSaved_ = PlacedAsSaved(start, placement);
    width = std::max(placement.width, kMinimumWidth);
    height = std::max(placement.height, kMinimumHeight);
    const int x = placement.position
                      ? placement.position->x
                      : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(placement.display));
    const int y = placement.position
                      ? placement.position->y
                      : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(placement.display));
    auto create = [&] {
        window_ = SDL_CreateWindow(kRunningTitle, x, y, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        return window_ != nullptr;
    };
    if (!create()) {
        return;
    }
    // An explicit choice of renderer in the environment is the user's to make.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen != nullptr && *chosen != '\0') {
        if (!UseRenderer(false)) {
            UseWindowSurface();
        }
        return;
    }
    if (MachineHasGpu() && UseRenderer(true)) {
        if (!RunsOnSoftwareGl(renderer_)) {
            return;
        }
        // A window that had a GL renderer cannot have a surface of its own: start afresh.
        DestroyRenderer();
        SDL_DestroyWindow(window_);
        if (!create()) {
            return;
        }
    }
    // Where the window has no surface of its own (or none of 32 bits), any renderer will do.
    if (!UseWindowSurface()) {
        UseRenderer(false);
    }
}

bool SdlVideo::UseWindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
        return false;
    }
    surface_ = surface;
    placement_ = PlacePicture(surface->w, surface->h);
    return true;
}

bool SdlVideo::UseRenderer(bool accelerated) {
    renderer_ = SDL_CreateRenderer(window_, -1, accelerated ? SDL_RENDERER_ACCELERATED : 0);
    if (renderer_ == nullptr) {
        return false;
    }
    // The window's own format where it is a plain 32-bit one: the renderer then converts nothing.
    Uint32 format = SDL_GetWindowPixelFormat(window_);
    if (!IsPacked32(format)) {
        format = SDL_PIXELFORMAT_ARGB8888;
    }
    textureFormat_ = SDL_AllocFormat(format);
    if (textureFormat_ == nullptr || !CreateTexture()) {
        DestroyRenderer();
        return false;
    }
    return true;
}

bool SdlVideo::CreateTexture() {
    texture_ = SDL_CreateTexture(renderer_, textureFormat_->format, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (texture_ == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

void SdlVideo::DestroyRenderer() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (textureFormat_ != nullptr) {
        SDL_FreeFormat(textureFormat_);
        textureFormat_ = nullptr;
    }
}

void SdlVideo::UpdateRefreshRate() {
    int rate = 0;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        rate = mode.refresh_rate;
    }
    if (rate <= 0 && SDL_GetWindowDisplayMode(window_, &mode) == 0) {
        rate = mode.refresh_rate;
    }
    if (rate < 24 || rate > 500) {
        rate = 60;  // unknown (or absurd): what nearly every display does
    }
    cadence_.SetPeriodMicros(1'000'000 / rate);
}

void SdlVideo::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen() && windowedPosition_ && FramePosition() != *windowedPosition_) {
                placedByUser_ = true;
            }
            NoteWindowed();
            UpdateRefreshRate();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            UpdateRefreshRate();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            NoteWindowed();
            shown_.Invalidate();
            break;
        default:
            break;  // focus and pointer changes leave the picture as it is
    }
}

void SdlVideo::HandleRenderEvent(uint32_t type) {
    if (renderer_ == nullptr) {
        return;
    }
    if (type == SDL_RENDER_DEVICE_RESET) {
        // The texture went with the device.
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        CreateTexture();
    }
    shown_.Invalidate();
}

bool SdlVideo::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlVideo::NoteWindowed() {
    // Maximised or fullscreen, the window's size is the screen's, not the one to come back to.
    if ((SDL_GetWindowFlags(window_) &
         (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (windowedWidth_ != 0 && (width != windowedWidth_ || height != windowedHeight_)) {
        sizedByUser_ = true;
    }
    windowedWidth_ = width;
    windowedHeight_ = height;
    windowedPosition_ = FramePosition();
}

WindowPosition SdlVideo::FramePosition() const {
    // The frame's corner, where a window manager puts a window that asks for a place: keeping
    // the inside's would move the window by its frame at every start.
    WindowPosition at;
    SDL_GetWindowPosition(window_, &at.x, &at.y);
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        at.x -= left;
        at.y -= top;
    }
    return at;
}

void SdlVideo::SaveWindow(UserSettings& settings) const {
    // A window the user never sized fits the desktop it opens on next time.
    if (sizedByUser_ && windowedWidth_ > 0 && windowedHeight_ > 0) {
        settings.windowWidth =
            std::clamp(windowedWidth_, kMinSettingsWindowWidth, kMaxSettingsWindowSide);
        settings.windowHeight =
            std::clamp(windowedHeight_, kMinSettingsWindowHeight, kMaxSettingsWindowSide);
    }
    // A window the user never moved opens centred again.
    if (placedByUser_ && windowedPosition_) {
        settings.windowPosition = windowedPosition_;
    }
    const int display = SDL_GetWindowDisplayIndex(window_);
    settings.display = std::clamp(display, 0, kMaxSettingsDisplay);
    settings.fullscreen = fullscreen();
}

bool ShowMessageBox(SDL_Window* owner, const char* title, const std::string& text) {
    // Enter closes it as well as Esc: the key that ended the line at the prompt, say.
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, owner, title, text.c_str(), 1, &ok, nullptr};
    int pressed = 0;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

void SdlVideo::ShowNote(std::string text) {
    notes_.Show(std::move(text), clock_.NowMicros());
    cadence_.DueNow();  // shown at once
}

void SdlVideo::KeepNote(NoteBox note) {
    notes_.Keep(std::move(note));
    cadence_.DueNow();
}

void SdlVideo::ClearKeptNotes() {
    notes_.ClearKept();
}

void SdlVideo::ToggleFullscreen() {
    bool fullscreen = this->fullscreen();
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    shown_.Invalidate();
}

// --- Frames ---------------------------------------------------------------------------------

void SdlVideo::Attach(const Video& video) {
    video_ = &video;
    shown_.Invalidate();
}

CursorMark SdlVideo::CursorNow(int64_t now) const {
    return ShownPicture::CursorAt(video_, now, paused_ || cursorHidden_);
}

bool SdlVideo::CursorShows() const {
    return !paused_ && !cursorHidden_ && video_ != nullptr && CursorMayBlink(*video_);
}

bool SdlVideo::FrameWanted(int64_t now) const {
    const auto notesChange = notes_.NextChange();
    return shown_.Changed(video_, CursorNow(now)) || notes_.version() != shownNotes_ ||
           (notesChange && now >= *notesChange);
}

int64_t SdlVideo::NextFrameMicros(int64_t now) const {
    int64_t next = cadence_.NextFrameMicros(now, FrameWanted(now), CursorShows());
    if (const auto notesChange = notes_.NextChange()) {
        // A note goes: a frame then, at the display's cadence.
        next = std::min(next, cadence_.NextFrameMicros(*notesChange, true, false));
    }
    return next;
}

void SdlVideo::Present() {
    const int64_t now = clock_.NowMicros();
    if (!cadence_.Due(now) || !FrameWanted(now)) {
        return;
    }
    const CursorMark cursor = CursorNow(now);
    // A note that comes or goes is drawn with the whole frame: it is rare and small.
    notes_.Expire(now);
    if (video_ != nullptr) {
        notes_.Place(*video_);
    }
    const bool notesChanged = notes_.version() != shownNotes_;
    shownNotes_ = notes_.version();
    const ShownPicture::Frame frame = shown_.Take(video_, cursor);
    // The dimmed picture of a pause is drawn whole; the machine is held meanwhile.
    const bool whole = frame.whole || paused_ || notesChanged;
    // A frame that could not be drawn (no surface just now, a lost device) is drawn whole later.
    const bool drawn = surface_ != nullptr || renderer_ == nullptr
                           ? DrawToSurface(frame.region, whole, cursor)
                           : DrawWithRenderer(frame.region, whole, cursor);
    shown_.Shown(cursor, drawn);
    cadence_.Drawn(now, clock_.NowMicros());
}

void SdlVideo::MapColours(const SDL_PixelFormat* format) {
    const auto& palette = video_ != nullptr ? ActivePalette(*video_) : kEgaPalette;
    for (size_t i = 0; i < colours_.size(); ++i) {
        colours_[i] = SDL_MapRGB(format, palette[i].r, palette[i].g, palette[i].b);
    }
    if (!paused_) {
        pausedPicture_.clear();
        return;
    }
    // The whole picture as 0xAARRGGBB, dimmed with its banner, then in the target's format.
    pausedPicture_.assign(kScreenPixels, 0xFF000000u);
    std::array<uint8_t, kScreenWidth> indices{};
    for (int y = 0; y < kScreenHeight; ++y) {
        if (video_ != nullptr) {
            ScreenRowIndices(*video_, y, 0, kScreenWidth, indices.data());
        }
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb& c = palette[indices[static_cast<size_t>(x)]];
            pausedPicture_[static_cast<size_t>(y * kScreenWidth + x)] =
                0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        }
    }
    const std::vector<std::string_view> lines(pauseLines_.begin(), pauseLines_.end());
    DimForPause(std::span<uint32_t, kScreenPixels>(pausedPicture_.data(), kScreenPixels), lines);
    for (uint32_t& pixel : pausedPicture_) {
        pixel = SDL_MapRGB(format, pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
    }
}

void SdlVideo::PaintRect(const ScreenRect& rect, const CursorMark& cursor, uint8_t* pixels,
                         int pitch, const PicturePlacement* placement) {
    std::array<uint8_t, kScreenWidth> indices{};  // black without a screen attached
    std::array<uint32_t, kScreenWidth> colours{};
    const auto width = static_cast<size_t>(rect.x1 - rect.x0);
    const std::vector<const NoteBox*> notes = notes_.Shown(!showsGraphics());
    for (int y = rect.y0; y < rect.y1; ++y) {
        int top = y - rect.y0;
        int bottom = top + 1;
        if (placement != nullptr) {
            top = placement->rowStart[static_cast<size_t>(y)];
            bottom = placement->rowStart[static_cast<size_t>(y) + 1];
            if (top == bottom) {
                continue;  // a picture smaller than the screen leaves some rows out
            }
        }
        // The row's colours, x0 first.
        if (!pausedPicture_.empty()) {
            std::memcpy(colours.data(),
                        &pausedPicture_[static_cast<size_t>(y * kScreenWidth + rect.x0)],
                        width * sizeof(uint32_t));
        } else {
            if (video_ != nullptr) {
                ScreenRowIndices(*video_, y, rect.x0, rect.x1, indices.data());
            }
            PaintCursorRow(cursor, y, rect.x0, rect.x1, indices.data());
            for (size_t i = 0; i < width; ++i) {
                colours[i] = colours_[indices[i]];
            }
        }
        for (const NoteBox* note : notes) {
            if (y < note->top || y >= note->top + note->height) {
                continue;
            }
            const int from = std::max(rect.x0, note->left);
            const int to = std::min(rect.x1, note->left + note->width);
            for (int x = from; x < to; ++x) {
                colours[static_cast<size_t>(x - rect.x0)] = colours_[note->At(x, y)];
            }
        }
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(top) * pitch);
        if (placement == nullptr) {
            std::memcpy(row, colours.data(), width * sizeof(uint32_t));
            continue;
        }
        const int* start = placement->columnStart.data();
        for (int x = rect.x0; x < rect.x1; ++x) {
            const uint32_t colour = colours[static_cast<size_t>(x - rect.x0)];
            for (int column = start[x]; column < start[x + 1]; ++column) {
                row[column] = colour;
            }
        }
        const int left = start[rect.x0];
        const auto bytes = static_cast<size_t>(start[rect.x1] - left) * sizeof(uint32_t);
        for (int repeat = top + 1; repeat < bottom; ++repeat) {
            std::memcpy(pixels + static_cast<ptrdiff_t>(repeat) * pitch + left * 4,
                        reinterpret_cast<uint8_t*>(row) + left * 4, bytes);
        }
    }
}

bool SdlVideo::DrawToSurface(const DirtyRegion& region, bool whole, const CursorMark& cursor) {
    if (!KeepWithinDisplays()) {
        surface_ = nullptr;
        return false;  // drawn whole once the window has its bounded size
    }
    // SDL renews the surface when the window's size changes; the old one is gone then.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w <= 0 ||
        surface->h <= 0) {
        surface_ = nullptr;
        return false;
    }
    if (surface != surface_ || whole) {
        // The surface is SDL's idea of the window's size; what shows of it is the top left
        // part as large as the window really is (smaller without a window manager to make a
        // fullscreen window cover the screen).
        int shownWidth = surface->w;
        int shownHeight = surface->h;
        if (RealWindowSize(window_, shownWidth, shownHeight)) {
            shownWidth = std::min(shownWidth, surface->w);
            shownHeight = std::min(shownHeight, surface->h);
        }
        if (surface != surface_ || shownWidth != placement_.windowWidth ||
            shownHeight != placement_.windowHeight) {
            surface_ = surface;
            placement_ = PlacePicture(shownWidth, shownHeight);
            whole = true;
        }
    }
    DirtyRegion all;
    if (whole) {
        all.AddAll();
    }
    const DirtyRegion& drawn = whole ? all : region;
    if (drawn.empty()) {
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    MapColours(surface->format);
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    std::array<SDL_Rect, DirtyRegion::kMaxRects> rects{};
    int count = 0;
    for (const ScreenRect& rect : drawn.rects()) {
        PaintRect(rect, cursor, static_cast<uint8_t*>(surface->pixels), surface->pitch,
                  &placement_);
        const SDL_Rect mapped = ToWindow(rect, placement_);
        if (mapped.w > 0 && mapped.h > 0) {
            rects[static_cast<size_t>(count++)] = mapped;
        }
    }
    if (capture_ != nullptr) {
        ReadBack(surface);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        return SDL_UpdateWindowSurface(window_) == 0;
    }
    return count == 0 || SDL_UpdateWindowSurfaceRects(window_, rects.data(), count) == 0;
}

bool SdlVideo::KeepWithinDisplays() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    const SDL_Rect displays = DisplaysBox();
    const int boundWidth = std::max(displays.w, kMinimumWidth);
    const int boundHeight = std::max(displays.h, kMinimumHeight);
    if (width <= boundWidth && height <= boundHeight) {
        return true;
    }
    SDL_SetWindowSize(window_, std::min(width, boundWidth), std::min(height, boundHeight));
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    return width <= boundWidth && height <= boundHeight;
}

bool SdlVideo::DrawWithRenderer(const DirtyRegion& region, bool whole, const CursorMark& cursor) {
    if (!KeepWithinDisplays() || (texture_ == nullptr && !CreateTexture())) {
        return false;
    }
    DirtyRegion all;
    if (whole) {
        all.AddAll();
    }
    MapColours(textureFormat_);
    for (const ScreenRect& rect : (whole ? all : region).rects()) {
        const SDL_Rect area{rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) {
            return false;
        }
        PaintRect(rect, cursor, static_cast<uint8_t*>(pixels), pitch, nullptr);
        SDL_UnlockTexture(texture_);
    }
    // The back buffer holds nothing to build on after a present: each frame is drawn whole,
    // which the renderer's scaling makes cheap on a GPU.
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
        return false;
    }
    const PicturePlacement placement = PlacePicture(width, height);
    const SDL_Rect frame{placement.left, placement.top, placement.width, placement.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &frame);
    if (capture_ != nullptr) {
        // Before presenting: afterwards the back buffer's contents are undefined.
        capture_->pixels->resize(static_cast<size_t>(frame.w) * static_cast<size_t>(frame.h));
        capture_->done = SDL_RenderReadPixels(renderer_, &frame, SDL_PIXELFORMAT_RGB24,
                                              capture_->pixels->data(), frame.w * 3) == 0;
        capture_->width = frame.w;
        capture_->height = frame.h;
    }
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlVideo::ReadBack(const SDL_Surface* surface) {
    const PicturePlacement& p = placement_;
    std::vector<Rgb>& pixels = *capture_->pixels;
    pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                              static_cast<ptrdiff_t>(p.top + y) * surface->pitch);
        for (int x = 0; x < p.width; ++x) {
            Rgb& out = pixels[static_cast<size_t>(y * p.width + x)];
            SDL_GetRGB(row[p.left + x], surface->format, &out.r, &out.g, &out.b);
        }
    }
    capture_->width = p.width;
    capture_->height = p.height;
    capture_->done = true;
}

bool SdlVideo::ReadShownPicture(std::vector<Rgb>& pixels, int& width, int& height) {
    if (surface_ == nullptr || SDL_GetWindowSurface(window_) != surface_ ||
        (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0)) {
        return false;
    }
    Capture capture{&pixels};
    capture_ = &capture;
    ReadBack(surface_);
    capture_ = nullptr;
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
    width = capture.width;
    height = capture.height;
    return capture.done;
}

bool SdlVideo::CaptureFrame(std::vector<Rgb>& pixels, int& width, int& height) {
    Capture capture{&pixels};
    capture_ = &capture;
    // A frame now, whatever the pacing says.
    shown_.Invalidate();
    cadence_.DueNow();
    Present();
    capture_ = nullptr;
    width = capture.width;
    height = capture.height;
    return capture.done;
}

void SdlVideo::SetPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    // SDL hands the title to X11 through the C library's locale, which stays "C" in a program
    // that never chose one, and that loses the dash; a UTF-8 one keeps it. Meanwhile the tick
    // is held and the sound thread reads no locale.
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window_, paused ? kPausedTitle : kRunningTitle);
    std::setlocale(LC_CTYPE, locale.c_str());
    shown_.Invalidate();
    cadence_.DueNow();  // shown at once
}

}  // namespace brakmor
