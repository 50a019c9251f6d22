// The file service's system part on POSIX systems; see file_service.h. Every call of the
// operating system's file functions in the program is in this file.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "runtime/file_service.h"

namespace brakmor {
namespace {

// Takes errno values, not error_codes. The generic category lets callers compare the result with
// std::errc values such as no_such_file_or_directory.
std::error_code SystemError(int number) {
    return {number, std::generic_category()};
}

// Reads errno as it stands, so it must run before any other call that may change it; the failure
// paths here take it before they close a descriptor.
std::error_code LastError() {
    return SystemError(errno);
}

// A signal can interrupt an open, so EINTR starts it over; on any other failure -1 comes back with
// errno still set for the caller. `mode` matters only with O_CREAT, and the umask still takes bits
// away from it.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Back to waiting reads and writes, once an open that must not wait is done.
std::error_code MakeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // The flags are read first because F_SETFL replaces the whole set: only O_NONBLOCK goes, the
    // others stay.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return LastError();
    return {};
}

std::error_code CloseChecked(int fd) {
    // Linux closes the descriptor even when close is interrupted: EINTR is no failure.
    if (::close(fd) != 0 && errno != EINTR)
        return LastError();
    return {};
}

// Owns its descriptor; -1 means closed, and from then on every call answers EBADF.
class PosixReader final : public FileReader {
public:
    explicit PosixReader(int fd) : fd_(fd) {}
    ~PosixReader() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::error_code Size(std::uintmax_t& size) override {
        struct stat info {};
        if (fd_ < 0)
            return SystemError(EBADF);
        if (::fstat(fd_, &info) != 0)
            return LastError();
        size = static_cast<std::uintmax_t>(info.st_size);
        return {};
    }

    // Reads at most `count` bytes at `offset` with a single successful pread, so `got` may be less
    // than asked, and 0 with no error means the end of the file. pread leaves the descriptor's own
    // position alone, so calls don't depend on each other's order.
    std::error_code ReadAt(std::uintmax_t offset, void* destination, size_t count,
                           size_t& got) override {
        got = 0;
        if (fd_ < 0)
            return SystemError(EBADF);
        for (;;) {
            const ssize_t done = ::pread(fd_, destination, count, static_cast<off_t>(offset));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                return LastError();
            got = static_cast<size_t>(done);
            return {};
        }
    }

    std::error_code Close() override {
        if (fd_ < 0)
            return SystemError(EBADF);
        const int fd = fd_;
        // Forgotten before the close: whatever close reports, the destructor must not close the
        // same number again, since another open may have been given it by then.
        fd_ = -1;
        return CloseChecked(fd);
    }

private:
    int fd_;
};

// Keeps its first error: once a write has failed, later writes do nothing and return that error,
// and Close returns it too. A caller may therefore write many times and look only at the result of
// Close. The destructor closes as well, but drops any error.
class PosixWriter final : public FileWriter {
public:
    explicit PosixWriter(int fd) : fd_(fd) {}
    ~PosixWriter() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::error_code Write(std::string_view bytes) override {
        if (failed_)
            return failed_;
        if (fd_ < 0)
            return SystemError(EBADF);
        // write may take only part of the bytes: if 10 are given and 4 taken, the view shrinks to
        // the last 6 and the loop goes on. An empty view succeeds without a system call.
        while (!bytes.empty()) {
            const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                // A write that takes nothing sets no errno, so it is given as EIO; going round
                // again could loop forever.
                failed_ = done < 0 ? LastError() : SystemError(EIO);
                return failed_;
            }
            bytes.remove_prefix(static_cast<size_t>(done));
        }
        return {};
    }

    std::error_code Close() override {
        // On a second Close an earlier failure is repeated; if there was none, the answer is
        // EBADF.
        if (fd_ < 0)
            return failed_ ? failed_ : SystemError(EBADF);
        const int fd = fd_;
        fd_ = -1;
        const std::error_code closed = CloseChecked(fd);
        // A failed write outranks the close error, as it came first. The close result still counts
        // otherwise, because some file systems report a failed write only then.
        if (!failed_)
            failed_ = closed;
        return failed_;
    }

private:
    int fd_;
    std::error_code failed_;
};

// Holds a descriptor that is already locked, and lets go when destroyed. The explicit unlock frees
// the lock even if a forked child still has a copy of the descriptor, which closing alone would
// not do.
class PosixLock final : public FileLock {
public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

private:
    int fd_;
};

