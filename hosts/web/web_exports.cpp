// The page's calls into the web host (page.js): keys, pads, pause requests, animation frames and
// the user's sound level, made while the program waits; and what the page and its tests read:
// the text screen, the kept sound, what drawing costs.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "hosts/web/web_host.h"

namespace {

char keyName[64];

}  // namespace

extern "C" {

// The page writes KeyboardEvent.key here, as UTF-8, before it calls brakmor_web_key.
EMSCRIPTEN_KEEPALIVE char* brakmor_web_key_buffer() {
    return keyName;
}

// Modifier bits: 1 Ctrl, 2 Alt, 4 Shift, 8 Meta, 16 AltGraph, 32 a repeat. Returns whether the
// page should keep the browser from acting on the key.
EMSCRIPTEN_KEEPALIVE int brakmor_web_key(int modifiers) {
    brakmor::WebHost* host = brakmor::WebHost::active();
    if (host == nullptr) {
        return 0;
    }
    keyName[sizeof keyName - 1] = '\0';
    brakmor::BrowserKey key;
    key.key = keyName;
    key.ctrl = (modifiers & 1) != 0;
    key.alt = (modifiers & 2) != 0;
    key.shift = (modifiers & 4) != 0;
    key.meta = (modifiers & 8) != 0;
    key.altGraph = (modifiers & 16) != 0;
    key.repeat = (modifiers & 32) != 0;
    return host->input().OnKey(key) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void brakmor_web_pause(int paused) {
    if (brakmor::WebHost* host = brakmor::WebHost::active()) {
        if (paused != 0) {
            host->RequestPause();
        } else {
            host->RequestResume();
        }
    }
}

// A pad's change: 0 a button down, 1 up, 2 an axis at `position`; `index` in the standard
// mapping's Gamepad.buttons or Gamepad.axes.
EMSCRIPTEN_KEEPALIVE void brakmor_web_pad(int change, int index, double position) {
    if (brakmor::WebHost* host = brakmor::WebHost::active();
        host != nullptr && change >= 0 && change <= 2) {
        host->input().OnPad(static_cast<brakmor::WebInput::PadChange>(change), index, position);
    }
}

EMSCRIPTEN_KEEPALIVE void brakmor_web_pad_lost() {
    if (brakmor::WebHost* host = brakmor::WebHost::active()) {
        host->input().OnPadLost();
    }
}

// An animation frame; returns 1 when the program's wait for it ends, for the page to resume it.
EMSCRIPTEN_KEEPALIVE int brakmor_web_frame() {
    brakmor::WebHost* host = brakmor::WebHost::active();
    return host != nullptr && host->OnAnimationFrame() ? 1 : 0;
}

// The user changed the page's volume (0 to 100) or its sound switch: the gain follows as on
// the desktop, without a click.
EMSCRIPTEN_KEEPALIVE void brakmor_web_sound_level(int volume, int muted) {
    if (brakmor::WebHost* host = brakmor::WebHost::active()) {
        host->speaker().SetLevel({std::clamp(volume, 0, 100), muted != 0});
    }
}

// The text screen as the page's tests read it: 25 lines of UTF-8.
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_screen_text() {
    const brakmor::WebHost* host = brakmor::WebHost::active();
    static std::string text;
    text = host != nullptr ? host->screen().ScreenText() : std::string();
    return text.c_str();
}

// The samples kept by sound=1: their number, and where they are (48 kHz mono floats).
EMSCRIPTEN_KEEPALIVE int brakmor_web_kept_sound_count() {
    brakmor::WebHost* host = brakmor::WebHost::active();
    return host != nullptr ? static_cast<int>(host->speaker().keptSound().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const float* brakmor_web_kept_sound() {
    brakmor::WebHost* host = brakmor::WebHost::active();
    return host != nullptr ? host->speaker().keptSound().data() : nullptr;
}

// What drawing costs: frames drawn, rows put on the canvas, milliseconds in all and at most,
// and when the first picture went out (performance.now()).
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_frame_stats() {
    const brakmor::WebHost* host = brakmor::WebHost::active();
    static std::string json;
    if (host == nullptr) {
        return "{}";
    }
    const brakmor::WebScreen::FrameStats& stats = host->screen().frameStats();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "{\"frames\":%lld,\"rowsPut\":%lld,\"totalMillis\":%.3f,\"maxMillis\":%.3f,"
                  "\"firstFrameMillis\":%.3f}",
                  static_cast<long long>(stats.frames), static_cast<long long>(stats.rowsPut),
                  stats.totalMillis, stats.maxMillis, stats.firstFrameMillis);
    json = buffer;
    return json.c_str();
}

}  // extern "C"
