// The file service's system part on Windows; see file_service.h. Every call of the operating
// system's file functions in the Windows build is in this file. Paths go to the wide-character
// calls as std::filesystem::path holds them (UTF-16, made from UTF-8 by PathFromUtf8). Failures
// the program tells apart (missing, taken, refused, full) are given as the POSIX error numbers
// the rest of the program compares with; any other is Windows's own error with its message.
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/file_service.h"

namespace brakmor {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code SystemError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return {ENOENT, std::generic_category()};
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return {EEXIST, std::generic_category()};
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return {EACCES, std::generic_category()};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {ENOSPC, std::generic_category()};
        case ERROR_TOO_MANY_OPEN_FILES:
            return {EMFILE, std::generic_category()};
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return {ENOMEM, std::generic_category()};
        case ERROR_FILENAME_EXCED_RANGE:
            return {ENAMETOOLONG, std::generic_category()};
        case ERROR_DIRECTORY:
            return {ENOTDIR, std::generic_category()};
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return {EPIPE, std::generic_category()};
        case ERROR_INVALID_HANDLE:
            return {EBADF, std::generic_category()};
        default:
            return {static_cast<int>(error), std::system_category()};
    }
}

std::error_code LastError() {
    return SystemError(GetLastError());
}

std::error_code Errno(int number) {
    return {number, std::generic_category()};
}

std::string WideToUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    return utf8;
}

std::optional<std::filesystem::path> KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::optional<std::filesystem::path> found;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK && folder != nullptr &&
        folder[0] != L'\0') {
        found = std::filesystem::path(folder);
    }
    CoTaskMemFree(folder);
    return found;
}

std::optional<std::filesystem::path> InKnownFolder(REFKNOWNFOLDERID id,
                                                   const std::filesystem::path& below) {
    const std::optional<std::filesystem::path> folder = KnownFolder(id);
    return folder ? std::optional(*folder / below) : std::nullopt;
}

// Opens what is at `path` without reading or writing it, to ask what it is; folders too.
HANDLE OpenToInspect(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

PathKind KindOfHandle(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK)
        return PathKind::kOther;  // a pipe, a console, a device such as NUL
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return PathKind::kOther;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder
                                                                   : PathKind::kRegular;
}

class WindowsReader final : public FileReader {
public:
    explicit WindowsReader(HANDLE file) : file_(file) {}
    ~WindowsReader() override {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    std::error_code Size(std::uintmax_t& size) override {
        if (file_ == INVALID_HANDLE_VALUE)
            return Errno(EBADF);
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(file_, &length))
            return LastError();
        size = static_cast<std::uintmax_t>(length.QuadPart);
        return {};
    }

    std::error_code ReadAt(std::uintmax_t offset, void* destination, size_t count,
                           size_t& got) override {
        got = 0;
        if (file_ == INVALID_HANDLE_VALUE)
            return Errno(EBADF);
        // The offset goes with the call, as pread's does; the file's own position is unused.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD done = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        if (!ReadFile(file_, destination, wanted, &done, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return {};
            return LastError();
        }
        got = done;
        return {};
    }

    std::error_code Close() override {
        if (file_ == INVALID_HANDLE_VALUE)
            return Errno(EBADF);
        const HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        return CloseHandle(file) ? std::error_code() : LastError();
    }

private:
    HANDLE file_;
};

class WindowsWriter final : public FileWriter {
public:
    explicit WindowsWriter(HANDLE file) : file_(file) {}
    ~WindowsWriter() override {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    std::error_code Write(std::string_view bytes) override {
        if (failed_)
            return failed_;
        if (file_ == INVALID_HANDLE_VALUE)
            return Errno(EBADF);
        while (!bytes.empty()) {
            DWORD done = 0;
            const DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
            if (!WriteFile(file_, bytes.data(), count, &done, nullptr)) {
                failed_ = LastError();
                return failed_;
            }
            if (done == 0) {
                failed_ = Errno(EIO);
                return failed_;
            }
            bytes.remove_prefix(done);
        }
        return {};
    }

    std::error_code Close() override {
        if (file_ == INVALID_HANDLE_VALUE)
            return failed_ ? failed_ : Errno(EBADF);
        const HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(file) && !failed_)
            failed_ = LastError();
        return failed_;
    }

private:
    HANDLE file_;
    std::error_code failed_;
};

class WindowsLock final : public FileLock {
public:
    explicit WindowsLock(HANDLE file) : file_(file) {}
    ~WindowsLock() override {
        OVERLAPPED whole{};
        UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(file_);
    }

private:
    HANDLE file_;
};

// A scanner of the desktop's (an antivirus, the search index) may hold a file just written for
// a moment: a replace that meets one tries again a few times before it counts as refused.
constexpr int kBusyTries = 10;
constexpr DWORD kBusyWaitMillis = 20;

