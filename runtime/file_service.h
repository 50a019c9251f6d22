// The file service: the one place where the program reaches the operating system's files and
// the user's folders. Everything above the run-time reads, writes, lists, locks and names files
// through this header alone.
//
// The operating system's part is the functions marked [system] below, one file per system
// (file_service_posix.cpp here); the rest (file_service.cpp) is plain C++ over them, the same on
// every system. Paths are std::filesystem::path; a path made from text (an environment variable,
// a file's line, the command line) is UTF-8, made with PathFromUtf8 and shown with PathToUtf8,
// so that a system whose paths are wide characters gets the same names. Failures are
// std::error_code values of the system's own category: they compare equal to std::errc
// conditions, and message() gives the system's reason. No name here is one of the Windows API's
// macros (CreateFile, ReplaceFile, LockFile), so that its system file includes both.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brakmor {

// --- Paths and the process's environment -------------------------------------------------

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// Looks up an environment variable (UTF-8); nothing when it is unset.
using Environment = std::function<std::optional<std::string>(const char*)>;
// [system] The process's own environment.
Environment ProcessEnvironment();

// The home folder the system's account database names for the user running the program.
using AccountHome = std::function<std::optional<std::filesystem::path>()>;
// [system] The password database's entry of the process's user (nothing if it has none, or
// names no absolute folder).
std::optional<std::filesystem::path> SystemAccountHome();

// --- Reading -----------------------------------------------------------------------------

// A regular file open for reading. Every call says how it went; none throws.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual std::error_code Size(std::uintmax_t& size) = 0;
    // Up to `count` bytes from `offset` into `destination`; `got` is 0 at the end of the file.
    virtual std::error_code ReadAt(std::uintmax_t offset, void* destination, size_t count,
                                   size_t& got) = 0;
    // Closes the file; later calls fail. The destructor closes an open file unchecked.
    virtual std::error_code Close() = 0;
};

enum class OpenOutcome {
    kOpened,
    kMissing,     // nothing at the path (the error says so too)
    kFolder,      // a folder, not a file
    kNotRegular,  // a pipe, a device, a socket: never read, as it may never end
    kFailed,      // the system refused: `error`
};

struct OpenedFile {
    OpenOutcome outcome = OpenOutcome::kFailed;
    std::unique_ptr<FileReader> file;  // with kOpened
    std::error_code error;             // with kMissing and kFailed
};

// [system] Opens a regular file for reading. The open never waits (a pipe with no writer would
// hold it for ever), and what is no regular file is closed again at once.
OpenedFile OpenRegularFile(const std::filesystem::path& path);

enum class ReadOutcome {
    kRead,
    kMissing,
    kFolder,
    kNotRegular,
    kTooLarge,  // larger than the cap when opened
    kGrew,      // grew past the cap while it was read
    kFailed,    // the system refused: `error`
};

struct FileContents {
    ReadOutcome outcome = ReadOutcome::kFailed;
    std::string bytes;  // the whole file, with kRead only
    std::error_code error;
    std::uintmax_t maxBytes = 0;  // the cap it was read with, for messages

    bool read() const { return outcome == ReadOutcome::kRead; }
    bool missing() const { return outcome == ReadOutcome::kMissing; }
};

// The whole of a regular file of at most `maxBytes` bytes.
FileContents ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Why `contents` was not read, as "PATH: what", naming `what` the file should have been ("a
// recording"): "PATH: a folder, not a recording", "PATH: not a regular file, so not a
// recording", "PATH: larger than 16 MiB, too large for a recording", "PATH: grew past 64 KiB
// while it was read", "PATH: cannot be read: REASON". Missing counts as cannot be read.
std::string ReadProblem(const std::filesystem::path& path, const FileContents& contents,
                        std::string_view what);

// 16 MiB, 64 KiB, 100 bytes: a size as a person would write it in a message.
std::string SizeText(std::uintmax_t bytes);

// --- Writing -----------------------------------------------------------------------------

// A file open for writing. Every write and the close are checked; once one has failed, every
// later call fails the same way.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // All of `bytes`, waiting while the file (a pipe) is full; an error if not all went.
    virtual std::error_code Write(std::string_view bytes) = 0;
    virtual std::error_code Close() = 0;
};

