// The file service's plain part, the same on every system; see file_service.h.
#include "runtime/file_service.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// A folder from the environment: only an absolute path counts.
std::optional<std::filesystem::path> AbsoluteFolder(const std::optional<std::string>& value) {
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder = PathFromUtf8(*value);
    // A relative folder would change its meaning with the working directory, so it is treated like
    // an unset variable and the caller goes on to its fallback.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> Below(const std::optional<std::filesystem::path>& folder,
                                           const char* below) {
    if (!folder)
        return std::nullopt;
    return *folder / below;
}

// The largest user-dirs.dirs read: the file holds eight short lines.
constexpr std::uintmax_t kMaxUserDirsBytes = 64 * 1024;

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // The char8_t string makes the path constructor read the text as UTF-8; plain char would be
    // taken in the system's native encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The outcome starts as kFailed, so a return after a system error has to set only the error. The
// bytes are handed over at the very end, so no failure leaves a partial file in the result.
FileContents ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    FileContents contents;
    contents.maxBytes = maxBytes;
    OpenedFile opened = OpenRegularFile(path);
    switch (opened.outcome) {
        case OpenOutcome::kOpened:
            break;
        case OpenOutcome::kMissing:
            contents.outcome = ReadOutcome::kMissing;
            contents.error = opened.error;
            return contents;
        case OpenOutcome::kFolder:
            contents.outcome = ReadOutcome::kFolder;
            return contents;
        case OpenOutcome::kNotRegular:
            contents.outcome = ReadOutcome::kNotRegular;
            return contents;
        case OpenOutcome::kFailed:
            contents.error = opened.error;
            return contents;
    }
    FileReader& file = *opened.file;
    std::uintmax_t size = 0;
    if ((contents.error = file.Size(size)))
        return contents;
    if (size > maxBytes) {
        contents.outcome = ReadOutcome::kTooLarge;
        return contents;
    }
    // Read in blocks up to one byte past the cap: the size told at the open bounds nothing, as
    // the file may change while it is read.
    std::string bytes;
    char block[1 << 16];
    for (;;) {
        size_t got = 0;
        // The subtraction cannot wrap, since the loop returns as soon as more than maxBytes are
        // held. With a cap of 65536 the first call asks for 65536 bytes and, if they all come, the
        // second for 1: getting 0 means the file ended at the cap, getting 1 means it grew.
        const size_t wanted = static_cast<size_t>(
            std::min<std::uintmax_t>(sizeof block, maxBytes + 1 - bytes.size()));
        if ((contents.error = file.ReadAt(bytes.size(), block, wanted, got)))
            return contents;
        if (got == 0)
            break;
        bytes.append(block, got);
        if (bytes.size() > maxBytes) {
            contents.outcome = ReadOutcome::kGrew;
            return contents;
        }
    }
    if ((contents.error = file.Close()))
        return contents;
    contents.outcome = ReadOutcome::kRead;
    contents.bytes = std::move(bytes);
    return contents;
}

std::error_code FlushStandardOutput() {
    std::cout.flush();
    // Cleared so that a value found after the flush comes from this flush. An earlier failure,
    // known only from the stream's error flag, leaves it at 0 and is told as io_error.
    errno = 0;
    // The C stream keeps its error once a write failed: an output lost earlier is still told.
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::cout.good();
    if (written)
        return {};
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
}

std::string SizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kKiB = 1024;
    constexpr std::uintmax_t kMiB = kKiB * kKiB;
    // Only exact multiples get a larger unit, so nothing is rounded: 65536 gives 64 KiB, 1536
    // stays 1536 bytes, and 1049600 is 1025 KiB.
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string ReadProblem(const std::filesystem::path& path, const FileContents& contents,
                        std::string_view what) {
    const std::string name = PathToUtf8(path) + ": ";
    const std::string noun(what);
    switch (contents.outcome) {
        case ReadOutcome::kRead:
            return {};
        case ReadOutcome::kFolder:
            return name + "a folder, not " + noun;
        case ReadOutcome::kNotRegular:
            return name + "not a regular file, so not " + noun;
        case ReadOutcome::kTooLarge:
            return name + "larger than " + SizeText(contents.maxBytes) + ", too large for " + noun;
        case ReadOutcome::kGrew:
            return name + "grew past " + SizeText(contents.maxBytes) + " while it was read";
        case ReadOutcome::kMissing:
        case ReadOutcome::kFailed:
            break;
    }
    return name + "cannot be read: " + contents.error.message();
}

std::string FileFailure::Message() const {
    return PathToUtf8(path) + ": " + doing + ": " + reason();
}

std::optional<FileFailure> WriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
    CreatedFile file = OpenForWriting(path, CreateMode::kOverwrite);
    std::error_code error = file.error;
    if (!error)
        error = file.file->Write(bytes);
    // The close runs even after a failed write, and its own error counts only if there was none
    // before, so the first cause is the one told. A close that fails after a good write still
    // makes the whole call fail.
    if (file.file) {
        const std::error_code closed = file.file->Close();
        if (!error)
            error = closed;
    }
    if (error)
        return FileFailure{path, "cannot be written", error};
    return std::nullopt;
}

std::string TimeStampName(std::string_view prefix, const std::tm& localTime) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &localTime);
    return std::string(prefix) + "-" + stamp;
}