// The file a path finally names, through every symbolic link on the way; a relative link is
// read from the folder of the link. The result may not exist yet.
std::error_code ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit: a loop ends with ELOOP
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            // A missing end is a good result: a link to a file not made yet gives the name where
            // it is to be made.
            if (errno == ENOENT)
                return {};
            return LastError();
        }
        if (!S_ISLNK(info.st_mode))
            return {};
        // Checked only after the path has proved to be a link, so 40 links are followed and a 41st
        // ends in ELOOP.
        if (hops == kMaxLinks)
            return SystemError(ELOOP);
        // Some links, such as those in /proc, give a size of 0, hence the 255. The extra byte lets
        // the loop tell a whole link from a cut one: readlink cuts silently, so only a length
        // below the buffer's size proves that all of it came.
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        ssize_t length = 0;
        for (;;) {
            length = ::readlink(target.c_str(), link.data(), link.size());
            if (length < 0)
                return LastError();
            if (static_cast<size_t>(length) < link.size())
                break;
            link.resize(link.size() * 2);  // the link changed since lstat
        }
        link.resize(static_cast<size_t>(length));
        const std::filesystem::path next(link);
        // For /a/b naming c/d the next path is /a/c/d. For a bare name the parent is empty, and
        // the link is used as it stands.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

}  // namespace

Environment ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        // A variable set to nothing gives an empty string, not nullopt; only an unset one gives
        // nullopt.
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::optional<std::filesystem::path> SystemAccountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit. The buffer must outlive `entry`, whose strings
    // point into it.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer is too small. From 16384 it doubles six times to 1048576, where the
    // loop stops and the ERANGE left in `error` makes the result nullopt.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are checked. A
    // home that isn't an absolute path is refused too.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before its kind could be
    // checked.
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        opened.error = LastError();
        opened.outcome = errno == ENOENT ? OpenOutcome::kMissing : OpenOutcome::kFailed;
        return opened;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that will be
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        opened.error = LastError();
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.outcome = S_ISDIR(info.st_mode) ? OpenOutcome::kFolder : OpenOutcome::kNotRegular;
        ::close(fd);
        return opened;
    }
    if (const std::error_code error = MakeBlocking(fd)) {
        opened.error = error;
        ::close(fd);
        return opened;
    }
    // From here the reader owns the descriptor; every earlier return after the open closes it by
    // hand.
    opened.outcome = OpenOutcome::kOpened;
    opened.file = std::make_unique<PosixReader>(fd);
    return opened;
}

// kNew fails with EEXIST if anything has the name, even a dangling link; the other mode empties an
// existing file. O_NONBLOCK makes a named pipe without a reader fail at once with ENXIO instead of
// waiting.
CreatedFile OpenForWriting(const std::filesystem::path& path, CreateMode mode) {
    CreatedFile created;
    const int flags =
        O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (mode == CreateMode::kNew ? O_EXCL : O_TRUNC);
    const int fd = OpenRetrying(path.c_str(), flags, 0666);
    if (fd < 0) {
        created.error = LastError();
        return created;
    }
    if (const std::error_code error = MakeBlocking(fd)) {
        created.error = error;
        ::close(fd);
        return created;
    }
    created.file = std::make_unique<PosixWriter>(fd);
    return created;
}

// Writes a temporary file beside the target and renames it over the old one, so a reader finds
// either the old content or the new, never a part. Links are resolved first, since rename would
// otherwise replace the link itself and not the file it names.
std::optional<FileFailure> ReplaceWholeFile(const std::filesystem::path& path,
                                            std::string_view bytes, MissingFolders folders) {
    std::filesystem::path target;
    if (const std::error_code error = ResolveLinks(path, target))
        return FileFailure{path, "cannot be written", error};
    struct stat there {};
    mode_t keptMode = 0;
    bool keepMode = false;
    if (::stat(target.c_str(), &there) == 0) {
        if (S_ISDIR(there.st_mode))
            return FileFailure{target, "cannot be written", SystemError(EISDIR)};
        if (!S_ISREG(there.st_mode)) {
            // A pipe or a device is not the program's to replace: it takes the bytes as it is.
            return WriteInPlace(target, bytes);
        }
        // The new file is another inode, so the old one's permission bits must be carried over by
        // hand.
        keptMode = there.st_mode & 07777;
        keepMode = true;
    } else if (errno != ENOENT) {
        return FileFailure{target, "cannot be written", LastError()};
    }
    // A bare file name has an empty parent, which stands for the current folder. The temporary
    // file must be in the target's folder because rename can't cross file systems.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (folders == MissingFolders::kMake) {
        if (const std::error_code error = MakeFolders(folder))
            return FileFailure{folder, "cannot be made", error};
    }

    // A name of its own beside the target, hidden, so that a failed write leaves what was there
    // and a second writer never shares it.
    const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid());
    std::filesystem::path temporary;
    int fd = -1;
    // For x.conf and process 42 the names run from .x.conf.42-0.tmp to .x.conf.42-99.tmp. O_EXCL
    // makes a taken name fail with EEXIST, which moves on to the next; any other error, or the
    // hundredth taken name, ends the attempt.
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / (stem + "-" + std::to_string(attempt) + ".tmp");
        fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt == 99))
            return FileFailure{target, "cannot be written", LastError()};
    }
    PosixWriter writer(fd);
    std::error_code error;
    // fchmod, unlike the mode given to open, isn't cut by the umask. If it fails nothing is
    // written, so the file never comes back with other permissions.
    if (keepMode && ::fchmod(fd, keptMode) != 0)
        error = LastError();
    if (!error)
        error = writer.Write(bytes);
    // Closed even after a failure, and before the rename, so that an error reported by close still
    // leaves the old file in place.
    const std::error_code closed = writer.Close();
    if (!error)
        error = closed;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = LastError();
    if (error) {
        ::unlink(temporary.c_str());
        return FileFailure{target, "cannot be written", error};
    }
    return std::nullopt;
}

