// The exit chain, the closing sequence, the error report, the checked file services and the
// code page's table.
#include "runtime/runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::HeadlessMachine;
using testing::ScratchFolder;

TEST(CodePage, TheTableComesWholeFromIconvOrNotAtAll) {
    // The table is indexed by the code itself and gives one Unicode character for each of the 256
    // codes.
    const std::array<char32_t, 256> cp437 = DecodeTable("CP437");
    EXPECT_EQ(cp437[0x41], U'A');
    EXPECT_EQ(cp437[0x84], U'\u00e4');  // ä
    EXPECT_EQ(cp437[0xDB], U'\u2588');  // the full block
    EXPECT_EQ(cp437[0x01], U' ');       // control codes are blank
    // 0x7F is blank in this table, although a recording reads U+2302 as that code. The two
    // conversions differ here, so one cannot simply stand in for the other.
    EXPECT_EQ(cp437[0x7F], U' ');
    EXPECT_EQ(Cp437ToUtf8("\x84\xDB"), "\u00e4\u2588");

    // Without the set, or with one that lacks a code, there is no table of blanks.
    struct Case {
        const char* charset;
        std::string message;
    };
    // The first name fails when the conversion is opened, the second only while the table is
    // filled: ASCII has codes 0 to 127, so 128 is the first it lacks. Neither may give back a
    // table filled in part.
    const Case cases[] = {
        {"NO-SUCH-CHARSET", "iconv cannot convert from NO-SUCH-CHARSET: Invalid argument"},
        {"ASCII", "iconv cannot convert code 128 of ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        try {
            DecodeTable(c.charset);
            ADD_FAILURE() << "a table without complaint";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(ExitChain, HandlersRunNewestFirstAndEachPutsBackTheHeadItSaved) {
    HeadlessHost host;
    Runtime runtime(host);
    std::vector<std::string> order;
    runtime.closeConsole = [&] { order.push_back("console closed"); };
    // Adds a handler as the program's parts do: it keeps a copy of the current head and puts
    // itself in front. The name and the saved head are captured by value, because both are gone
    // when this call returns.
    const auto join = [&](std::string name) {
        ExitHandler saved = runtime.exitProc;
        runtime.exitProc = [&runtime, &order, name, saved] {
            order.push_back(name);
            // Putting the saved head back is what lets the next handler run. It comes last because
            // it replaces the very function object this code belongs to.
            runtime.exitProc = saved;
        };
    };
    join("first");
    join("second");
    join("third");
    // RunError does not come back to the body. Run walks the chain, closes the console and returns
    // the error's number, which the report pads to three digits: 5 becomes 005.
    const int status = runtime.Run([&] { runtime.RunError(5, "here"); });
    EXPECT_EQ(status, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first", "console closed"}));
    EXPECT_EQ(host.stdoutText(), "Runtime error 005 at here.\r\n");
}

TEST(ClosingSequence, EveryEndRunsItAndOnlyTheErrorStopReports) {
    struct Case {
        const char* name;
        std::function<void(Runtime&)> body;
        int status;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"body returns", [](Runtime&) {}, 0, ""},
        {"halt 0", [](Runtime& r) { r.Halt(0); }, 0, ""},
        {"halt 1", [](Runtime& r) { r.Halt(1); }, 1, ""},
        {"halt 255", [](Runtime& r) { r.Halt(255); }, 255, ""},
        {"error 2", [](Runtime& r) { r.RunError(2, "LoadImages, opening Bang.dat"); }, 2,
         "Runtime error 002 at LoadImages, opening Bang.dat.\r\n"},
        {"error 106", [](Runtime& r) { r.RunError(106, "ReadLn"); }, 106,
         "Runtime error 106 at ReadLn.\r\n"},
        {"error 203", [](Runtime& r) { r.RunError(203, "x"); }, 203, "Runtime error 203 at x.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessMachine m;
        bool handlerRan = false;
        // This replaces the head without saving it and puts nothing back. The chain must therefore
        // end after one call, and the console must be closed without help from a handler.
        m->runtime.exitProc = [&] { handlerRan = true; };
        const int status = m.Run([&] { c.body(m->runtime); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(m.host.stdoutText(), c.report);
        EXPECT_TRUE(handlerRan);
        EXPECT_TRUE(m->crt.closed());
        EXPECT_FALSE(m.host.breakHandlersInstalled());
    }
}

TEST(ClosingSequence, RunsBeforeAnyOtherFaultLeavesRun) {
    HeadlessMachine m;
    std::vector<std::string> order;
    m->runtime.exitProc = [&] { order.push_back("older handler"); };
    ExitHandler older = m->runtime.exitProc;
    m->runtime.exitProc = [&] {
        order.push_back("failing handler");
        // The older handler is put back before the throw. In the other order it would never run,
        // since the throw leaves this handler at once.
        m->runtime.exitProc = older;
        throw std::runtime_error("handler failed");
    };
    // The body's fault and the handler's are of the same type, so this shows that one of them
    // leaves Run, not which. What counts is that the rest of the chain and the closing have run by
    // then.
    EXPECT_THROW(m.Run([] { throw std::runtime_error("fault"); }), std::runtime_error);
    EXPECT_EQ(order, (std::vector<std::string>{"failing handler", "older handler"}));
    EXPECT_TRUE(m->crt.closed());
    EXPECT_FALSE(m.host.breakHandlersInstalled());
}

TEST(ErrnoMapping, SystemErrorsBecomeRunErrorCodes) {
    // Several system errors share one code: both limits on open files give 4, and a folder gives 5
    // as a refused permission does.
    const std::vector<std::pair<int, int>> cases = {
        {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4}, {EACCES, 5},
        {EPERM, 5},  {EISDIR, 5},  {ENOMEM, 203}, {EIO, 100},
    };
    for (const auto& [error, code] : cases) {
        EXPECT_EQ(RunErrorFromSystem(std::error_code(error, std::generic_category())), code)
            << "errno " << error;
    }
}

// The folder is declared before the machine, so it is made first and removed last, and the machine
// lives wholly within it.
class FileServices : public ::testing::Test {
protected:
    int RunWith(const std::function<void(Runtime&)>& body) {
        return m->runtime.Run([&] { body(m->runtime); });
    }
    ScratchFolder folder{false};
    HeadlessMachine m;
};

TEST_F(FileServices, AReadOnlyFileLoadsWhole) {
    std::ofstream("data.bin", std::ios::binary) << "abcdef";
    ::chmod("data.bin", 0444);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(RunWith([&](Runtime& r) {
                  InputFile file(r, "data.bin", "Test");
                  // The block is as large as the file reports. The vector is declared outside the
                  // body so that its bytes can be checked after Run has returned.
                  bytes = AllocateBlock(r, static_cast<size_t>(file.Size()), "Test");
                  file.ReadFromStart(bytes.data(), bytes.size());
                  file.Close();
              }),
              0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
}

TEST_F(FileServices, FailuresStopWithTheirCodeAndName) {
    std::ofstream("short.bin", std::ios::binary) << "abc";
    std::filesystem::create_directory("folder.dat");
    ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);  // no writer: a waiting open would never return
    struct Case {
        const char* name;
        size_t readCount;
        int status;
        const char* report;
    };
    // The count matters only for the last case, where 4 bytes are asked of a file of 3. The others
    // stop in the constructor, which opens the file, and never get to read.
    const Case cases[] = {
        {"missing.bin", 0, 2, "Runtime error 002 at Test, opening missing.bin.\r\n"},
        {"folder.dat", 0, 5, "Runtime error 005 at Test, opening folder.dat.\r\n"},
        // Nothing but a regular file is data: refused as a folder is.
        {"pipe.dat", 0, 5, "Runtime error 005 at Test, opening pipe.dat.\r\n"},
        {"/dev/zero", 0, 5, "Runtime error 005 at Test, opening /dev/zero.\r\n"},
        {"short.bin", 4, 100, "Runtime error 100 at Test, reading short.bin.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A machine for each case, so that the text compared below holds this case's report alone.
        HeadlessMachine fresh;
        std::vector<uint8_t> buffer(c.readCount);
        const int status = fresh->runtime.Run([&] {
            InputFile file(fresh->runtime, c.name, "Test");
            file.ReadFromStart(buffer.data(), buffer.size());
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fresh.host.stdoutText(), c.report);
    }
}

// The whole program with a pipe in place of a data file: every picture is refused at load with
// the code of a folder, and the driver file is no driver, so the first drawing call stops.
TEST(DataFiles, APipeInPlaceOfOneIsRefusedAndNeverWaitedFor) {
    struct Case {
        const char* file;
        int status;
        std::string report;
    };
    // The pictures stop with a run error and its report. The driver case ends with status 1 and
    // prints nothing, as a plain Halt(1) does.
    const Case cases[] = {
        {"tanker.dat", 5, "Runtime error 005 at LoadImages, opening tanker.dat.\r\n"},
        {"Bang.dat", 5, "Runtime error 005 at LoadImages, opening Bang.dat.\r\n"},
        {"EGAVGA.BGI", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        // The name has to be free first, since mkfifo fails on a name that exists.
        std::filesystem::remove(c.file);
        ASSERT_EQ(::mkfifo(c.file, 0600), 0);
        HeadlessMachine m;
        testing::GameRun run;
        EXPECT_EQ(run.Play(m), c.status);
        EXPECT_EQ(m.host.stdoutText(), c.report);
    }
}

}  // namespace
}  // namespace brakmor