UniqueFiles CreateUniqueFiles(const std::filesystem::path& folder, std::string_view stem,
                              const std::vector<std::string>& endings, int maxTries) {
    UniqueFiles made;
    // From here on there is at least one ending, which endings.front() in the last message relies
    // on; an empty list means one file named by the stem alone.
    if (endings.empty())
        return CreateUniqueFiles(folder, stem, {""}, maxTries);
    if (const std::error_code error = MakeFolders(folder)) {
        made.failure = FileFailure{folder, "cannot be made", error};
        return made;
    }
    // The first attempt uses the bare stem and the second appends -2, so no name ends in -1.
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        const std::string name =
            std::string(stem) + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        bool taken = false;
        for (const std::string& ending : endings) {
            const std::filesystem::path path = folder / PathFromUtf8(name + ending);
            CreatedFile created = OpenForWriting(path, CreateMode::kNew);
            if (!created.file) {
                // Only a taken name leads to another attempt. Any other refusal, such as a folder
                // without write permission, would meet the next stem too, so it is recorded and
                // ends the search below.
                taken = created.taken();
                if (!taken)
                    made.failure = FileFailure{path, "cannot be made", created.error};
                break;
            }
            made.paths.push_back(path);
            made.files.push_back(std::move(created.file));
        }
        if (made.files.size() == endings.size() && !made.failure) {
            made.stem = name;
            return made;
        }
        // The files of a stem that was partly taken go again; none of them holds anything.
        made.files.clear();
        for (const std::filesystem::path& path : made.paths)
            RemoveFile(path);
        made.paths.clear();
        if (!taken)
            return made;
    }
    const std::string first = std::string(stem) + endings.front();
    const std::string last = std::string(stem) + "-" + std::to_string(maxTries) + endings.front();
    made.failure = FileFailure{folder / PathFromUtf8(first), "cannot be made",
                               std::make_error_code(std::errc::file_exists),
                               "every name from " + first + " to " + last + " is taken"};
    return made;
}

std::optional<std::filesystem::path> PicturesFolderFromUserDirs(std::string_view text,
                                                                const std::filesystem::path& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    std::optional<std::filesystem::path> found;
    LineReader lines(text, "user-dirs.dirs");
    std::string_view line;
    while (lines.Next(line)) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with(kKey))
            continue;
        std::string value;
        bool closed = false;
        for (size_t at = kKey.size(); at < line.size(); ++at) {
            // A backslash adds the next character as it is, so an escaped quote does not end the
            // value. Text after the closing quote is ignored, and a line without one is skipped,
            // keeping what an earlier line gave.
            if (line[at] == '\\' && at + 1 < line.size()) {
                value += line[++at];
            } else if (line[at] == '"') {
                closed = true;
                break;
            } else {
                value += line[at];
            }
        }
        if (!closed)
            continue;
        // "$HOME/..." or an absolute path, nothing else: the format has no other form.
        constexpr std::string_view kHome = "$HOME";
        // The slash is part of the test so that $HOMEWORK is not taken for the home folder; such a
        // value is not absolute either and is passed over.
        if (value == kHome || value.starts_with(std::string(kHome) + "/")) {
            const std::string rest = value.substr(kHome.size());
            // The leading slashes must go, because joining an absolute path replaces the left
            // side: home / "/Bilder" would be /Bilder. So $HOME//Bilder gives Bilder below the
            // home folder, and $HOME/ the home folder itself.
            found = rest.find_first_not_of('/') == std::string::npos
                        ? home
                        : home / PathFromUtf8(rest.substr(rest.find_first_not_of('/')));
        } else if (PathFromUtf8(value).is_absolute()) {
            found = PathFromUtf8(value);
        }
    }
    return found;
}

UserFolders FindUserFolders(const Environment& environment, const AccountHome& accountHome) {
    UserFolders folders;
    // The order matters: the home folder is settled first because underHome reads it for its
    // defaults, and the config folder comes before the pictures folder, whose user-dirs.dirs lies
    // in it.
    folders.home = AbsoluteFolder(environment("HOME"));
    // The account lookup is made only when HOME gives no absolute path, and an empty function
    // means there is none to ask.
    if (!folders.home && accountHome)
        folders.home = accountHome();
    const auto underHome = [&](const char* variable,
                               const char* below) -> std::optional<std::filesystem::path> {
        if (auto set = AbsoluteFolder(environment(variable)))
            return set;
        return Below(folders.home, below);
    };
    folders.config = underHome("XDG_CONFIG_HOME", ".config");
    folders.data = underHome("XDG_DATA_HOME", ".local/share");
    folders.pictures = AbsoluteFolder(environment("XDG_PICTURES_DIR"));
    // Without a home folder only the environment can name the pictures folder, as both $HOME in
    // the file and the last default need one.
    if (!folders.pictures && folders.home) {
        if (folders.config) {
            const FileContents userDirs =
                ReadBoundedFile(*folders.config / "user-dirs.dirs", kMaxUserDirsBytes);
            // A user-dirs.dirs that is missing, too large or unreadable is no error here; the
            // default below takes over, as it does when the file names no pictures folder.
            if (userDirs.read())
                folders.pictures = PicturesFolderFromUserDirs(userDirs.bytes, *folders.home);
        }
        if (!folders.pictures)
            folders.pictures = *folders.home / "Pictures";
    }
    return folders;
}

}  // namespace brakmor
