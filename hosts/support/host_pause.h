// The pause every host offers, as one set of rules: what pauses, what resumes, which inputs still
// act while paused, and how a break ends a pause. A host reports what the user did and obeys the
// answer; while a pause is wanted it runs Hold, which stops the game's clock (PauseClock) and has
// the host hold its tick, sound and picture until the pause ends.
//
//  - The pause key (P, F1, Pause; a pad's Start) and looking away (the window losing the focus or
//    minimised, the page hidden, the pad in use unplugged) pause.
//  - While paused any key press but a modifier, a lock or a repeat resumes, and a click does;
//    the resuming key is not typed, and no other key is. Coming back to the window does not
//    resume.
//  - A break (Ctrl+C, Ctrl+Break, a closed window, a signal) and the window's own keys
//    (fullscreen, screenshot, the sound controls) act as ever. A break ends a pause at once, and
//    once a break has come no pause begins: the machine stays as it is while the program ends, and
//    the host's waits return at once (ending()).
//
// One thread: the one that calls the host's input functions and waits.
#pragma once

#include <cstdint>

#include "hosts/support/pause_clock.h"

namespace brakmor {

// What a key press (or a pad's press) is to the pause, by the host's translation of it.
enum class PressRole {
    Types,      // types codes, or nothing at all
    PauseKey,   // asks for a pause
    WindowKey,  // works on the window or the page: fullscreen, screenshot, the sound
    Break,      // ends the program
};

// What a key press means, as every host's keyboard translation names it.
enum class KeyCommand {
    None,              // nothing for the program
    Codes,             // key codes for the program; an extended key is 0 and then its scan code
    Break,             // Ctrl+Break or Ctrl+C
    ToggleFullscreen,  // Alt+Enter, for the window rather than the program
    Screenshot,        // pictures of the screen, for the window too
    Pause,             // P, F1 or Pause (without Ctrl): pause or resume, for the host
    Quieter,           // the sound a step down, for the host
    Louder,            // a step up
    ToggleMute,        // the sound off and on again
};
PressRole RoleOf(KeyCommand command);

enum class PressAnswer {
    Act,      // do what the press does
    Swallow,  // nothing: it paused or resumed, or came while paused
};

// What a host does around a hold; HostPause::Hold calls it.
class PauseHold {
public:
    // The host's clock, which runs on through a pause.
    virtual int64_t HostMicros() = 0;
    // The pause begins: hold the tick and the sound, show the paused picture.
    virtual void Freeze() = 0;
    // Waits for what the user does next and reports it to the pause.
    virtual void WaitARound() = 0;
    // The pause has ended: everything goes on where it stood.
    virtual void Thaw() = 0;

protected:
    ~PauseHold() = default;
};

class HostPause {
public:
    // `resumes`: not a modifier or lock on its own, and no repeat.
    PressAnswer OnPress(PressRole role, bool resumes);
    void OnLookedAway() { Want(true); }
    void OnClick() { Want(false); }
    void OnBreak();

    // A pause is asked for and nothing ends it: the host should Hold.
    bool wanted() const { return wanted_ && !ending_; }
    // A break came while a pause was asked for, or a pause after a break: nothing may hold or
    // wait any more.
    bool ending() const { return ending_; }
    // The game's clock stands still from the start of a hold; after a break in it, for good.
    bool holding() const { return clock_.paused(); }

    // Holds the machine while a pause is wanted; returns once it ended or a break came.
    void Hold(PauseHold& hold);

    // The game's clock on the host's: see PauseClock.
    int64_t GameMicros(int64_t hostMicros) const { return clock_.GameMicros(hostMicros); }
    int64_t HostMicros(int64_t gameMicros) const { return clock_.HostMicros(gameMicros); }
    int64_t heldMicros(int64_t hostMicros) const { return clock_.heldMicros(hostMicros); }

private:
    void Want(bool paused);

    bool wanted_ = false;
    bool breakSeen_ = false;
    bool ending_ = false;
    PauseClock clock_;
};

}  // namespace brakmor
