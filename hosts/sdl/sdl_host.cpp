// The SDL2 host: window, keyboard, PC speaker, timer tick and clocks for the player's build. The
// picture is built on the CPU from the video memory (text cells through the 8x14 font, or the
// pixel plane through its palette), enlarged by the renderer by whole multiples with hard pixel
// edges and then smoothed down to the 4:3 frame, so that pixels stay sharp and even at any window
// size. Frames are paced by hand at the display's refresh rate instead of by vsync, so that
// presenting never blocks the game; the waits pump events and present while they sleep.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "display/font.h"
#include "display/screen_image.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

constexpr std::chrono::nanoseconds kTickPeriod{kPcTimerTickNanos};

constexpr int kCellWidth = 8;
constexpr int kCursorFirstLine = kTextFontHeight - 2;  // the underline: the cell's last 2 lines
constexpr int64_t kCursorHalfPeriodMicros = 266'667;   // 16 frames of a 60 Hz monitor

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Sleeping is coarse; the last stretch before a deadline is slept finely and then spun.
constexpr int64_t kFineWaitMicros = 2'000;
constexpr int64_t kSpinMicros = 200;
// A wait draws a frame only if it fits before the deadline, but never leaves one out longer.
constexpr int64_t kLongestFrameGap = 100'000;
// Fetching events from the window system is a round trip: done at most this often, and
// waits this short sleep instead of asking SDL to wait for events.
constexpr int64_t kPumpIntervalMicros = 2'000;
constexpr int64_t kShortWaitMicros = 2'000;
// Signals cannot wake SDL's event wait, so waits look at the signal flag this often.
constexpr int64_t kSignalPollMicros = 50'000;

// Keys the program leaves untaken wait here up to this many; more are dropped, as a full PC
// keyboard buffer drops them.
constexpr size_t kMaxQueuedKeys = 256;
constexpr float kSpeakerVolume = 0.2f;

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> breakSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only use lock-free");

void OnBreakSignal(int) {
    breakSignalled.store(true, std::memory_order_relaxed);
}

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
    // Built in a local buffer and copied: SDL's stream is bytes, and its alignment is SDL's.
    auto* host = static_cast<SdlHost*>(userdata);
    std::array<float, 256> chunk{};
    int samples = length / static_cast<int>(sizeof(float));
    while (samples > 0) {
        int count = std::min(samples, static_cast<int>(chunk.size()));
        host->FillAudio(chunk.data(), count);
        std::memcpy(stream, chunk.data(), count * sizeof(float));
        stream += count * sizeof(float);
        samples -= count;
    }
}

// The PC keys that arrive as 0 followed by their scan code.
struct ExtendedKey {
    SDL_Keycode key;
    uint8_t scanCode;
};

constexpr std::array<ExtendedKey, 22> kExtendedKeys = {{
    {SDLK_UP, 72},   {SDLK_DOWN, 80},   {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_HOME, 71},
    {SDLK_END, 79},  {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},   {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},   {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_F11, 133}, {SDLK_F12, 134},
}};

// The keypad with Num Lock off is the cursor block, as on a PC; with it on, text input brings
// the digits.
constexpr std::array<ExtendedKey, 10> kKeypadKeys = {{
    {SDLK_KP_8, 72},
    {SDLK_KP_2, 80},
    {SDLK_KP_4, 75},
    {SDLK_KP_6, 77},
    {SDLK_KP_7, 71},
    {SDLK_KP_1, 79},
    {SDLK_KP_9, 73},
    {SDLK_KP_3, 81},
    {SDLK_KP_0, 82},
    {SDLK_KP_PERIOD, 83},
}};

std::optional<uint8_t> FindScanCode(const auto& table, SDL_Keycode key) {
    for (const ExtendedKey& entry : table) {
        if (entry.key == key) {
            return entry.scanCode;
        }
    }
    return std::nullopt;
}

uint32_t ToArgb(Rgb colour) {
    return 0xFF000000u | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

void WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
        } else {
            return;  // a closed or broken output is not the game's concern
        }
    }
}

// Sends standard error to /dev/null while it lives (the process has no other threads then).
class StandardErrorMuted {
public:
    StandardErrorMuted() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~StandardErrorMuted() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StandardErrorMuted(const StandardErrorMuted&) = delete;
    StandardErrorMuted& operator=(const StandardErrorMuted&) = delete;

private:
    int saved_ = -1;
};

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

