// The music player: plays note texts on the PC speaker in the background, driven by the timer
// tick. The game reaches it through PlayMusic alone, which hands over a piece and returns; the
// program's start-up calls InitMusic last, and the exit chain runs MusicExitHandler at every end.
//
// Threads (README.md in this folder has the whole contract): the game thread calls PlayMusic
// and StopMusic, the host's tick runs MusicTick. One lock is held around each of the three, so
// a tick sees a piece whole or not at all; MusicTick allocates nothing and never waits for
// anything but that lock, which the game holds only for the few steps of PlayMusic.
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