enum class CreateMode {
    kNew,        // made new or not at all: an existing name fails with errc::file_exists
    kOverwrite,  // made, or emptied if it is there; a pipe or a device is written as it is
};

struct CreatedFile {
    std::unique_ptr<FileWriter> file;  // nothing if the system refused
    std::error_code error;
    bool taken() const { return error == std::errc::file_exists; }
};

// [system] Opens `path` for writing. The open never waits: a pipe without a reader fails. A new
// file gets read and write for everyone the process's file mask allows.
CreatedFile OpenForWriting(const std::filesystem::path& path, CreateMode mode);

// What the system refused, where, and while doing what.
struct FileFailure {
    FileFailure(std::filesystem::path where, std::string what, std::error_code code,
                std::string better = {})
        : path(std::move(where)), doing(std::move(what)), error(code), why(std::move(better)) {}

    std::filesystem::path path;  // the file, its folder or the target of a link
    std::string doing;           // "cannot be written", "cannot be made", ...
    std::error_code error;
    std::string why;  // said in place of the system's reason, when there is a better one

    // "PATH: cannot be written: No space left on device"
    std::string Message() const;
    std::string reason() const { return why.empty() ? error.message() : why; }
};

// Writes `bytes` into what is at `path` as it is (a pipe, a device), without replacing it.
std::optional<FileFailure> WriteInPlace(const std::filesystem::path& path, std::string_view bytes);

// [system] Replaces the whole file at `path` with `bytes`, so that a reader sees the old file or
// the new one, never half of either: a file beside it is written, closed and renamed over it,
// every step checked. A symbolic link stays a link and the file it names (through any chain of
// links, a relative one read from the link's folder) is replaced, keeping its permission mode;
// a new file gets read and write for its owner and read for everyone else, less the file mask.
// Missing folders are made unless `folders` says kRefuse. A pipe or a device at the path is
// written in place. No sync to the disk: a key held down may save the settings many times a
// second.
enum class MissingFolders { kMake, kRefuse };
std::optional<FileFailure> ReplaceWholeFile(const std::filesystem::path& path,
                                            std::string_view bytes,
                                            MissingFolders folders = MissingFolders::kMake);

// --- Folders, kinds, removal, locks ------------------------------------------------------

enum class PathKind { kMissing, kRegular, kFolder, kOther };
// [system] What is at `path`, following links; kMissing also when it cannot be told.
PathKind KindOf(const std::filesystem::path& path);
// [system] Whether the process may write `path` (a file, or a folder to make files in).
std::error_code CheckWritable(const std::filesystem::path& path);

// [system] Makes the folder and those above it that are missing; an existing folder is fine.
std::error_code MakeFolders(const std::filesystem::path& folder);
// [system] Removes a file (not a folder). Nothing there counts as removed.
std::error_code RemoveFile(const std::filesystem::path& path);

struct FolderListing {
    std::vector<std::string> names;  // the regular files' names (UTF-8), sorted
    std::error_code error;
};
// [system] The regular files directly in `folder` (links to one included).
FolderListing ListFiles(const std::filesystem::path& folder);

// Held while it lives: an advisory lock that other programs using the same lock file wait for.
class FileLock {
public:
    virtual ~FileLock() = default;
};
struct HeldLock {
    std::unique_ptr<FileLock> lock;  // nothing if it could not be taken
    std::error_code error;
};
// [system] Waits for the exclusive lock on `lockFile` (made if missing, its folder too) and
// holds it until the result goes. Keep the lock file beside what it guards (best.txt.lock), not
// the guarded file itself, which is replaced while the lock is held.
HeldLock TakeFileLock(const std::filesystem::path& lockFile);
// [system] Marks `file` as in use while the result lives, if nobody else has marked it; held by
// another, the error is errc::resource_unavailable_try_again, at once. The mark is no lock on
// the file's bytes: everyone may still read, write and remove it. Makes nothing: a missing file
// is an error. A program marks a file it is writing, so that another can tell it from one left
// behind.
HeldLock MarkInUse(const std::filesystem::path& file);