void SdlHost::OpenWindow(bool softwareRenderer) {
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
    window_ = SDL_CreateWindow("Brakmor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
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

SdlHost::SdlHost() : pixels_(kScreenWidth * kScreenHeight, 0xFF000000u) {
    epoch_ = std::chrono::steady_clock::now();

    // Our own handlers turn signals into breaks; a renderer must not wait for vsync.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Brakmor");

    // Sound comes up separately (OpenAudio): without it the game goes on silently.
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

    // Only keys, text and the window matter; the rest would just wake the waits.
    for (Uint32 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
          SDL_FINGERUP, SDL_FINGERMOTION, SDL_MULTIGESTURE, SDL_KEYUP, SDL_TEXTEDITING}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StartTextInput();

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);

    OpenAudio();
}

SdlHost::~SdlHost() {
    StopPeriodicTick();
    RestoreBreakHandlers();
    if (audioDevice_ != 0) {
        SDL_CloseAudioDevice(audioDevice_);
    }
    SDL_StopTextInput();
    DestroyTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::OpenAudio() {
    // ALSA tells standard error about a machine without a sound card by itself; here that is
    // no error but a silent game.
    StandardErrorMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    audioDevice_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audioDevice_ == 0) {
        // No sound device: the game plays silently, and SDL stops looking for one (its
        // hot-plug watch would otherwise wake up every second for nothing).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The device lock orders these writes before the first callback.
    SDL_LockAudioDevice(audioDevice_);
    audioRate_ = obtained.freq > 0 ? obtained.freq : 48000;
    audioRampSamples_ = std::max(1, audioRate_ / 4000);  // a quarter millisecond
    SDL_UnlockAudioDevice(audioDevice_);
    SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlHost::CreateTextures() {
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (picture_ != nullptr) {
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kScreenWidth * sizeof(uint32_t));
    }
}

void SdlHost::DestroyTextures() {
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

void SdlHost::UpdateRefreshRate() {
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

// --- Screen ---------------------------------------------------------------------------------

void SdlHost::AttachVideo(const Video& video) {
    video_ = &video;
    pictureBuilt_ = false;
    redrawNeeded_ = true;
}

SdlHost::CursorMark SdlHost::CursorAt(int64_t now) const {
    if (!CursorMayBlink() || (now / kCursorHalfPeriodMicros) % 2 != 0) {
        return {};
    }
    const TextScreen& text = video_->text;
    const TextCell& cell = text.At(text.cursorColumn, text.cursorRow);
    return {true, text.cursorColumn - 1, text.cursorRow - 1,
            static_cast<uint8_t>(cell.attribute & 0x0F)};
}

bool SdlHost::CursorMayBlink() const {
    if (video_ == nullptr || video_->mode == VideoMode::Graphics) {
        return false;
    }
    const TextScreen& text = video_->text;
    return text.cursorColumn >= 1 && text.cursorColumn <= kTextColumns && text.cursorRow >= 1 &&
           text.cursorRow <= kTextRows;
}

bool SdlHost::FrameWanted(int64_t now) const {
    if (redrawNeeded_ || !pictureBuilt_) {
        return true;
    }
    if (video_ != nullptr && video_->version != shownVersion_) {
        return true;
    }
    return CursorAt(now) != shownCursor_;
}

int64_t SdlHost::NextFrameMicros(int64_t now) const {
    if (FrameWanted(now)) {
        return std::max(now, nextFrameMicros_);
    }
    if (CursorMayBlink()) {
        int64_t flip = (now / kCursorHalfPeriodMicros + 1) * kCursorHalfPeriodMicros;
        return std::max(flip, nextFrameMicros_);
    }
    return kNever;
}

void SdlHost::Present() {
    int64_t now = NowMicros();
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
    lastFrameMicros_ = NowMicros();
    drawCostMicros_ = (drawCostMicros_ * 7 + (lastFrameMicros_ - now)) / 8;
    // Keep the cadence of the display while we keep up; after a pause start afresh.
    nextFrameMicros_ = nextFrameMicros_ + framePeriodMicros_ > now
                           ? nextFrameMicros_ + framePeriodMicros_
                           : now + framePeriodMicros_;
}

void SdlHost::BuildPicture() {
    if (video_ == nullptr) {
        std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
        return;
    }
    DrawScreenImage(*video_, std::span<Rgb, kScreenPixels>(screenImage_.data(), kScreenPixels));
    std::transform(screenImage_.begin(), screenImage_.end(), pixels_.begin(), ToArgb);
}

// Renders the letter-boxed picture into composed_ at the window's size. False when the
// renderer cannot draw into textures; frames then scale the picture directly.
bool SdlHost::Compose(int width, int height) {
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

void SdlHost::Draw(const CursorMark& cursor) {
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
    SDL_RenderPresent(renderer_);
}

// --- Input ----------------------------------------------------------------------------------

void SdlHost::QueueKey(uint8_t code) {
    if (input_.size() < kMaxQueuedKeys) {
        input_.push_back({false, code});
    }
}

void SdlHost::QueueExtended(uint8_t scanCode) {
    if (input_.size() + 1 < kMaxQueuedKeys) {
        input_.push_back({false, 0});
        input_.push_back({false, scanCode});
    }
}

void SdlHost::QueueBreak() {
    input_.push_back({true, 0});
}

bool SdlHost::HasInput() const {
    return !input_.empty() || breakSignalled.load(std::memory_order_relaxed);
}

void SdlHost::DrainEvents() {
    // A key poll loop asks far more often than a fetch is worth; SDL's wait also fetches.
    int64_t now = NowMicros();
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

void SdlHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the last window sends both; one request to stop is one break.
            if (closeTimestamp_ == 0 || event.quit.timestamp - closeTimestamp_ > 1000) {
                QueueBreak();
            }
            closeTimestamp_ = 0;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    QueueBreak();
                    closeTimestamp_ = std::max<uint32_t>(event.window.timestamp, 1);
                    break;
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
            break;
        case SDL_KEYDOWN:
            HandleKeyDown(event);
            break;
        case SDL_TEXTINPUT: {
            const char* text = event.text.text;
            size_t length = strnlen(text, sizeof(event.text.text));
            for (char code : Utf8ToCp437(std::string_view(text, length))) {
                QueueKey(static_cast<uint8_t>(code));
            }
            break;
        }
        case SDL_RENDER_TARGETS_RESET:
            composedStale_ = true;
            redrawNeeded_ = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            DestroyTextures();
            CreateTextures();
            pictureBuilt_ = false;
            redrawNeeded_ = true;
            break;
        default:
            break;
    }
}

void SdlHost::HandleKeyDown(const SDL_Event& event) {
    const SDL_Keycode key = event.key.keysym.sym;
    const Uint16 mods = event.key.keysym.mod;
    const bool repeat = event.key.repeat != 0;
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool alt = (mods & (KMOD_ALT | KMOD_MODE)) != 0;  // AltGr included
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;

    if (enter && (mods & KMOD_ALT) != 0) {
        if (!repeat) {
            bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
            redrawNeeded_ = true;
        }
        return;
    }
    if (key == SDLK_PAUSE || (ctrl && key == SDLK_CANCEL) || (ctrl && !alt && key == SDLK_c)) {
        if (!repeat) {
            QueueBreak();  // Ctrl+Break, Ctrl+C
        }
        return;
    }
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        QueueKey(static_cast<uint8_t>(key - SDLK_a + 1));  // no text comes for these
        return;
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            QueueKey(ctrl ? 10 : 13);
            return;
        case SDLK_ESCAPE:
            QueueKey(27);
            return;
        case SDLK_BACKSPACE:
            QueueKey(ctrl ? 127 : 8);
            return;
        case SDLK_TAB:
            if ((mods & KMOD_SHIFT) != 0) {
                QueueExtended(15);
            } else {
                QueueKey(9);
            }
            return;
        default:
            break;
    }
    if (auto scanCode = FindScanCode(kExtendedKeys, key)) {
        QueueExtended(*scanCode);
    } else if ((mods & KMOD_NUM) == 0) {
        if (auto keypadCode = FindScanCode(kKeypadKeys, key)) {
            QueueExtended(*keypadCode);
        }
    }
}

void SdlHost::PumpInput(InputSink& sink) {
    DrainEvents();
    if (breakSignalled.exchange(false, std::memory_order_relaxed)) {
        QueueBreak();
    }
    // Keys go over while the sink has room and wait here in order otherwise; a break goes at
    // once, as Ctrl+Break does not queue behind typed keys.
    std::deque<InputItem> pending;
    pending.swap(input_);
    std::deque<InputItem> kept;
    for (const InputItem& item : pending) {
        if (item.isBreak) {
            sink.Break();
        } else if (kept.empty() && sink.HasKeyRoom()) {
            sink.Key(item.code);
        } else {
            kept.push_back(item);
        }
    }
    kept.insert(kept.end(), input_.begin(), input_.end());  // if the sink called back into us
    input_.swap(kept);
}

void SdlHost::WaitForEventUntil(int64_t wakeMicros) {
    int64_t now = NowMicros();
    if (wakeMicros <= now) {
        return;
    }
    if (wakeMicros - now <= kShortWaitMicros) {
        // SDL's wait asks the window system several times around each sleep; for the short
        // waits of a key poll loop, sleeping and letting the next poll fetch is far cheaper.
        std::this_thread::sleep_for(std::chrono::microseconds(wakeMicros - now));
        return;
    }
    int64_t millis = std::clamp<int64_t>((wakeMicros - now + 999) / 1000, 1, 1000);
    SDL_Event event;
    bool got = SDL_WaitEventTimeout(&event, static_cast<int>(millis)) == 1;
    lastPumpMicros_ = NowMicros();
    if (got) {
        HandleEvent(event);
    }
}

void SdlHost::WaitForInput(int64_t timeoutMicros) {
    int64_t now = NowMicros();
    int64_t deadline = now;
    if (timeoutMicros > 0) {
        deadline = timeoutMicros > std::numeric_limits<int64_t>::max() - now
                       ? std::numeric_limits<int64_t>::max()
                       : now + timeoutMicros;
    }
    // SDL's wait fetches pending events itself, and the key poll that calls us did just now.
    for (;;) {
        if (HasInput()) {
            return;
        }
        Present();
        now = NowMicros();
        if (now >= deadline) {
            return;
        }
        WaitForEventUntil(std::min({deadline, NextFrameMicros(now), now + kSignalPollMicros}));
    }
}

// --- Time -----------------------------------------------------------------------------------

int64_t SdlHost::NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 epoch_)
        .count();
}

void SdlHost::SleepUntil(int64_t deadlineMicros) {
    // A frame is drawn while waiting only if it is done before the deadline, so that drawing
    // does not make a paced loop late; one that never fits still goes out now and then.
    // (Times from the clock are never negative; the deadline may be anything.)
    auto frameFits = [this, deadlineMicros](int64_t at) {
        if (at == kNever) {
            return false;
        }
        return at - lastFrameMicros_ > kLongestFrameGap ||
               (at < deadlineMicros && deadlineMicros - at > drawCostMicros_);
    };
    for (;;) {
        DrainEvents();
        if (frameFits(NowMicros())) {
            Present();
        }
        int64_t now = NowMicros();
        if (deadlineMicros <= now) {
            return;
        }
        if (deadlineMicros - now <= kFineWaitMicros) {
            break;
        }
        int64_t wake = std::min(deadlineMicros - kFineWaitMicros, now + kSignalPollMicros);
        int64_t frame = NextFrameMicros(now);
        if (frameFits(frame)) {
            wake = std::min(wake, frame);
        }
        WaitForEventUntil(wake);
    }
    // The last stretch: a short sleep, then a yielding spin for the final fraction.
    for (;;) {
        int64_t now = NowMicros();
        if (deadlineMicros <= now) {
            return;
        }
        int64_t remaining = deadlineMicros - now;
        if (remaining > kSpinMicros) {
            std::this_thread::sleep_for(std::chrono::microseconds(remaining - kSpinMicros));
        } else {
            std::this_thread::yield();
        }
    }
}

TimeOfDay SdlHost::LocalTime() {
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    time_t whole = std::chrono::system_clock::to_time_t(seconds);
    tm local{};
    if (localtime_r(&whole, &local) == nullptr) {
        return {};
    }
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count();
    return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(millis / 10)};
}

