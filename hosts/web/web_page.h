// The web host's calls into the page (page.js, Module.brakmorPage), defined in web_page.cpp.
#pragma once

#include <cstdint>

extern "C" {

// Puts `rowCount` rows of 640 RGBA pixels on the canvas from `firstRow` on.
void page_put_rows(const uint32_t* rgba, int firstRow, int rowCount);
// Yields to the browser for `millis` at most; a key ends it early when `forInput`.
void page_wait(double millis, int forInput);
// UTF-8 text under the canvas, as standard output or (`isError`) standard error.
void page_write(const char* utf8, int length, int isError);
// 48 kHz mono samples for the audio worklet.
void page_sound(const float* samples, int count);
void page_paused(int paused);
void page_toggle_fullscreen();
// Asks for one animation frame, in which the page calls brakmor_web_frame.
void page_request_frame();
// What the program waits for: 0 play, 1 a key, 2 a line, 3 a number, 4 a number being typed.
void page_context(int context);
// Yields until the page's "Nochmal spielen".
void page_wait_for_again();
// The program ended with `status`; `stateJson` the final GameState, or null; `advice` the
// German line that says what helps after an error end (hosts/user/end_report.h), or null.
void page_ended(int status, const char* stateJson, const char* advice);
}