bool Busy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// The file a path finally names, through symbolic links and junctions: the system's own final
// name of the file when it exists, else the path as it is.
std::filesystem::path FinalPath(const std::filesystem::path& path, HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
        if (length == 0)
            return path;
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    // "\\?\C:\..." is a plain drive path to every call; "\\?\UNC\..." stays as it is.
    if (name.starts_with(L"\\\\?\\") && name.size() > 6 && name[5] == L':')
        name.erase(0, 4);
    return std::filesystem::path(name);
}

}  // namespace

Environment ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const std::wstring wide(name, name + std::strlen(name));  // the names are ASCII
        const wchar_t* value = _wgetenv(wide.c_str());
        return value != nullptr ? std::optional<std::string>(WideToUtf8(value)) : std::nullopt;
    };
}

std::optional<std::filesystem::path> SystemAccountHome() {
    return KnownFolder(FOLDERID_Profile);
}

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    // A named pipe opens at once or not at all: no open here waits for a writer.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        opened.error = LastError();
        opened.outcome = opened.error == std::errc::no_such_file_or_directory
                             ? OpenOutcome::kMissing
                             : OpenOutcome::kFailed;
        return opened;
    }
    switch (KindOfHandle(file)) {
        case PathKind::kRegular:
            opened.outcome = OpenOutcome::kOpened;
            opened.file = std::make_unique<WindowsReader>(file);
            return opened;
        case PathKind::kFolder:
            opened.outcome = OpenOutcome::kFolder;
            break;
        default:
            opened.outcome = OpenOutcome::kNotRegular;
            break;
    }
    CloseHandle(file);
    return opened;
}

CreatedFile OpenForWriting(const std::filesystem::path& path, CreateMode mode) {
    CreatedFile created;
    if (mode == CreateMode::kNew) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            created.error = LastError();
        else
            created.file = std::make_unique<WindowsWriter>(file);
        return created;
    }
    // What is there is opened as it is (a pipe must be, and one without a reader fails at once),
    // then a file on the disk is emptied; what is missing is made.
    for (int attempt = 0; attempt < kBusyTries; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
                continue;  // made by someone else meanwhile: open that one
        }
        if (file == INVALID_HANDLE_VALUE) {
            created.error = LastError();
            return created;
        }
        if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
            created.error = LastError();
            CloseHandle(file);
            return created;
        }
        created.file = std::make_unique<WindowsWriter>(file);
        return created;
    }
    created.error = Errno(EEXIST);
    return created;
}

std::optional<FileFailure> ReplaceWholeFile(const std::filesystem::path& path,
                                            std::string_view bytes, MissingFolders folders) {
    std::filesystem::path target = path;
    const HANDLE there = OpenToInspect(path);
    if (there != INVALID_HANDLE_VALUE) {
        const PathKind kind = KindOfHandle(there);
        if (kind == PathKind::kRegular)
            target = FinalPath(path, there);
        CloseHandle(there);
        if (kind == PathKind::kFolder)
            return FileFailure{path, "cannot be written", Errno(EISDIR)};
        // A pipe or a device is not the program's to replace: it takes the bytes as it is.
        if (kind == PathKind::kOther)
            return WriteInPlace(path, bytes);
    } else if (const std::error_code error = LastError();
               error != std::errc::no_such_file_or_directory) {
        return FileFailure{path, "cannot be written", error};
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (folders == MissingFolders::kMake) {
        if (const std::error_code error = MakeFolders(folder))
            return FileFailure{folder, "cannot be made", error};
    }

    // A name of its own beside the target, so that a failed write leaves what was there and a
    // second writer never shares it.
    const std::wstring stem =
        L"." + target.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId());
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (stem + L"-" + std::to_wstring(attempt) + L".tmp");
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE &&
            (GetLastError() != ERROR_FILE_EXISTS || attempt == 99)) {
            return FileFailure{target, "cannot be written", LastError()};
        }
    }
    WindowsWriter writer(file);
    std::error_code error = writer.Write(bytes);
    const std::error_code closed = writer.Close();
    if (!error)
        error = closed;
    // The rename over the old file is the one step a reader can see: before it the old file,
    // after it the new one.
    for (int attempt = 0; !error; ++attempt) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            break;
        const DWORD refused = GetLastError();
        if (!Busy(refused) || attempt + 1 == kBusyTries) {
            error = SystemError(refused);
            break;
        }
        Sleep(kBusyWaitMillis);
    }
    if (error) {
        DeleteFileW(temporary.c_str());
        return FileFailure{target, "cannot be written", error};
    }
    return std::nullopt;
}