// --- Output channels ------------------------------------------------------------------------

void SdlHost::WriteStdout(std::string_view bytes) {
    WriteAll(STDOUT_FILENO, bytes);
}

void SdlHost::WriteStderr(std::string_view bytes) {
    WriteAll(STDERR_FILENO, bytes);
}

// --- Break signals --------------------------------------------------------------------------

void SdlHost::InstallBreakHandlers() {
    if (breakHandlersInstalled_) {
        return;  // a second install must not save our own handler as the one to restore
    }
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kBreakSignals.size(); ++i) {
        sigaction(kBreakSignals[i], &action, &savedHandlers_[i]);
    }
    breakHandlersInstalled_ = true;
}

void SdlHost::RestoreBreakHandlers() {
    if (!breakHandlersInstalled_) {
        return;
    }
    for (size_t i = 0; i < kBreakSignals.size(); ++i) {
        sigaction(kBreakSignals[i], &savedHandlers_[i], nullptr);
    }
    breakHandlersInstalled_ = false;
}

// --- Sound ----------------------------------------------------------------------------------

void SdlHost::SpeakerOn(uint16_t divisor) {
    // The timer counts a divisor of 0 as 65536.
    speakerDivisor_.store(divisor == 0 ? 65536u : divisor, std::memory_order_relaxed);
}

