// What the user types and does on its way to the program, for a host with a keyboard and pads:
// the key queue (key_queue.h), the pause (host_pause.h) and what the pad types into, kept once.
// The host names its platform's events in these calls and does what they leave to it (the
// window's own keys, a hold while a pause is wanted).
//
//  - A key press pauses, resumes or is swallowed as the pause decides; otherwise its codes are
//    queued, a break is queued, and what is the host's own (fullscreen, a screenshot, the sound)
//    is handed back.
//  - A pad's Start pauses and any of its buttons resumes, untyped; otherwise its keys are queued.
//    It types into the game in play and into what the console waits for on the text screens.
//  - A break from outside the keyboard (a closed window, a signal) is queued and ends a pause.
//
// One thread: the one that calls the host's input functions and waits.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "hosts/gamepad/gamepad_map.h"
#include "hosts/support/host_pause.h"
#include "hosts/support/key_queue.h"
#include "hosts/support/pc_keys.h"
#include "runtime/host.h"
#include "runtime/video.h"

namespace brakmor {

class HostInput {
public:
    // The screen whose mode says whether the game is in play.
    void AttachVideo(const Video& video) { video_ = &video; }
    bool inPlay() const { return video_ != nullptr && video_->mode == VideoMode::Graphics; }

    // What a key press leaves to the host.
    struct KeyAnswer {
        KeyCommand hostCommand = KeyCommand::None;  // fullscreen, a screenshot or the sound
        bool swallowed = false;                     // it paused or resumed, or came while paused
    };
    // `resumesPause`: ResumesPause of the press.
    KeyAnswer OnKey(const PcKeyAction& action, bool resumesPause);
    // What a key typed through the platform's text (the keyboard layout); the host leaves out
    // what it types while paused.
    void Type(const KeyCodes& typed);
    // Keys as a script types them, code by code, as they are.
    void TypeCodes(std::string_view codes);
    void OnPadKeys(const PadKeys& keys);
    // A break that no key press brought: a closed window, a signal, the display gone.
    void QueueBreak();

    // What the console waits for, as its sink says: what the pad types on the text screens.
    void SetConsoleWait(ConsoleWait wait) { consoleWait_ = wait; }
    PadContext padContext() const;

    void HandOver(InputSink& sink) { keys_.HandOver(sink); }
    bool hasKeys() const { return !keys_.empty(); }
    bool breakWaiting() const { return keys_.HasBreak(); }
    HostPause& pause() { return pause_; }
    const HostPause& pause() const { return pause_; }

    // What the game reads of a key that would type `typed` (the desktop's extra keys of play);
    // without it, what it types.
    std::function<KeyCodes(const KeyCodes& typed, bool inPlay)> gameKeys;

private:
    void Queue(std::span<const uint8_t> codes);

    KeyQueue keys_;
    HostPause pause_;
    const Video* video_ = nullptr;
    ConsoleWait consoleWait_ = ConsoleWait::Keys;
};

}  // namespace brakmor
