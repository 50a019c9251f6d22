// The closing sequence, the error stop and the checked file services.
#include "runtime/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

int RunErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kPathNotFound;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return kAccessDenied;
        case ENOMEM:
            return kOutOfMemory;
        default:
            // Anything else the system reports while reading is a failed read.
            return kDiskReadError;
    }
}

RegularFile OpenRegularFile(const char* path) {
    RegularFile file;
    int fd = -1;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.isFolder = S_ISDIR(info.st_mode);
        ::close(fd);
        return file;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}

InputFile::InputFile(Runtime& runtime, std::string name, std::string operation)
    : runtime_(runtime), name_(std::move(name)), operation_(std::move(operation)) {
    const RegularFile file = OpenRegularFile(name_.c_str());
    if (file.fd < 0) {
        // A folder, a pipe and a device are refused alike: none of them is a data file.
        runtime_.RunError(file.error != 0 ? RunErrorFromErrno(file.error) : kAccessDenied,
                          Location("opening"));
    }
    fd_ = file.fd;
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string InputFile::Location(std::string_view step) const {
    std::string location = operation_;
    location += ", ";
    location += step;
    location += ' ';
    location += name_;
    return location;
}

int64_t InputFile::Size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;  // before Location, which allocates
        runtime_.RunError(RunErrorFromErrno(error), Location("sizing"));
    }
    return static_cast<int64_t>(info.st_size);
}

void InputFile::ReadFromStart(uint8_t* destination, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd_, destination + done, count - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            runtime_.RunError(RunErrorFromErrno(error), Location("reading"));
        }
        if (got == 0) {
            runtime_.RunError(kDiskReadError, Location("reading"));
        }
        done += static_cast<size_t>(got);
    }
}

void InputFile::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (error != EINTR) {
            runtime_.RunError(RunErrorFromErrno(error), Location("closing"));
        }
    }
}

std::vector<uint8_t> AllocateBlock(Runtime& runtime, size_t size, std::string_view location) {
    try {
        return std::vector<uint8_t>(size);
    } catch (const std::bad_alloc&) {
        runtime.RunError(kOutOfMemory, location);
    }
}

}  // namespace brakmor
