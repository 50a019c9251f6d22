// Breaks from the console and the output channels on Windows: Ctrl+C becomes a break that wakes
// the window's wait once each time, only while installed, and a standard output
// nobody reads drops what is written to it instead of stopping the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hosts/sdl/sdl_process.h"

namespace brakmor {
namespace {

// The test's own last handler: a console event that no longer reaches ours must not end the
// test program, as the system's default handler would.
std::atomic<int> swallowed{0};
BOOL WINAPI Swallow(DWORD) {
    swallowed.fetch_add(1);
    return TRUE;
}

class BreakSignalsOnWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A console of the test's own, so that console events can be sent to it.
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << GetLastError();
        ASSERT_TRUE(SetConsoleCtrlHandler(Swallow, TRUE));
    }
    static void TearDownTestSuite() { SetConsoleCtrlHandler(Swallow, FALSE); }

    // Sends the event and waits (a few seconds at most) until `count` reaches `expected`; the
    // system runs the handlers on a thread of its own.
    static void Send(DWORD event, const std::atomic<int>& count, int expected) {
        ASSERT_TRUE(GenerateConsoleCtrlEvent(event, 0)) << GetLastError();
        for (int waited = 0; waited < 5000 && count.load() < expected; waited += 5)
            Sleep(5);
    }
};

TEST_F(BreakSignalsOnWindows, EachBreakMarksABreakAndWakesOnceUntilRestored) {
    std::atomic<int> wakes{0};
    {
        BreakSignals signals([&] { wakes.fetch_add(1); });
        signals.Install();
        // Wine sends no Ctrl+Break to a whole console; the handler takes it as it takes Ctrl+C.
        int sent = 0;
        for (int round = 1; round <= 2; ++round) {
            Send(CTRL_C_EVENT, wakes, ++sent);
            EXPECT_EQ(wakes.load(), sent) << round;
            EXPECT_TRUE(BreakSignals::TakeSignalled()) << round;
            EXPECT_FALSE(BreakSignals::Signalled()) << round;
        }
        signals.Restore();
        // Swallowed by the test's handler now; ours neither marks nor wakes.
        const int before = swallowed.load();
        Send(CTRL_C_EVENT, swallowed, before + 1);
        EXPECT_EQ(swallowed.load(), before + 1);
        EXPECT_EQ(wakes.load(), sent);
        EXPECT_FALSE(BreakSignals::Signalled());
    }
}

TEST_F(BreakSignalsOnWindows, ABreakLeftUntakenDoesNotReachTheNextInstall) {
    std::atomic<int> wakes{0};
    {
        BreakSignals first([&] { wakes.fetch_add(1); });
        first.Install();
        Send(CTRL_C_EVENT, wakes, 1);
        ASSERT_TRUE(BreakSignals::Signalled());
    }
    BreakSignals second({});
    second.Install();
    EXPECT_FALSE(BreakSignals::Signalled());
    second.Restore();
}

TEST(WriteAllOnWindows, AClosedPipeOrNoOutputAtAllDropsTheBytes) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    CloseHandle(readEnd);
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    WriteAll(1, "Runtime error 002 at 0000:0000.\r\n");
    WriteAll(1, std::string(100000, 'x'));
    // A program started from the desktop has no standard output at all.
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    WriteAll(1, "nobody reads this\r\n");
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(writeEnd);
}

}  // namespace
}  // namespace brakmor