PathKind KindOf(const std::filesystem::path& path) {
    const HANDLE file = OpenToInspect(path);
    if (file == INVALID_HANDLE_VALUE)
        return PathKind::kMissing;
    const PathKind kind = KindOfHandle(file);
    CloseHandle(file);
    return kind;
}

std::error_code CheckWritable(const std::filesystem::path& path) {
    if (KindOf(path) == PathKind::kFolder) {
        // Windows says who may make files in a folder only in its access list: making one, which
        // goes again as it is closed, is the answer.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path probe =
                path / (L".brakmor-write-check-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(attempt));
            const HANDLE file = CreateFileW(
                probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                return {};
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return LastError();
        }
        return Errno(EEXIST);
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    CloseHandle(file);
    return {};
}

std::error_code MakeFolders(const std::filesystem::path& folder) {
    if (folder.empty())
        return {};
    const PathKind kind = KindOf(folder);
    if (kind == PathKind::kFolder)
        return {};
    if (kind != PathKind::kMissing)
        return Errno(ENOTDIR);
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (const std::error_code error = MakeFolders(folder.parent_path()))
            return error;
    }
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return LastError();
    return {};
}

std::error_code RemoveFile(const std::filesystem::path& path) {
    if (DeleteFileW(path.c_str()))
        return {};
    DWORD error = GetLastError();
    // A read-only file goes as on POSIX, where only the folder's permission counts.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (DeleteFileW(path.c_str()))
            return {};
        error = GetLastError();
    }
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return {};
    return SystemError(error);
}

FolderListing ListFiles(const std::filesystem::path& folder) {
    FolderListing listing;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's empty root has no entry at all, not even ".".
        if (error != ERROR_FILE_NOT_FOUND || KindOf(folder) != PathKind::kFolder)
            listing.error = SystemError(error);
        return listing;
    }
    do {
        const std::filesystem::path name(entry.cFileName);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        // A link counts by what it names.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            KindOf(folder / name) != PathKind::kRegular)
            continue;
        listing.names.push_back(PathToUtf8(name));
    } while (FindNextFileW(search, &entry));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        listing.error = LastError();
    FindClose(search);
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

// Windows raises no signal for a closed pipe: the write fails, and that is all.
void KeepWritingPastClosedPipes() {}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

HeldLock TakeFileLock(const std::filesystem::path& lockFile) {
    HeldLock held;
    if (lockFile.has_parent_path()) {
        if ((held.error = MakeFolders(lockFile.parent_path())))
            return held;
    }
    const HANDLE file = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        held.error = LastError();
        return held;
    }
    // The whole file and beyond, waiting for another holder: every other open of it, in this
    // process too, waits the same way.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        held.error = LastError();
        CloseHandle(file);
        return held;
    }
    held.lock = std::make_unique<WindowsLock>(file);
    return held;
}

// A byte far past the end of any file the program writes: Windows' locks bar other handles from
// the bytes they cover, and a mark must bar nobody from the file itself.
constexpr DWORD kMarkOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kMarkOffsetLow = 0xFFFFFFFF;

class WindowsMark final : public FileLock {
public:
    explicit WindowsMark(HANDLE file) : file_(file) {}
    ~WindowsMark() override {
        OVERLAPPED at{};
        at.Offset = kMarkOffsetLow;
        at.OffsetHigh = kMarkOffsetHigh;
        UnlockFileEx(file_, 0, 1, 0, &at);
        CloseHandle(file_);
    }

private:
    HANDLE file_;
};

HeldLock MarkInUse(const std::filesystem::path& file) {
    HeldLock held;
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        held.error = LastError();
        return held;
    }
    OVERLAPPED at{};
    at.Offset = kMarkOffsetLow;
    at.OffsetHigh = kMarkOffsetHigh;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        held.error = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                         ? std::make_error_code(std::errc::resource_unavailable_try_again)
                         : SystemError(error);
        CloseHandle(handle);
        return held;
    }
    held.lock = std::make_unique<WindowsMark>(handle);
    return held;
}

// The arguments are for the XDG folders; Windows names its own.
std::optional<std::filesystem::path> SettingsFilePath(const Environment& /*environment*/,
                                                      const AccountHome& /*accountHome*/) {
    return InKnownFolder(FOLDERID_RoamingAppData,
                         std::filesystem::path(L"Brakmor") / L"settings.conf");
}

std::optional<std::filesystem::path> GamesFolderPath(const Environment& /*environment*/,
                                                     const AccountHome& /*accountHome*/) {
    return InKnownFolder(FOLDERID_RoamingAppData, std::filesystem::path(L"Brakmor") / L"games");
}

std::optional<std::filesystem::path> ScreenshotFolderPath(const Environment& /*environment*/,
                                                          const AccountHome& /*accountHome*/) {
    return InKnownFolder(FOLDERID_Pictures, L"Brakmor");
}

}  // namespace brakmor
