// Output channels and breaks on Windows; see sdl_process.h. The console's control handler takes
// the place of the signals: Ctrl+C and Ctrl+Break in the console the program runs in, the
// console window closing, the user logging off and the system shutting down are breaks. A
// semaphore counts them for the waker thread, as the pipe's bytes do on POSIX.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "hosts/sdl/sdl_process.h"

namespace brakmor {
namespace {

std::atomic<bool> breakSignalled{false};
std::atomic<HANDLE> wakeCount{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<HANDLE>::is_always_lock_free,
              "the control handler runs on a thread of the system's, beside the game thread");

// Windows ends the process as soon as the handler of a closing console (or of a logoff or
// shutdown) returns, and at the latest after five seconds: it waits, so that the game closes the
// way a break closes it (its settings and best games saved) and the process ends with its status.
constexpr DWORD kClosingWaitMillis = 4500;

BOOL WINAPI OnConsoleControl(DWORD type) {
    const bool closing =
        type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && !closing) {
        return FALSE;
    }
    breakSignalled.store(true, std::memory_order_relaxed);
    if (HANDLE count = wakeCount.load(std::memory_order_relaxed); count != nullptr) {
        ReleaseSemaphore(count, 1, nullptr);  // a full count wakes too
    }
    if (closing) {
        Sleep(kClosingWaitMillis);
    }
    return TRUE;
}

HANDLE StandardHandle(int fd) {
    switch (fd) {
        case 1:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case 2:
            return GetStdHandle(STD_ERROR_HANDLE);
        default:
            return nullptr;
    }
}

}  // namespace

struct BreakSignals::System {
    HANDLE wakes = nullptr;  // counts the breaks not yet passed on to `wake`
    HANDLE stop = nullptr;   // ends the waker
    std::thread waker;
};

void WriteAll(int fd, std::string_view bytes) {
    // A program started from the desktop has no standard output at all; a closed pipe fails the
    // write. Either drops the bytes: no signal ends the process on Windows.
    const HANDLE handle = StandardHandle(fd);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), count, &written, nullptr) || written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

BreakSignals::BreakSignals(std::function<void()> wake)
    : wake_(std::move(wake)), system_(std::make_unique<System>()) {}

BreakSignals::~BreakSignals() {
    Restore();
    for (HANDLE* handle : {&system_->wakes, &system_->stop}) {
        if (*handle != nullptr) {
            CloseHandle(*handle);
            *handle = nullptr;
        }
    }
}

void BreakSignals::Install() {
    if (installed_) {
        return;
    }
    if (system_->wakes == nullptr) {
        system_->wakes = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
        system_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (system_->wakes != nullptr && system_->stop != nullptr && wake_) {
        ResetEvent(system_->stop);
        system_->waker = std::thread([this] {
            const HANDLE handles[2] = {system_->stop, system_->wakes};
            // The stop comes first: breaks still counted when it is set are not passed on.
            while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
                wake_();
            }
        });
        wakeCount.store(system_->wakes, std::memory_order_relaxed);
    }
    // A break left untaken by an earlier install (another host of this process) is not ours.
    breakSignalled.store(false, std::memory_order_relaxed);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    installed_ = true;
}

void BreakSignals::Restore() {
    if (!installed_) {
        return;
    }
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    installed_ = false;
    wakeCount.store(nullptr, std::memory_order_relaxed);
    if (system_->waker.joinable()) {
        SetEvent(system_->stop);
        system_->waker.join();
    }
}

bool BreakSignals::Signalled() {
    return breakSignalled.load(std::memory_order_relaxed);
}

bool BreakSignals::TakeSignalled() {
    return breakSignalled.exchange(false, std::memory_order_relaxed);
}

// Windows's sound drivers in SDL write nothing to standard error: there is nothing to mute.
struct BreaksHeldBack::Saved {};
BreaksHeldBack::BreaksHeldBack() = default;
BreaksHeldBack::~BreaksHeldBack() = default;

StandardErrorMuted::StandardErrorMuted() = default;
StandardErrorMuted::~StandardErrorMuted() = default;

void EnterDataFolder() {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0)
            return;  // the data files are then looked for where the program was started
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    const size_t folderEnd = program.find_last_of(L"\\/");
    if (folderEnd != std::wstring::npos) {
        program.resize(folderEnd);
        SetCurrentDirectoryW(program.c_str());
    }
}

// Windows itself is the display: there is no server the player could start or point to.
std::string DisplayAdvice() {
    return {};
}

}  // namespace brakmor
