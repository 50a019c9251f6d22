// The page's calls into the web host (page.js): keys, pause requests and animation frames, made
// while the program waits.
#include <emscripten.h>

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
    return host->OnKey(key) ? 1 : 0;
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

EMSCRIPTEN_KEEPALIVE void brakmor_web_frame() {
    if (brakmor::WebHost* host = brakmor::WebHost::active()) {
        host->OnAnimationFrame();
    }
}

}  // extern "C"
