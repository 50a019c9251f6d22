// The run-time: the exit chain, the one way every end of the program goes, and the data files.
//
// Every end (normal end, graphics error, Ctrl+Break, error stop) throws ProgramEnd up to
// Runtime::Run, which runs the closing sequence and returns the exit status. No code calls
// exit(): a whole program flow can run inside a test, which then reads the status and output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runtime/file_service.h"
#include "runtime/host.h"

namespace brakmor {

// Thrown to unwind to Runtime::Run; carries the exit status and, for an error stop, the report.
struct ProgramEnd {
    int status = 0;
    std::optional<std::string> errorLocation;  // set for an error stop only
};

// Run-time error codes the game meets.
enum RunErrorCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kDiskReadError = 100,
    kInvalidNumericFormat = 106,
    kOutOfMemory = 203,
};

using ExitHandler = std::function<void()>;

class Runtime {
public:
    explicit Runtime(Host& host) : host_(host) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The head of the exit chain. A part joins by saving the head and making its own handler the
    // head; when its handler runs it puts the saved head back, so the chain runs newest first.
    ExitHandler exitProc;

    // The console's part of the closing sequence, run after the exit handlers: it closes the
    // console. Set when the console starts.
    std::function<void()> closeConsole;

    // Runs `body`, then the closing sequence, whatever way the body ends. Returns the status; an
    // exception other than ProgramEnd goes on to the caller after the closing sequence.
    int Run(const std::function<void()>& body);

    // Ends the program the normal way, with no report.
    [[noreturn]] void Halt(int status);
    // Ends the program with the error report "Runtime error NNN at LOCATION.".
    [[noreturn]] void RunError(int code, std::string_view location);

    // The report line of an error stop, exactly as written to standard output.
    static std::string ErrorReport(int code, std::string_view location);

    Host& host() { return host_; }
    // How the program ended, once it has: the status and, for an error stop, where.
    const std::optional<ProgramEnd>& ending() const { return ending_; }

private:
    void Close(const ProgramEnd& end);

    Host& host_;
    std::optional<ProgramEnd> ending_;
};

// A file opened by name for reading. Every operation is checked at once; a failure is an error
// stop whose location reads "<operation>, <step> <file>", as in "LoadImages, opening Bang.dat".
class InputFile {
public:
    // Error stop if the file cannot be opened. Opens for reading only, so read-only data loads.
    InputFile(Runtime& runtime, std::string name, std::string operation);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int64_t Size();
    // Reads exactly `count` bytes from the start of the file; fewer is error 100.
    void ReadFromStart(uint8_t* destination, size_t count);
    void Close();

private:
    Runtime& runtime_;
    std::string Location(std::string_view step) const;

    std::string name_;
    std::string operation_;
    std::unique_ptr<FileReader> file_;
};

// The run-time error code of what the system said.
int RunErrorFromSystem(const std::error_code& error);

// Allocates a block of `size` bytes, or stops with error 203.
std::vector<uint8_t> AllocateBlock(Runtime& runtime, size_t size, std::string_view location);

}  // namespace brakmor
