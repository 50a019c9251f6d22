// Output channels and break signals; see sdl_process.h.
#include "hosts/sdl/sdl_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace brakmor {
namespace {

std::atomic<bool> breakSignalled{false};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

void OnBreakSignal(int) {
    const int savedErrno = errno;
    breakSignalled.store(true, std::memory_order_relaxed);
    const int fd = wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(fd, &kSignalByte, 1);  // a full pipe wakes too
    }
    errno = savedErrno;
}

void WriteUntilDone(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
        } else {
            return;
        }
    }
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
    // A pipe nobody reads raises SIGPIPE, which would end the program in the middle of its
    // closing sequence: it is held back on this thread for the write, and one the write raised
    // is taken before it can be delivered (EPIPE then drops the rest).
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t savedMask;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &savedMask);
    sigset_t pendingBefore;
    sigemptyset(&pendingBefore);
    sigpending(&pendingBefore);
    const bool pipeWasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    WriteUntilDone(fd, bytes);
    if (!pipeWasPending) {
        sigset_t pendingNow;
        sigemptyset(&pendingNow);
        if (sigpending(&pendingNow) == 0 && sigismember(&pendingNow, SIGPIPE) == 1) {
            const timespec noWait{};
            while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
}

struct BreakSignals::System {
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> saved{};
    int pipe[2] = {-1, -1};  // read end, write end
    std::thread waker;
};

BreakSignals::BreakSignals(std::function<void()> wake)
    : wake_(std::move(wake)), system_(std::make_unique<System>()) {}

void EndChildProcesses() {
    const pid_t self = ::getpid();
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator("/proc", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "PID (COMMAND) STATE PPID ...": the command may hold blanks and parentheses.
        std::ifstream stat(entry->path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t commandEnd = line.rfind(')');
        if (commandEnd == std::string::npos || commandEnd + 4 >= line.size()) {
            continue;
        }
        const long parent = std::strtol(line.c_str() + commandEnd + 4, nullptr, 10);
        if (parent == self) {
            // A forked helper carries this process's break handlers, which a SIGTERM would only
            // run: nothing but SIGKILL ends it.
            ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
        }
    }
}

BreakSignals::~BreakSignals() {
    Restore();
    for (int& fd : system_->pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void BreakSignals::Install() {
    if (installed_) {
        return;  // a second install must not save our own handler as the one to restore
    }
    if (system_->pipe[0] < 0 && ::pipe2(system_->pipe, O_CLOEXEC) == 0) {
        // The handler must never block on a full pipe.
        ::fcntl(system_->pipe[1], F_SETFL, ::fcntl(system_->pipe[1], F_GETFL) | O_NONBLOCK);
    }
    if (system_->pipe[0] >= 0 && wake_) {
        system_->waker = std::thread([this] {
            for (;;) {
                char byte = 0;
                const ssize_t got = ::read(system_->pipe[0], &byte, 1);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0 || byte == kStopByte) {
                    return;
                }
                wake_();
            }
        });
        wakeFd.store(system_->pipe[1], std::memory_order_relaxed);
    }
    // A break left untaken by an earlier install (another host of this process) is not ours.
    breakSignalled.store(false, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < System::kSignals.size(); ++i) {
        sigaction(System::kSignals[i], &action, &system_->saved[i]);
    }
    installed_ = true;
}

void BreakSignals::Restore() {
    if (!installed_) {
        return;
    }
    for (size_t i = 0; i < System::kSignals.size(); ++i) {
        sigaction(System::kSignals[i], &system_->saved[i], nullptr);
    }
    installed_ = false;
    wakeFd.store(-1, std::memory_order_relaxed);
    if (system_->waker.joinable()) {
        // The stop byte queues behind any signal bytes still unread; a full pipe cannot hold
        // it, so the write waits for the waker to make room.
        const int flags = ::fcntl(system_->pipe[1], F_GETFL);
        ::fcntl(system_->pipe[1], F_SETFL, flags & ~O_NONBLOCK);
        while (::write(system_->pipe[1], &kStopByte, 1) < 0 && errno == EINTR) {
        }
        ::fcntl(system_->pipe[1], F_SETFL, flags);
        system_->waker.join();
    }
}

bool BreakSignals::Signalled() {
    return breakSignalled.load(std::memory_order_relaxed);
}

bool BreakSignals::TakeSignalled() {
    return breakSignalled.exchange(false, std::memory_order_relaxed);
}

struct BreaksHeldBack::Saved {
    sigset_t mask{};
};

BreaksHeldBack::BreaksHeldBack() : saved_(std::make_unique<Saved>()) {
    sigset_t breaks;
    sigemptyset(&breaks);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&breaks, number);
    }
    pthread_sigmask(SIG_BLOCK, &breaks, &saved_->mask);
}

BreaksHeldBack::~BreaksHeldBack() {
    pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
}

StandardErrorMuted::StandardErrorMuted() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) {
        ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
        ::close(null);
    }
}

StandardErrorMuted::~StandardErrorMuted() {
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
}

void EnterDataFolder() {}

std::string DisplayAdvice() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    if (!hasX11 && (wayland == nullptr || *wayland == '\0')) {
        return "brakmor: the game needs a graphical display, and neither DISPLAY nor "
               "WAYLAND_DISPLAY is set\n";
    }
    return std::string("brakmor: the game needs a graphical display; is ") +
           (hasX11 ? "DISPLAY=" : "WAYLAND_DISPLAY=") + (hasX11 ? x11 : wayland) +
           " running and open to this user?\n";
}

}  // namespace brakmor
