// The SDL host's video; see sdl_video.h. The picture is built on the CPU from the video memory
// (text cells through the 8x14 font, or the pixel plane through its palette), enlarged by the
// renderer by whole multiples with hard pixel edges and then smoothed down to the 4:3 frame, so
// that pixels stay sharp and even at any window size.
#include "hosts/sdl/sdl_video.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "display/font.h"
#include "display/screen_image.h"
#include "hosts/sdl/pause_picture.h"

namespace brakmor {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCursorFirstLine = kTextFontHeight - 2;  // the underline: the cell's last 2 lines
constexpr int64_t kCursorHalfPeriodMicros = 266'667;   // 16 frames of a 60 Hz monitor

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

uint32_t ToArgb(Rgb colour) {
    return 0xFF000000u | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

// The largest 4:3 rectangle inside `width` x `height`, centred.
SDL_Rect FitFourByThree(int width, int height) {
    SDL_Rect rect{};
    if (int64_t{width} * 3 > int64_t{height} * 4) {
        rect.h = height;
        rect.w = static_cast<int>(int64_t{height} * 4 / 3);
    } else {
        rect.w = width;
        rect.h = static_cast<int>(int64_t{width} * 3 / 4);
    }
    rect.w = std::max(rect.w, 1);
    rect.h = std::max(rect.h, 1);
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

// Mesa's software rasterisers do the GL renderer's scaling passes several times slower than
// SDL's own software renderer, which on X11 puts its pixels straight into the window. Without a
// GPU (a virtual machine, a test's X server) the host therefore draws with the latter. A machine
// without any graphics device is told apart without loading GL at all (which would also leave
// Mesa's start-up allocations behind); one that has a device is asked what GL runs on.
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
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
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

}  // namespace

void SdlVideo::OpenWindow(bool softwareRenderer) {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the window frame on a small desktop.
        int fitWidth = std::min(usable.w * 9 / 10, usable.h * 9 / 10 * 4 / 3);
        width = std::clamp(fitWidth, kMinimumWidth, kDefaultWidth);
        height = width * 3 / 4;
    }
    if (softwareRenderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    window_ = SDL_CreateWindow(kRunningTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        return;
    }
    const Uint32 kind = softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    renderer_ = SDL_CreateRenderer(window_, -1, kind | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
}

SdlVideo::SdlVideo(const MonotonicClock& clock)
    : clock_(clock),
      screenImage_(kScreenWidth * kScreenHeight),
      pixels_(kScreenWidth * kScreenHeight, 0xFF000000u) {
    // Our own handlers turn signals into breaks; a renderer must not wait for vsync.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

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

    // An explicit choice of renderer in the environment is the user's to make.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool rendererChosen = chosen != nullptr && *chosen != '\0';
    OpenWindow(!rendererChosen && !MachineHasGpu());
    if (!rendererChosen && renderer_ != nullptr && RunsOnSoftwareGl(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        OpenWindow(true);
    }
    if (renderer_ != nullptr) {
        CreateTextures();
    }
    if (picture_ == nullptr) {
        std::string message = std::string("cannot open a window: ") + SDL_GetError();
        DestroyTextures();
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
        throw SdlHostError(message);
    }

    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        maxTextureWidth_ = info.max_texture_width;
        maxTextureHeight_ = info.max_texture_height;
        targetsUsable_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    }
    SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
    UpdateRefreshRate();

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

SdlVideo::~SdlVideo() {
    DestroyTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlVideo::CreateTextures() {
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (picture_ != nullptr) {
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kScreenWidth * sizeof(uint32_t));
    }
}

void SdlVideo::DestroyTextures() {
    for (SDL_Texture** texture : {&composed_, &scaled_}) {
        if (*texture != nullptr) {
            SDL_DestroyTexture(*texture);
            *texture = nullptr;
        }
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    scaledFactorX_ = 0;
    scaledFactorY_ = 0;
    composedWidth_ = 0;
    composedHeight_ = 0;
    composedStale_ = true;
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
    framePeriodMicros_ = 1'000'000 / rate;
}

void SdlVideo::Attach(const Video& video) {
    video_ = &video;
    pictureBuilt_ = false;
    redrawNeeded_ = true;
}

SdlVideo::CursorMark SdlVideo::CursorAt(int64_t now) const {
    if (!CursorMayBlink() || (now / kCursorHalfPeriodMicros) % 2 != 0) {
        return {};
    }
    const TextScreen& text = video_->text;
    const TextCell& cell = text.At(text.cursorColumn, text.cursorRow);
    return {true, text.cursorColumn - 1, text.cursorRow - 1,
            static_cast<uint8_t>(cell.attribute & 0x0F)};
}

bool SdlVideo::CursorMayBlink() const {
    if (paused_ || video_ == nullptr || video_->mode == VideoMode::Graphics) {
        return false;
    }
    const TextScreen& text = video_->text;
    return text.cursorColumn >= 1 && text.cursorColumn <= kTextColumns && text.cursorRow >= 1 &&
           text.cursorRow <= kTextRows;
}

bool SdlVideo::FrameWanted(int64_t now) const {
    if (redrawNeeded_ || !pictureBuilt_) {
        return true;
    }
    if (video_ != nullptr && video_->version != shownVersion_) {
        return true;
    }
    return CursorAt(now) != shownCursor_;
}

int64_t SdlVideo::NextFrameMicros(int64_t now) const {
    if (FrameWanted(now)) {
        return std::max(now, nextFrameMicros_);
    }
    if (CursorMayBlink()) {
        int64_t flip = (now / kCursorHalfPeriodMicros + 1) * kCursorHalfPeriodMicros;
        return std::max(flip, nextFrameMicros_);
    }
    return kNoFrameDue;
}

void SdlVideo::Present() {
    int64_t now = clock_.NowMicros();
    if (now < nextFrameMicros_ || !FrameWanted(now)) {
        return;
    }
    uint64_t version = video_ != nullptr ? video_->version : 0;
    if (!pictureBuilt_ || version != shownVersion_) {
        BuildPicture();
        SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kScreenWidth * sizeof(uint32_t));
        pictureBuilt_ = true;
        shownVersion_ = version;
        composedStale_ = true;
    }
    shownCursor_ = CursorAt(now);
    redrawNeeded_ = false;
    Draw(shownCursor_);
    lastFrameMicros_ = clock_.NowMicros();
    drawCostMicros_ = (drawCostMicros_ * 7 + (lastFrameMicros_ - now)) / 8;
    // Keep the cadence of the display while we keep up; after a pause start afresh.
    nextFrameMicros_ = nextFrameMicros_ + framePeriodMicros_ > now
                           ? nextFrameMicros_ + framePeriodMicros_
                           : now + framePeriodMicros_;
}

void SdlVideo::BuildPicture() {
    if (video_ == nullptr) {
        std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
        return;
    }
    DrawScreenImage(*video_, std::span<Rgb, kScreenPixels>(screenImage_.data(), kScreenPixels));
    std::transform(screenImage_.begin(), screenImage_.end(), pixels_.begin(), ToArgb);
    if (paused_) {
        DimForPause(std::span<uint32_t, kScreenPixels>(pixels_.data(), kScreenPixels));
    }
}

// Renders the letter-boxed picture into composed_ at the window's size. False when the
// renderer cannot draw into textures; frames then scale the picture directly.
bool SdlVideo::Compose(int width, int height) {
    SDL_Rect frame = FitFourByThree(width, height);
    // Whole multiples at least as large as the frame: hard edges, then a gentle shrink.
    int factorX = (frame.w + kScreenWidth - 1) / kScreenWidth;
    int factorY = (frame.h + kScreenHeight - 1) / kScreenHeight;
    if (maxTextureWidth_ > 0) {
        factorX = std::min(factorX, std::max(1, maxTextureWidth_ / kScreenWidth));
    }
    if (maxTextureHeight_ > 0) {
        factorY = std::min(factorY, std::max(1, maxTextureHeight_ / kScreenHeight));
    }
    if (scaled_ == nullptr || factorX != scaledFactorX_ || factorY != scaledFactorY_) {
        if (scaled_ != nullptr) {
            SDL_DestroyTexture(scaled_);
        }
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    kScreenWidth * factorX, kScreenHeight * factorY);
        scaledFactorX_ = factorX;
        scaledFactorY_ = factorY;
        if (scaled_ == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
    if (composed_ == nullptr || width != composedWidth_ || height != composedHeight_) {
        if (composed_ != nullptr) {
            SDL_DestroyTexture(composed_);
        }
        composed_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      width, height);
        composedWidth_ = width;
        composedHeight_ = height;
        if (composed_ == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(composed_, SDL_ScaleModeNearest);
    }
    if (SDL_SetRenderTarget(renderer_, scaled_) != 0) {
        return false;
    }
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    if (SDL_SetRenderTarget(renderer_, composed_) != 0) {
        SDL_SetRenderTarget(renderer_, nullptr);
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &frame);
    SDL_SetRenderTarget(renderer_, nullptr);
    return true;
}

void SdlVideo::Draw(const CursorMark& cursor) {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
        return;
    }
    if (width != composedWidth_ || height != composedHeight_) {
        composedStale_ = true;
    }
    // A window larger than the renderer's textures can be is drawn without the smoothing.
    const bool composable = targetsUsable_ &&
                            (maxTextureWidth_ <= 0 || width <= maxTextureWidth_) &&
                            (maxTextureHeight_ <= 0 || height <= maxTextureHeight_);
    if (composable && composedStale_) {
        targetsUsable_ = Compose(width, height);
        composedStale_ = !targetsUsable_;
    }
    SDL_Rect frame = FitFourByThree(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (composable && targetsUsable_) {
        SDL_Rect whole{0, 0, composedWidth_, composedHeight_};
        SDL_RenderCopy(renderer_, composed_, nullptr, &whole);
    } else {
        SDL_RenderCopy(renderer_, picture_, nullptr, &frame);
    }
    if (cursor.on) {
        // The cell's last two lines, mapped the way the picture's pixels are.
        auto mapX = [&](int x) { return frame.x + x * frame.w / kScreenWidth; };
        auto mapY = [&](int y) { return frame.y + y * frame.h / kScreenHeight; };
        int left = mapX(cursor.column * kCellWidth);
        int right = mapX((cursor.column + 1) * kCellWidth);
        int top = mapY(cursor.row * kTextFontHeight + kCursorFirstLine);
        int bottom = mapY((cursor.row + 1) * kTextFontHeight);
        SDL_Rect bar{left, top, std::max(1, right - left), std::max(1, bottom - top)};
        Rgb colour = kEgaPalette[cursor.colour & 0x0F];
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
        SDL_RenderFillRect(renderer_, &bar);
    }
    if (capture_ != nullptr) {
        // Before presenting: afterwards the back buffer's contents are undefined.
        capture_->pixels->resize(static_cast<size_t>(frame.w) * static_cast<size_t>(frame.h));
        capture_->done = SDL_RenderReadPixels(renderer_, &frame, SDL_PIXELFORMAT_RGB24,
                                              capture_->pixels->data(), frame.w * 3) == 0;
        capture_->width = frame.w;
        capture_->height = frame.h;
    }
    SDL_RenderPresent(renderer_);
}

bool SdlVideo::CaptureFrame(std::vector<Rgb>& pixels, int& width, int& height) {
    Capture capture{&pixels};
    capture_ = &capture;
    // A frame now, whatever the pacing says.
    redrawNeeded_ = true;
    nextFrameMicros_ = 0;
    Present();
    capture_ = nullptr;
    width = capture.width;
    height = capture.height;
    return capture.done;
}

void SdlVideo::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            break;  // a request to stop, which the events turn into a break
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_MOVED:
            UpdateRefreshRate();
            redrawNeeded_ = true;
            break;
        default:
            // Exposed, resized, shown, restored: whatever the cause, paint again.
            redrawNeeded_ = true;
            break;
    }
}

void SdlVideo::HandleRenderEvent(uint32_t type) {
    if (type == SDL_RENDER_TARGETS_RESET) {
        composedStale_ = true;
        redrawNeeded_ = true;
    } else if (type == SDL_RENDER_DEVICE_RESET) {
        DestroyTextures();
        CreateTextures();
        pictureBuilt_ = false;
        redrawNeeded_ = true;
    }
}

void SdlVideo::ToggleFullscreen() {
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    redrawNeeded_ = true;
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
    pictureBuilt_ = false;
    nextFrameMicros_ = 0;  // shown at once
}

}  // namespace brakmor
