// The web host's screen, keys, waits, timer tick and output channels. The page's side of each
// (page.js) is reached through the small EM_JS functions below.
#include "hosts/web/web_host.h"

#include <emscripten.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "display/pause_picture.h"
#include "display/screen_image.h"
#include "runtime/cp437.h"

namespace {

// clang-format off
EM_JS(void, page_put_rows, (const uint32_t* rgba, int firstRow, int rowCount), {
    Module.brakmorPage.putRows(rgba, firstRow, rowCount);
});
EM_ASYNC_JS(void, page_wait, (double millis, int forInput), {
    await Module.brakmorPage.wait(millis, forInput !== 0);
});
EM_JS(void, page_write, (const char* utf8, int length, int isError), {
    Module.brakmorPage.write(UTF8ToString(utf8, length), isError !== 0);
});
EM_JS(void, page_sound, (const float* samples, int count), {
    Module.brakmorPage.sound(samples, count);
});
EM_JS(void, page_paused, (int paused), {
    Module.brakmorPage.showPaused(paused !== 0);
});
EM_JS(void, page_request_frame, (), {
    Module.brakmorPage.requestFrame();
});
EM_JS(void, page_context, (int context), {
    Module.brakmorPage.showContext(context);
});
EM_JS(void, page_toggle_fullscreen, (), {
    Module.brakmorPage.toggleFullscreen();
});
// clang-format on

}  // namespace

namespace brakmor {
namespace {

// The page draws on its animation frames; when it gets none (a hidden tab), a wait still puts
// a changed screen out this often, so the canvas is never far behind.
constexpr int64_t kLongestFrameGap = 100'000;
// Keys the program leaves untaken wait here up to this many, as in the window's host.
constexpr size_t kMaxQueuedKeys = 256;
// A wait yields at least this often, so that the audio worklet gets its samples in small
// slices and can play them with little delay.
constexpr int64_t kSoundSliceMicros = 20'000;
constexpr size_t kMaxKeptSound = 60 * kSampleRate;
// The longest a wait for input sleeps when nothing sounds and no cursor blinks.
constexpr int64_t kLongestQuietWait = 1'000'000;

WebHost* activeHost = nullptr;

uint32_t ToRgba(Rgb colour) {
    // Little-endian memory order R, G, B, A: what ImageData holds.
    return 0xFF000000u | (uint32_t{colour.b} << 16) | (uint32_t{colour.g} << 8) | colour.r;
}

// The program's output bytes (code page 437, lines ended by CR LF) as UTF-8 lines.
std::string OutputText(std::string_view bytes) {
    std::string text;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            continue;
        }
        text += Cp437ToUtf8(bytes.substr(start, i - start));
        if (i < bytes.size() && bytes[i] == '\n') {
            text += '\n';
        }
        start = i + 1;
    }
    return text;
}

void WriteToPage(std::string_view bytes, bool isError) {
    const std::string text = OutputText(bytes);
    page_write(text.data(), static_cast<int>(text.size()), isError ? 1 : 0);
}

}  // namespace

WebHost::WebHost() : picture_(kScreenPixels), shown_(kScreenPixels) {
    epochMillis_ = emscripten_get_now();
    activeHost = this;
}

WebHost::~WebHost() {
    if (activeHost == this) {
        activeHost = nullptr;
    }
}

// --- Screen ---------------------------------------------------------------------------------

void WebHost::AttachVideo(const Video& video) {
    video_ = &video;
    anyShown_ = false;
}

void WebHost::Present() {
    // Frames go out on the page's animation frames, asked for only when the screen changed.
    RenderSound();
    RequestFrameIfWanted(NowMicros());
}

void WebHost::RequestFrameIfWanted(int64_t nowMicros) {
    if (!frameRequested_ && !pause_.paused() && FrameWanted(nowMicros)) {
        frameRequested_ = true;
        page_request_frame();
    }
}

void WebHost::ReportContext(ConsoleWait wait) {
    lastWait_ = wait;
    // 0 play, then the console's waits in their order: what the page's controls offer.
    const int context =
        video_ != nullptr && video_->mode == VideoMode::Graphics ? 0 : 1 + static_cast<int>(wait);
    if (context != reportedContext_) {
        reportedContext_ = context;
        page_context(context);
    }
}

