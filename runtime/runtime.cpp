// The closing sequence, the error stop and the checked data files.
#include "runtime/runtime.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>

namespace brakmor {

int Runtime::Run(const std::function<void()>& body) {
    try {
        body();
        Halt(0);
    } catch (const ProgramEnd& end) {
        Close(end);
        return end.status;
    } catch (...) {
        // A fault that is no end of the program still must not leave the speaker on or the tick
        // running past the machine: close as for status 1 and let the caller report the fault.
        Close(ProgramEnd{1, std::nullopt});
        throw;
    }
}

void Runtime::Halt(int status) {
    throw ProgramEnd{status, std::nullopt};
}

void Runtime::RunError(int code, std::string_view location) {
    throw ProgramEnd{code, std::string(location)};
}

std::string Runtime::ErrorReport(int code, std::string_view location) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", code & 0xFFFF);
    std::string report = "Runtime error ";
    report += digits;
    report += " at ";
    report += location;
    report += ".\r\n";
    return report;
}

void Runtime::Close(const ProgramEnd& end) {
    ending_ = end;
    // Each handler puts back the head it saved, so this loop runs the chain newest first.
    while (exitProc) {
        ExitHandler handler = std::move(exitProc);
        exitProc = nullptr;
        try {
            handler();
        } catch (...) {
            // A handler that fails or ends the program itself only ends its own part: the
            // older handlers and the rest of the sequence still run.
        }
    }
    if (closeConsole) {
        auto close = std::move(closeConsole);
        closeConsole = nullptr;
        close();
    }
    host_.RestoreBreakHandlers();
    if (end.errorLocation) {
        host_.WriteStdout(ErrorReport(end.status, *end.errorLocation));
    }
}

int RunErrorFromSystem(const std::error_code& error) {
    using std::errc;
    const auto is = [&error](std::initializer_list<errc> conditions) {
        return std::any_of(conditions.begin(), conditions.end(),
                           [&error](errc condition) { return error == condition; });
    };
    if (is({errc::no_such_file_or_directory}))
        return kFileNotFound;
    if (is({errc::not_a_directory, errc::filename_too_long, errc::too_many_symbolic_link_levels}))
        return kPathNotFound;
    if (is({errc::too_many_files_open, errc::too_many_files_open_in_system}))
        return kTooManyOpenFiles;
    if (is({errc::permission_denied, errc::operation_not_permitted, errc::is_a_directory,
            errc::read_only_file_system}))
        return kAccessDenied;
    if (is({errc::not_enough_memory}))
        return kOutOfMemory;
    // Anything else the system reports while reading is a failed read.
    return kDiskReadError;
}

InputFile::InputFile(Runtime& runtime, std::string name, std::string operation)
    : runtime_(runtime), name_(std::move(name)), operation_(std::move(operation)) {
    OpenedFile opened = OpenRegularFile(PathFromUtf8(name_));
    if (!opened.file) {
        // A folder, a pipe and a device are refused alike: none of them is a data file.
        const bool refused =
            opened.outcome == OpenOutcome::kFolder || opened.outcome == OpenOutcome::kNotRegular;
        runtime_.RunError(refused ? kAccessDenied : RunErrorFromSystem(opened.error),
                          Location("opening"));
    }
    file_ = std::move(opened.file);
}

InputFile::~InputFile() = default;

std::string InputFile::Location(std::string_view step) const {
    std::string location = operation_;
    location += ", ";
    location += step;
    location += ' ';
    location += name_;
    return location;
}

int64_t InputFile::Size() {
    std::uintmax_t size = 0;
    if (const std::error_code error = file_->Size(size))
        runtime_.RunError(RunErrorFromSystem(error), Location("sizing"));
    return static_cast<int64_t>(size);
}

void InputFile::ReadFromStart(uint8_t* destination, size_t count) {
    size_t done = 0;
    while (done < count) {
        size_t got = 0;
        if (const std::error_code error =
                file_->ReadAt(done, destination + done, count - done, got))
            runtime_.RunError(RunErrorFromSystem(error), Location("reading"));
        if (got == 0)
            runtime_.RunError(kDiskReadError, Location("reading"));
        done += got;
    }
}

void InputFile::Close() {
    if (!file_)
        return;
    const std::unique_ptr<FileReader> file = std::move(file_);
    if (const std::error_code error = file->Close())
        runtime_.RunError(RunErrorFromSystem(error), Location("closing"));
}

std::vector<uint8_t> AllocateBlock(Runtime& runtime, size_t size, std::string_view location) {
    try {
        return std::vector<uint8_t>(size);
    } catch (const std::bad_alloc&) {
        runtime.RunError(kOutOfMemory, location);
    }
}

}  // namespace brakmor