void SdlHost::SpeakerOff() {
    speakerDivisor_.store(0, std::memory_order_relaxed);
}

void SdlHost::FillAudio(float* out, int count) {
    uint32_t divisor = speakerDivisor_.load(std::memory_order_relaxed);
    // Tones above half the sample rate are ultrasonic on a PC too; they would only alias here.
    bool audible = divisor != 0 && kPcTimerHz / static_cast<double>(divisor) < audioRate_ * 0.5;
    if (audible) {
        audioLastDivisor_ = divisor;
    }
    const float target = audible ? 1.0f : 0.0f;
    const float step = 1.0f / static_cast<float>(audioRampSamples_);
    // A silenced tone fades out at its own pitch over the ramp, so the edge does not click.
    const double increment = audioLastDivisor_ != 0
                                 ? kPcTimerHz / static_cast<double>(audioLastDivisor_) / audioRate_
                                 : 0.0;

    // A band-limited square (polyBLEP): the naive one aliases audibly at the higher notes.
    auto blep = [increment](double t) {
        if (t < increment) {
            t /= increment;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - increment) {
            t = (t - 1.0) / increment;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    };
    for (int i = 0; i < count; ++i) {
        if (audioGain_ < target) {
            audioGain_ = std::min(target, audioGain_ + step);
        } else if (audioGain_ > target) {
            audioGain_ = std::max(target, audioGain_ - step);
        }
        if (audioGain_ <= 0.0f || increment <= 0.0) {
            out[i] = 0.0f;
            continue;
        }
        double value = audioPhase_ < 0.5 ? 1.0 : -1.0;
        value += blep(audioPhase_);
        double half = audioPhase_ + 0.5;
        value -= blep(half >= 1.0 ? half - 1.0 : half);
        out[i] = kSpeakerVolume * audioGain_ * static_cast<float>(value);
        audioPhase_ += increment;
        if (audioPhase_ >= 1.0) {
            audioPhase_ -= 1.0;
        }
    }
}

// --- Timer tick -----------------------------------------------------------------------------

void SdlHost::StartPeriodicTick(std::function<void()> tick) {
    StopPeriodicTick();
    if (!tick) {
        return;
    }
    {
        std::lock_guard lock(tickMutex_);
        tickStop_ = false;
    }
    tickThread_ = std::thread([this, tick = std::move(tick)] {
        auto deadline = std::chrono::steady_clock::now() + kTickPeriod;
        std::unique_lock lock(tickMutex_);
        for (;;) {
            if (tickWake_.wait_until(lock, deadline, [this] { return tickStop_; })) {
                return;
            }
            lock.unlock();
            tick();
            lock.lock();
            deadline += kTickPeriod;
            // After a long stall (a suspended machine) go on from now instead of catching up
            // in a burst; the PC too loses ticks it could not take.
            auto now = std::chrono::steady_clock::now();
            if (now - deadline > 10 * kTickPeriod) {
                deadline = now;
            }
        }
    });
}

void SdlHost::StopPeriodicTick() {
    if (!tickThread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(tickMutex_);
        tickStop_ = true;
    }
    tickWake_.notify_all();
    if (tickThread_.get_id() == std::this_thread::get_id()) {
        return;  // asked from inside the tick: it ends when the callback returns
    }
    tickThread_.join();
}

}  // namespace brakmor