bool WebHost::FrameWanted(int64_t nowMicros) const {
    if (video_ == nullptr) {
        return false;
    }
    return !anyShown_ || video_->version != shownVersion_ ||
           CursorAt(*video_, nowMicros) != shownCursor_;
}

void WebHost::OnAnimationFrame() {
    frameRequested_ = false;
    if (pause_.paused()) {
        return;  // the paused picture stays
    }
    const int64_t now = NowMicros();
    if (FrameWanted(now)) {
        Draw(now);
    }
}

void WebHost::DrawNow() {
    if (video_ != nullptr) {
        Draw(NowMicros());
    }
}

void WebHost::DrawRows(const ScreenRect& rect, const CursorMark& cursor,
                       const std::array<uint32_t, kPaletteSize>& colours) {
    std::array<uint8_t, kScreenWidth> indices{};
    const int width = rect.x1 - rect.x0;
    for (int y = rect.y0; y < rect.y1; ++y) {
        ScreenRowIndices(*video_, y, rect.x0, rect.x1, indices.data());
        PaintCursorRow(cursor, y, rect.x0, rect.x1, indices.data());
        uint32_t* row = &picture_[static_cast<size_t>(y) * kScreenWidth + rect.x0];
        for (int x = 0; x < width; ++x) {
            row[x] = colours[indices[x] % kPaletteSize];
        }
    }
}

void WebHost::Draw(int64_t nowMicros) {
    const double started = emscripten_get_now();
    // Only what changed is drawn again: the video memory's marks, and the cursor's old and new
    // places; the first picture whole.
    DirtyRegion region = video_->dirty;
    video_->dirty.Clear();
    if (!anyShown_) {
        region.AddAll();
    }
    const CursorMark cursor = CursorAt(*video_, nowMicros);
    for (const CursorMark& mark : {shownCursor_, cursor}) {
        if (mark.on) {
            region.Add(CursorRect(mark));
        }
    }
    std::array<uint32_t, kPaletteSize> colours{};
    std::transform(ActivePalette(*video_).begin(), ActivePalette(*video_).end(), colours.begin(),
                   ToRgba);
    std::array<bool, kScreenHeight> drawn{};
    for (const ScreenRect& rect : region.rects()) {
        DrawRows(rect, cursor, colours);
        std::fill(drawn.begin() + rect.y0, drawn.begin() + rect.y1, true);
    }
    // Only the rows that changed go to the canvas, in runs of neighbouring rows.
    int rowsPut = 0;
    int row = 0;
    while (row < kScreenHeight) {
        auto same = [&](int y) {
            const size_t offset = static_cast<size_t>(y) * kScreenWidth;
            return !drawn[static_cast<size_t>(y)] ||
                   (anyShown_ && std::memcmp(&picture_[offset], &shown_[offset],
                                             kScreenWidth * sizeof(uint32_t)) == 0);
        };
        if (same(row)) {
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < kScreenHeight && !same(end)) {
            ++end;
        }
        const size_t offset = static_cast<size_t>(row) * kScreenWidth;
        const size_t count = static_cast<size_t>(end - row) * kScreenWidth;
        std::copy_n(&picture_[offset], count, &shown_[offset]);
        page_put_rows(&shown_[offset], row, end - row);
        rowsPut += end - row;
        row = end;
    }
    anyShown_ = true;
    shownVersion_ = video_->version;
    shownCursor_ = cursor;
    lastFrameMicros_ = nowMicros;

    const double finished = emscripten_get_now();
    const double cost = finished - started;
    ++frameStats_.frames;
    frameStats_.rowsPut += rowsPut;
    frameStats_.totalMillis += cost;
    frameStats_.maxMillis = std::max(frameStats_.maxMillis, cost);
    if (frameStats_.firstFrameMillis < 0.0) {
        frameStats_.firstFrameMillis = finished;
    }
}