// --- The standard output -----------------------------------------------------------------

// Writes out what the standard output holds (through C and C++ alike) and tells whether all of
// it, from the start, got there: a full disk or a closed pipe is an error (its reason when this
// flush failed, io_error when an earlier write did and its reason is gone).
std::error_code FlushStandardOutput();

// --- The process's output ---------------------------------------------------------------

// [system] A write to a pipe whose reader has gone fails with an error (EPIPE) instead of ending
// the process by a signal, so that a program piped into `head` can say so and end with its own
// status. For programs that write their results to the standard output.
void KeepWritingPastClosedPipes();

// --- New files under unique names --------------------------------------------------------

// "brakmor-2027-01-02-103015": `prefix`, a dash and the local time to the second, the one form
// of every name the program makes for a file of its own.
std::string TimeStampName(std::string_view prefix, const std::tm& localTime);
// [system] The local time now.
std::tm LocalTimeNow();

struct UniqueFiles {
    std::string stem;                                // the stem that was free, "...-2" say
    std::vector<std::filesystem::path> paths;        // one per ending, in order
    std::vector<std::unique_ptr<FileWriter>> files;  // open, made new
    std::optional<FileFailure> failure;              // set when no name could be made
};

// Makes, new and exclusively, one file in `folder` for each ending: STEM + ENDING, or, when any
// of them is taken, STEM-2 + ENDING, STEM-3 + ENDING ... up to STEM-`maxTries`. The folder is
// made if missing. Files made for a stem that turned out taken are removed again. When no name
// can be had the failure says why (the system's reason, or that every name is taken).
UniqueFiles CreateUniqueFiles(const std::filesystem::path& folder, std::string_view stem,
                              const std::vector<std::string>& endings, int maxTries = 100);

// --- The user's folders ------------------------------------------------------------------

// Where a desktop keeps the user's files. A folder from the environment counts only when it is
// an absolute path; a relative one is as if unset.
struct UserFolders {
    // HOME, else the account database's home.
    std::optional<std::filesystem::path> home;
    // XDG_CONFIG_HOME, else HOME/.config.
    std::optional<std::filesystem::path> config;
    // XDG_DATA_HOME, else HOME/.local/share.
    std::optional<std::filesystem::path> data;
    // XDG_PICTURES_DIR, else the one CONFIG/user-dirs.dirs names, else HOME/Pictures.
    std::optional<std::filesystem::path> pictures;
};
UserFolders FindUserFolders(const Environment& environment,
                            const AccountHome& accountHome = SystemAccountHome);

// The pictures folder a user-dirs.dirs text names, XDG_PICTURES_DIR="$HOME/Bilder" or
// XDG_PICTURES_DIR="/absolute/path" (the value in double quotes, a backslash taking the next
// character as it is); the last such line counts. Nothing if no line names one.
std::optional<std::filesystem::path> PicturesFolderFromUserDirs(std::string_view text,
                                                                const std::filesystem::path& home);

// [system] The program's own places, as each system's conventions have them. With the XDG
// folders above: CONFIG/brakmor/settings.conf, DATA/brakmor/games and PICTURES/Brakmor. On
// Windows, from its known folders (the arguments unused): Brakmor\settings.conf and
// Brakmor\games in the roaming application data (%APPDATA%), Brakmor in the Pictures folder.
std::optional<std::filesystem::path> SettingsFilePath(
    const Environment& environment, const AccountHome& accountHome = SystemAccountHome);
std::optional<std::filesystem::path> GamesFolderPath(
    const Environment& environment, const AccountHome& accountHome = SystemAccountHome);
std::optional<std::filesystem::path> ScreenshotFolderPath(
    const Environment& environment, const AccountHome& accountHome = SystemAccountHome);

}  // namespace brakmor
