// The web host's calls into the page; see web_page.h.
#include "hosts/web/web_page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, page_put_rows, (const uint32_t* rgba, int firstRow, int rowCount), {
    Module.brakmorPage.putRows(rgba, firstRow, rowCount);
});
EM_ASYNC_JS(void, page_wait_async, (double millis, int forInput), {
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
EM_JS(void, page_toggle_fullscreen, (), {
    Module.brakmorPage.toggleFullscreen();
});
EM_JS(void, page_request_frame, (), {
    Module.brakmorPage.requestFrame();
});
EM_JS(void, page_context, (int context), {
    Module.brakmorPage.showContext(context);
});
EM_ASYNC_JS(void, page_wait_for_again_async, (), {
    await Module.brakmorPage.waitForAgain();
});
EM_JS(void, page_ended, (int status, const char* stateJson, const char* advice), {
    Module.brakmorPage.ended(status, stateJson ? UTF8ToString(stateJson) : null,
                             advice ? UTF8ToString(advice) : null);
});
// clang-format on

// An asynchronous import is known by a name of its own: the other files call it by this one.
void page_wait(double millis, int forInput) {
    page_wait_async(millis, forInput);
}

void page_wait_for_again() {
    page_wait_for_again_async();
}