std::string WebHost::ScreenText() const {
    std::string out;
    if (video_ == nullptr) {
        return out;
    }
    for (int row = 1; row <= kTextRows; ++row) {
        std::string line;
        for (int column = 1; column <= kTextColumns; ++column) {
            line += static_cast<char>(video_->text.At(column, row).character);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += Cp437ToUtf8(line);
        out += '\n';
    }
    return out;
}

// --- Input ----------------------------------------------------------------------------------

void WebHost::QueueKey(uint8_t code) {
    if (input_.size() < kMaxQueuedKeys) {
        input_.push_back({false, code});
    }
}

bool WebHost::OnKey(const BrowserKey& key) {
    const PcKeyInput input = TranslateBrowserKey(key);
    // While paused a key resumes and is not typed; a break and the fullscreen key still act.
    if (pauseWanted_ && input.action != PcKeyInput::Action::Break &&
        input.action != PcKeyInput::Action::ToggleFullscreen) {
        if (ResumesPause(key)) {
            pauseWanted_ = false;
        }
        return true;
    }
    switch (input.action) {
        case PcKeyInput::Action::Pause:
            pauseWanted_ = true;
            break;
        case PcKeyInput::Action::Codes:
            // An extended key goes in whole or not at all.
            if (input_.size() + input.codes.size() <= kMaxQueuedKeys) {
                for (const char code : input.codes) {
                    QueueKey(static_cast<uint8_t>(code));
                }
            }
            break;
        case PcKeyInput::Action::Break:
            input_.push_back({true, 0});
            break;
        case PcKeyInput::Action::ToggleFullscreen:
            page_toggle_fullscreen();
            break;
        case PcKeyInput::Action::None:
            break;
    }
    return input.preventDefault;
}

PadContext WebHost::CurrentPadContext() const {
    if (pauseWanted_) {
        return PadContext::Paused;
    }
    return PadContextOf(video_ != nullptr && video_->mode == VideoMode::Graphics, lastWait_);
}

void WebHost::QueuePadKeys(const PadKeys& keys) {
    if (keys.pause) {
        pauseWanted_ = !pauseWanted_;  // Start pauses; in a pause any button resumes
    }
    for (int i = 0; i < keys.count; ++i) {
        QueueKey(keys.codes[static_cast<size_t>(i)]);
    }
}

void WebHost::OnPad(PadChange change, int index, double position) {
    PadEvent event;
    if (change == PadChange::Axis) {
        const std::optional<PadAxis> axis = StandardGamepadAxis(index);
        if (!axis) {
            return;
        }
        event = {PadEvent::Kind::Axis, static_cast<int>(*axis), StandardAxisValue(position)};
    } else {
        const std::optional<PadButton> button = StandardGamepadButton(index);
        if (!button) {
            return;
        }
        event = {
            change == PadChange::ButtonDown ? PadEvent::Kind::ButtonDown : PadEvent::Kind::ButtonUp,
            static_cast<int>(*button), 0};
    }
    QueuePadKeys(pad_.Handle(event, CurrentPadContext()));
}

void WebHost::OnPadLost() {
    pad_.Release();
    pauseWanted_ = true;
}

void WebHost::TypeCodes(std::string_view codes) {
    for (const char code : codes) {
        QueueKey(static_cast<uint8_t>(code));
    }
}

bool WebHost::HasBreak() const {
    return std::any_of(input_.begin(), input_.end(),
                       [](const InputItem& item) { return item.isBreak; });
}

void WebHost::HoldWhilePaused() {
    if (!pauseWanted_ || brokenInPause_) {
        return;
    }
    RenderSound();
    HandOverSound();
    DrawNow();
    pause_.Pause(static_cast<int64_t>((emscripten_get_now() - epochMillis_) * 1000.0));
    std::vector<uint32_t> dimmed = picture_;
    DimForPause(std::span<uint32_t, kScreenPixels>(dimmed.data(), kScreenPixels));
    page_put_rows(dimmed.data(), 0, kScreenHeight);
    page_paused(1);
    while (pauseWanted_ && !HasBreak()) {
        page_wait(1000.0, 1);
    }
    if (pauseWanted_) {
        brokenInPause_ = true;  // the program ends; its clock, tick and sound stay held
        return;
    }
    pause_.Resume(static_cast<int64_t>((emscripten_get_now() - epochMillis_) * 1000.0));
    page_paused(0);
    anyShown_ = false;  // the whole picture again
    DrawNow();
}

void WebHost::PumpInput(InputSink& sink) {
    HoldWhilePaused();
    RenderSound();
    ReportContext(sink.Waiting());
    // Where the pad points now, if it turned while the game could not be told (a pause).
    QueuePadKeys(pad_.Resync(CurrentPadContext()));
    // Keys go over while the sink has room and wait here in order otherwise; a break goes at
    // once, as Ctrl+Break does not queue behind typed keys.
    std::deque<InputItem> kept;
    while (!input_.empty()) {
        const InputItem item = input_.front();
        input_.pop_front();
        if (item.isBreak) {
            sink.Break();
        } else if (kept.empty() && sink.HasKeyRoom()) {
            sink.Key(item.code);
        } else {
            kept.push_back(item);
        }
    }
    input_.swap(kept);
}

void WebHost::WaitForInput(int64_t timeoutMicros) {
    const int64_t now = NowMicros();
    int64_t deadline = timeoutMicros > 0 ? now + timeoutMicros : now;
    // Only input, a pause or a break (which wake a wait for input at once) and the cursor's
    // blinking change anything while the console waits: in silence the wait sleeps until the
    // cursor flips, and the console's short timeout costs no wake-ups.
    if (timeoutMicros > 0 && video_ != nullptr && SoundQuiet()) {
        int64_t quietEnd = now + kLongestQuietWait;
        if (CursorMayBlink(*video_)) {
            quietEnd = std::min(quietEnd, NextCursorFlipMicros(now));
        }
        deadline = std::max(deadline, quietEnd);
    }
    Wait(deadline, true);
}

// --- Time -----------------------------------------------------------------------------------

int64_t WebHost::NowNanos() const {
    const auto nanos = static_cast<int64_t>((emscripten_get_now() - epochMillis_) * 1e6);
    if (pause_.paused()) {
        return pause_.GameMicros(nanos / 1000) * 1000;
    }
    return nanos - pause_.heldMicros(nanos / 1000) * 1000;
}

int64_t WebHost::NowMicros() {
    return NowNanos() / 1000;
}

void WebHost::SleepUntil(int64_t deadlineMicros) {
    Wait(deadlineMicros, false);
}

void WebHost::Wait(int64_t deadlineMicros, bool forInput) {
    for (;;) {
        HoldWhilePaused();
        if (brokenInPause_) {
            return;
        }
        RenderSound();
        const int64_t now = NowMicros();
        if (now - lastFrameMicros_ > kLongestFrameGap && FrameWanted(now)) {
            Draw(now);
        }
        RequestFrameIfWanted(now);
        if (now >= deadlineMicros || (forInput && HasInput())) {
            return;
        }
        HandOverSound();
        // While something sounds or is to sound, the wait wakes for the timer tick and hands
        // the samples over in small slices; in silence the ticks that fall due meanwhile have
        // nothing to do, and run when it wakes.
        int64_t wake = deadlineMicros;
        if (!SoundQuiet()) {
            wake = std::min(wake, now + kSoundSliceMicros);
            const int64_t nextTick = sound_.NextTickNanos();
            if (nextTick >= 0) {
                wake = std::min(wake, (nextTick + 999) / 1000);
            }
        }
        // The browser's timer counts whole milliseconds: rounded up, the wait wakes once, at
        // most a millisecond late, where the rest of a millisecond left to the browser's
        // quickest turns would spin through it. The paced loop keeps its absolute deadlines.
        const int64_t millis = (std::max<int64_t>(wake - now, 0) + 999) / 1000;
        page_wait(static_cast<double>(millis), forInput ? 1 : 0);
    }
}

TimeOfDay WebHost::LocalTime() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const time_t whole = std::chrono::system_clock::to_time_t(seconds);
    tm local{};
    if (localtime_r(&whole, &local) == nullptr) {
        return {};
    }
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count();
    return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(millis / 10)};
}