// Follows links, so a link counts as what it names. Any failure of stat gives kMissing, also a
// folder on the way that may not be searched.
PathKind KindOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::kMissing;
    if (S_ISREG(info.st_mode))
        return PathKind::kRegular;
    return S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

// For a missing path access itself fails, and ENOENT is returned. access judges by the real user
// id, not the effective one.
std::error_code CheckWritable(const std::filesystem::path& path) {
    // A folder must also be searchable for a file to be made in it.
    const int wanted = KindOf(path) == PathKind::kFolder ? W_OK | X_OK : W_OK;
    if (::access(path.c_str(), wanted) != 0)
        return LastError();
    return {};
}

// Works upwards until a folder exists, then makes the missing ones on the way back: for /a/b/c
// with only /a there, b is made and then c. What was made stays if a later step fails.
std::error_code MakeFolders(const std::filesystem::path& folder) {
    if (folder.empty())
        return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? std::error_code() : SystemError(ENOTDIR);
    // A root is its own parent, so the second test ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (const std::error_code error = MakeFolders(folder.parent_path()))
            return error;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return LastError();
    return {};
}

// A file already gone counts as removed. A link is removed itself, not what it names.
std::error_code RemoveFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return LastError();
    return {};
}

FolderListing ListFiles(const std::filesystem::path& folder) {
    FolderListing listing;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        listing.error = LastError();
        return listing;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be 0 before each call. KindOf in the loop may set it, hence the second reset.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && KindOf(folder / name) == PathKind::kRegular)
            listing.names.push_back(name);
        errno = 0;
    }
    // The names read before the error stay in the listing. errno is taken before closedir can
    // change it.
    if (errno != 0)
        listing.error = LastError();
    ::closedir(directory);
    // readdir gives no particular order; sorting by bytes makes the result repeatable.
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

// SIGPIPE would by default end the process. Once ignored, a write to a closed pipe fails with
// EPIPE, which PosixWriter returns like any other error. It holds for the whole process.
void KeepWritingPastClosedPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

// Waits without limit until no one else holds the lock. flock belongs to each open of the file, so
// a second call in the same process waits as well. The lock file is made if missing and is left in
// place afterwards; the lock ends when `held.lock` is destroyed.
HeldLock TakeFileLock(const std::filesystem::path& lockFile) {
    HeldLock held;
    if (lockFile.has_parent_path()) {
        if ((held.error = MakeFolders(lockFile.parent_path())))
            return held;
    }
    const int fd = OpenRetrying(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        held.error = LastError();
        return held;
    }
    int locked = 0;
    do {
        // A signal can end the wait with EINTR before the lock is gained, so the wait starts
        // again.
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        held.error = LastError();
        ::close(fd);
        return held;
    }
    held.lock = std::make_unique<PosixLock>(fd);
    return held;
}

// The places in the XDG folders, as the plain part finds them.
std::optional<std::filesystem::path> SettingsFilePath(const Environment& environment,
                                                      const AccountHome& accountHome) {
    const auto config = FindUserFolders(environment, accountHome).config;
    return config ? std::optional(*config / "brakmor" / "settings.conf") : std::nullopt;
}

std::optional<std::filesystem::path> GamesFolderPath(const Environment& environment,
                                                     const AccountHome& accountHome) {
    const auto data = FindUserFolders(environment, accountHome).data;
    return data ? std::optional(*data / "brakmor" / "games") : std::nullopt;
}

std::optional<std::filesystem::path> ScreenshotFolderPath(const Environment& environment,
                                                          const AccountHome& accountHome) {
    const auto pictures = FindUserFolders(environment, accountHome).pictures;
    return pictures ? std::optional(*pictures / "Brakmor") : std::nullopt;
}

HeldLock MarkInUse(const std::filesystem::path& file) {
    // flock is advisory: the mark keeps nobody from reading or writing the file.
    HeldLock held;
    // No O_CREAT: a missing file is an error here, not a new file. Reading is enough, as flock
    // asks for no write access.
    const int fd = OpenRetrying(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        held.error = LastError();
        return held;
    }
    int locked = 0;
    do {
        // LOCK_NB makes this answer at once, unlike TakeFileLock: a file marked by someone else
        // gives resource_unavailable_try_again, which a caller can tell from a real failure.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        held.error = errno == EWOULDBLOCK
                         ? std::make_error_code(std::errc::resource_unavailable_try_again)
                         : LastError();
        ::close(fd);
        return held;
    }
    held.lock = std::make_unique<PosixLock>(fd);
    return held;
}

}  // namespace brakmor
