// The SDL host's process side: output to a pipe nobody reads is dropped without ending the
// program, and each break signal marks a break and wakes a wait once, and the handlers that were
// there before come back.
#include "hosts/sdl/sdl_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace brakmor {
namespace {

std::atomic<int> earlierHandlerRan{0};
void EarlierHandler(int) {
    earlierHandlerRan.fetch_add(1);
}

bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BreakSignals, EachSignalMarksABreakAndWakesOnceUntilRestored) {
    struct sigaction earlier {};
    earlier.sa_handler = EarlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGHUP, &earlier, &saved), 0);

    std::atomic<int> wakes{0};
    {
        BreakSignals signals([&] { wakes.fetch_add(1); });
        signals.Install();
        signals.Install();  // a second install keeps the earlier handler to give back
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            const int before = wakes.load();
            ASSERT_EQ(raise(number), 0);
            EXPECT_TRUE(BreakSignals::TakeSignalled()) << number;
            EXPECT_FALSE(BreakSignals::Signalled()) << number;
            EXPECT_TRUE(WaitFor([&] { return wakes.load() == before + 1; })) << number;
        }
        signals.Restore();
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_EQ(earlierHandlerRan.load(), 1);
        EXPECT_FALSE(BreakSignals::Signalled());

        signals.Install();  // installed again after a restore, it wakes again
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_TRUE(WaitFor([&] { return wakes.load() == 4; }));
        EXPECT_TRUE(BreakSignals::TakeSignalled());
    }  // the destructor restores
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(earlierHandlerRan.load(), 2);
    EXPECT_EQ(wakes.load(), 4);
    sigaction(SIGHUP, &saved, nullptr);
}

TEST(BreakSignals, ABreakLeftUntakenDoesNotReachTheNextInstall) {
    {
        BreakSignals first({});
        first.Install();
        ASSERT_EQ(raise(SIGINT), 0);
        ASSERT_TRUE(BreakSignals::Signalled());
    }  // restored with the mark still set, as a host that ended before its next poll
    BreakSignals second({});
    second.Install();
    EXPECT_FALSE(BreakSignals::Signalled());
    second.Install();  // a second install while installed keeps a break that came meanwhile
    ASSERT_EQ(raise(SIGTERM), 0);
    second.Install();
    EXPECT_TRUE(BreakSignals::TakeSignalled());
}

// In a child of its own, with SIGPIPE at its default (which ends the process): a write to a pipe
// whose reader is gone must come back, leave no SIGPIPE pending, and a later write must too.
TEST(WriteAll, AClosedPipeDropsTheBytesInsteadOfEndingTheProcess) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        WriteAll(ends[1], "Runtime error 002 at 0000:0000.\r\n");
        WriteAll(ends[1], std::string(100000, 'x'));
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        ::_exit(sigismember(&pending, SIGPIPE) == 1 ? 3 : 0);
    }
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a SIGPIPE was left pending";
}

}  // namespace
}  // namespace brakmor