// --- Timer tick and sound -------------------------------------------------------------------

void WebHost::StartPeriodicTick(std::function<void()> tick) {
    RenderSound();  // the samples until now are the tick's past
    sound_.StartTick(std::move(tick));
}

void WebHost::StopPeriodicTick() {
    sound_.StopTick();
}

void WebHost::RenderSound() {
    sound_.RenderUntil(NowNanos());
}

void WebHost::HandOverSound() {
    const std::span<const float> samples = sound_.pending();
    if (samples.empty()) {
        return;
    }
    if (keepSound_ && keptSound_.size() < kMaxKeptSound) {
        const size_t count = std::min(samples.size(), kMaxKeptSound - keptSound_.size());
        keptSound_.insert(keptSound_.end(), samples.begin(),
                          samples.begin() + static_cast<std::ptrdiff_t>(count));
    }
    page_sound(samples.data(), static_cast<int>(samples.size()));
    sound_.TakePending();
}

// From the game's thread, which here is the tick's too: the change sounds from the next sample
// rendered, as on the desktop.
void WebHost::SpeakerOn(uint16_t divisor) {
    speakerSounding_ = true;
    sound_.SpeakerOn(divisor);
}

void WebHost::SpeakerOff() {
    speakerSounding_ = false;
    sound_.SpeakerOff();
}

