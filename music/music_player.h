// The music player: plays note texts on the PC speaker in the background, driven by the timer
// tick. The game reaches it through PlayMusic alone, which hands over a piece and returns; the
// program's start-up calls InitMusic last, and the exit chain runs MusicExitHandler at every end.
//
// The cross-thread seam: written down here, and only here.
//
// Who runs where:
//  - The game thread runs the whole program: PlayMusic, StopMusic, InitMusic, MusicExitHandler,
//    the host's Start/StopPeriodicTick, and in the SDL host the pause's hold and release.
//  - The tick runs MusicTick, one run at a time, never re-entered:
//      SDL host with a sound device: SDL's audio thread, inside the device callback
//        (SpeakerAudio::Render), at the first sample of each tick;
//      SDL host without one: PeriodicTick's timer thread, at absolute deadlines;
//      headless, web and offline hosts: the thread that renders or waits, i.e. the game thread
//        inside its waits (no second thread, nothing contended).
//
// What is shared, and what guards it:
//  - MusicState and SpeakerPorts (state_, speaker_): the player's lock_, held around each run
//    of MusicTick, PlayMusic and StopMusic and by the readers (IsIdle, State,
//    SoundingDivisor). A tick sees a piece whole or not at all; inside the lock `position`
//    := 0 is written first and `position` := 1 last.
//  - The host's SpeakerOn/SpeakerOff: made only from ToneOn/ToneOff under lock_, from either
//    thread, so they arrive in the order the speaker changed. A sound-card host stores each in
//    SpeakerAudio's one 64-bit atomic (tone and change count); the render thread alone reads it
//    and alone owns the synthesiser.
//  - The tick's callback: TickSlot's mutex guards the callback and its running mark; Set and
//    Clear come from the game thread (or from inside the tick), Run from the tick's thread.
//  - PeriodicTick's schedule (deadline, hold, a tick in flight): its own mutex, never held
//    while the callback runs.
//  - noteTable_: written by InitMusic before the tick is hooked, only read afterwards.
//    hooked_ and the saved handlers: game thread only.
//
// The rules that keep it safe:
//  1. MusicTick allocates nothing and waits for nothing but lock_, which the game holds only
//     for the few steps of PlayMusic or StopMusic.
//  2. Start and Stop of the tick may come from any thread, from inside the tick too. From
//     outside, Stop returns once the callback is not running and will not run again, and Start
//     first stops the old callback the same way; from inside, both return at once and apply
//     from the next tick, and the running callback object lives until its call returns.
//  3. A stop from outside waits for a running tick, so it is never made holding lock_ (or any
//     lock the tick takes): MusicExitHandler runs StopMusic first and only then unhooks the
//     tick, after which no tick runs and the speaker is silent; a destroyed player does the
//     same. A pause's hold waits the same way (PeriodicTick::Hold for a tick in flight,
//     SdlAudio::Hold for a callback in progress): while held, no MusicTick runs.
//  4. The callback must not throw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "music/note_table.h"
#include "music/speaker_ports.h"
#include "runtime/runtime.h"

namespace brakmor {

inline constexpr size_t kMaxMusicText = 255;

// The sequencer state. `musicText` is a counted text: element 0 holds the length and elements
// 1 to 255 the characters, so that `position` (1-based) indexes it directly.
struct MusicState {
    std::array<uint8_t, kMaxMusicText + 1> musicText{};
    uint16_t position = 0;  // next character to read; 0: idle
    uint16_t toneTicks = 0;
    uint16_t gapTicks = 0;
    uint16_t noteLength = 0;    // 1 to 64
    uint16_t tempo = 0;         // 32 to 255 quarter notes per minute
    uint16_t octave = 0;        // 0 to 6
    uint16_t articulation = 0;  // eighths that sound: 8 legato, 7 normal, 6 staccato
};

class MusicPlayer {
public:
    explicit MusicPlayer(Runtime& runtime);
    // A player that is still hooked (its program never ran the exit chain) unhooks itself.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The start-up: builds the note table, silences the speaker, hooks MusicTick into the timer
    // tick and joins the exit chain.
    void InitMusic();
    // The exit handler: silences the speaker, puts the exit chain's old head back and unhooks
    // the tick. Run by the exit chain; not while holding the player's lock.
    void MusicExitHandler();

    // Starts `text` (cut to 255 characters) in the background; its first command is read at the
    // next timer tick. Replaces whatever was playing.
    void PlayMusic(std::string_view text);
    // Ends the piece and silences the speaker.
    void StopMusic();
    // The timer-tick handler.
    void MusicTick();

    // Whether no piece plays and no note or gap is being counted.
    bool IsIdle() const;
    // A copy of the state and the speaker, taken under the lock.
    MusicState State() const;
    std::optional<uint16_t> SoundingDivisor() const;
    const NoteTable& noteTable() const { return noteTable_; }
    bool hooked() const { return hooked_; }

private:
    // The procedures below run with `lock_` held.
    void StopMusicLocked();
    void MusicTickLocked();
    bool HasNext() const;
    uint8_t Next() const;  // the next character, upper-cased; only while HasNext()
    void SkipPastSemicolon();
    uint16_t ReadNumber(uint16_t min, uint16_t max, uint16_t fallback);
    void NoteDuration();
    void PlayNote(uint8_t command);

    Runtime& runtime_;
    Host& host_;
    mutable std::mutex lock_;
    MusicState state_;       // guarded by lock_
    SpeakerPorts speaker_;   // guarded by lock_
    NoteTable noteTable_{};  // written by InitMusic before the tick is hooked, then only read
    // The tick and exit handlers found at start-up. Our hosts run no tick of their own, so the
    // old tick handler is empty and MusicTick has none to call first.
    std::function<void()> oldTickHandler_;
    ExitHandler oldExitHandler_;
    bool hooked_ = false;  // game thread only
};

}  // namespace brakmor
