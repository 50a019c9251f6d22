// Player files on the desktop; see player_files.h.
#include "hosts/user/player_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace brakmor {
namespace {

// Reads and replaces whole files through POSIX calls and hands failures back as text with the
// system's reason. Reading checks the opened file before taking its bytes, and gives either the
// whole text or a problem. Replacing writes a temporary neighbour first and touches the real name
// only by the final rename.
std::string Reason(int error) {
    return std::generic_category().message(error);
}

}  // namespace

FileText ReadWholeFile(const std::filesystem::path& path, size_t maxBytes) {
    FileText result;
    const std::string name = path.string();
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a regular
    // file then turns it away.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only ENOENT means there is no file. With another error, such as a denied permission, the
        // caller learns that something is there and can avoid writing over it.
        result.exists = errno != ENOENT;
        if (result.exists) {
            result.problem = name + ": cannot be read: " + Reason(errno);
        }
        return result;
    }
    result.exists = true;
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer concerns the very file that is read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.problem = name + ": not a regular file";
    } else if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
        result.problem = name + ": larger than " + std::to_string(maxBytes / 1024) +
                         " KiB, too large to be read";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                result.problem = name + ": cannot be read: " + Reason(errno);
                break;
            }
            if (got == 0) {
                break;
            }
            result.text.append(buffer, static_cast<size_t>(got));
            // The size was checked before reading, but the file may have grown since.
            if (result.text.size() > maxBytes) {
                result.problem = name + ": grew while it was read";
                break;
            }
        }
    }
    ::close(fd);
    // A partly read text is never handed out beside a problem.
    if (!result.problem.empty()) {
        result.text.clear();
    }
    return result;
}

std::optional<std::string> ReplaceFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return path.parent_path().string() + ": cannot be made: " + error.message();
    }
    const std::string name = path.string();
    // Same folder, so the rename stays within one file system; the process id keeps two programs
    // from writing the same temporary file.
    const std::string temporary = name + ".new." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return name + ": cannot be written: " + Reason(errno);
    }
    size_t written = 0;
    int fault = 0;
    while (written < text.size()) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that returns 0 sets no errno, so it is reported as EIO.
            fault = put < 0 ? errno : EIO;
            break;
        }
        written += static_cast<size_t>(put);
    }
    // Closing can report a late write error; an earlier fault keeps precedence.
    if (::close(fd) != 0 && fault == 0) {
        fault = errno;
    }
    if (fault == 0 && ::rename(temporary.c_str(), name.c_str()) != 0) {
        fault = errno;
    }
    if (fault != 0) {
        ::unlink(temporary.c_str());
        return name + ": cannot be written: " + Reason(fault);
    }
    return std::nullopt;
}

}  // namespace brakmor