// --- Output channels ------------------------------------------------------------------------

void WebHost::WriteStdout(std::string_view bytes) {
    WriteToPage(bytes, false);
}

void WebHost::WriteStderr(std::string_view bytes) {
    WriteToPage(bytes, true);
}

// --- The page's calls -----------------------------------------------------------------------

namespace {

char keyName[64];

}  // namespace

}  // namespace brakmor

extern "C" {

// The page writes KeyboardEvent.key here, as UTF-8, before it calls brakmor_web_key.
EMSCRIPTEN_KEEPALIVE char* brakmor_web_key_buffer() {
    return brakmor::keyName;
}

// Modifier bits: 1 Ctrl, 2 Alt, 4 Shift, 8 Meta, 16 AltGraph, 32 a repeat. Returns whether the
// page should keep the browser from acting on the key.
EMSCRIPTEN_KEEPALIVE int brakmor_web_key(int modifiers) {
    if (brakmor::activeHost == nullptr) {
        return 0;
    }
    brakmor::keyName[sizeof brakmor::keyName - 1] = '\0';
    brakmor::BrowserKey key;
    key.key = brakmor::keyName;
    key.ctrl = (modifiers & 1) != 0;
    key.alt = (modifiers & 2) != 0;
    key.shift = (modifiers & 4) != 0;
    key.meta = (modifiers & 8) != 0;
    key.altGraph = (modifiers & 16) != 0;
    key.repeat = (modifiers & 32) != 0;
    return brakmor::activeHost->OnKey(key) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void brakmor_web_pause(int paused) {
    if (brakmor::activeHost != nullptr) {
        if (paused != 0) {
            brakmor::activeHost->RequestPause();
        } else {
            brakmor::activeHost->RequestResume();
        }
    }
}

// A pad's change: 0 a button down, 1 up, 2 an axis at `position`; `index` in the standard
// mapping's Gamepad.buttons or Gamepad.axes.
EMSCRIPTEN_KEEPALIVE void brakmor_web_pad(int change, int index, double position) {
    if (brakmor::activeHost != nullptr && change >= 0 && change <= 2) {
        brakmor::activeHost->OnPad(static_cast<brakmor::WebHost::PadChange>(change), index,
                                   position);
    }
}

EMSCRIPTEN_KEEPALIVE void brakmor_web_pad_lost() {
    if (brakmor::activeHost != nullptr) {
        brakmor::activeHost->OnPadLost();
    }
}

EMSCRIPTEN_KEEPALIVE void brakmor_web_frame() {
    if (brakmor::activeHost != nullptr) {
        brakmor::activeHost->OnAnimationFrame();
    }
}

}  // extern "C"
