// What the SDL host does for the process as a whole: its output channels and the signals that
// become breaks. Nothing here touches SDL. sdl_process.cpp is the POSIX side, and
// sdl_process_windows.cpp the Windows one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/host.h"

namespace brakmor {

// Writes all of `bytes` to the file descriptor, waiting while it is full; a closed or broken
// output drops them (the game's output is not the game's concern once nobody reads it).
void WriteAll(int fd, std::string_view bytes);

// Kills every process whose parent this one is: a helper process that a library
// started for a call that waits for it (a message box), so that the call returns. Any thread.
void EndChildProcesses();

// SIGINT, SIGTERM and SIGHUP as breaks (on Windows: Ctrl+C, Ctrl+Break and the console's
// closing). The handlers only set a lock-free flag, which the game thread takes with
// TakeSignalled, and write a byte into a pipe; while the handlers are installed a thread of its
// own reads that pipe and runs `wake` once for each signal, so that a wait on the window system's
// events ends at once. Any thread may receive the signals.
class BreakSignals {
public:
    explicit BreakSignals(std::function<void()> wake);
    ~BreakSignals();
    BreakSignals(const BreakSignals&) = delete;
    BreakSignals& operator=(const BreakSignals&) = delete;

    void Install();
    void Restore();

    // Whether a signal arrived; TakeSignalled also clears the mark.
    static bool Signalled();
    static bool TakeSignalled();

private:
    struct System;  // the system's part: the handlers saved, the pipe, its thread

    std::function<void()> wake_;
    bool installed_ = false;
    std::unique_ptr<System> system_;
};

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread while it lives, so that another
// thread takes them (nothing on Windows, whose console breaks come on a thread of their own).
class BreaksHeldBack {
public:
    BreaksHeldBack();
    ~BreaksHeldBack();
    BreaksHeldBack(const BreaksHeldBack&) = delete;
    BreaksHeldBack& operator=(const BreaksHeldBack&) = delete;

private:
    struct Saved;  // the thread's signal mask before
    std::unique_ptr<Saved> saved_;
};

// Sends standard error nowhere while it lives, for calls that write their complaints there (the
// process has no other threads then).
class StandardErrorMuted {
public:
    StandardErrorMuted();
    ~StandardErrorMuted();
    StandardErrorMuted(const StandardErrorMuted&) = delete;
    StandardErrorMuted& operator=(const StandardErrorMuted&) = delete;

private:
    int saved_ = -1;
};

// The game reads its data files from the current folder. On POSIX the launcher has changed to
// the data folder already and this does nothing; on Windows, where the program is started
// without one, it changes to the program's own folder, beside which its data files are.
void EnterDataFolder();

// What to tell a player whose window could not be opened, line by line: on a system with a
// display server, which one the program looked for (DISPLAY, WAYLAND_DISPLAY); else nothing.
std::string DisplayAdvice();

}  // namespace brakmor
