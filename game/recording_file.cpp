// Recordings as files; see recording_file.h.
#include "game/recording_file.h"

#include <system_error>

#include "runtime/file_service.h"
#include "runtime/text_fields.h"

namespace brakmor {

Recording ReadRecordingFile(const std::string& path, std::string_view shownName) {
    const std::string name = shownName.empty() ? path : std::string(shownName);
    const FileContents file = ReadBoundedFile(PathFromUtf8(path), kMaxRecordingBytes);
    if (!file.read())
        throw RecordingError(ReadProblem(PathFromUtf8(name), file, "a recording"));
    return ParseRecording(file.bytes, name);
}

std::optional<std::string> RecordingPathProblem(const std::filesystem::path& path) {
    const PathKind kind = KindOf(path);
    if (kind == PathKind::kFolder)
        return std::make_error_code(std::errc::is_a_directory).message();
    // What is there must take writing; if nothing is, its folder must take a new file. The
    // trailing slash makes a parent that is no folder "not a directory".
    const bool there = kind != PathKind::kMissing;
    const std::filesystem::path folder =
        (path.has_parent_path() ? path.parent_path() : std::filesystem::path(".")) / "";
    if (const std::error_code error = CheckWritable(there ? path : folder))
        return error.message();
    // A regular file is written over only if it holds nothing yet or a recording. A pipe or a
    // device keeps nothing that a recording could destroy.
    if (kind != PathKind::kRegular)
        return std::nullopt;
    OpenedFile opened = OpenRegularFile(path);
    if (!opened.file) {
        return opened.error ? opened.error.message()
                            : std::make_error_code(std::errc::invalid_argument).message();
    }
    char start[64];
    size_t got = 0;
    if (const std::error_code error = opened.file->ReadAt(0, start, sizeof start, got))
        return error.message();
    if (got == 0)
        return std::nullopt;
    // The first line, whole: one cut off by the end of what was read is no format line.
    LineReader lines(std::string_view(start, got), "");
    std::string_view first;
    lines.Next(first);
    if (!lines.complete() || !RecordingFormatVersion(first))
        return "it is no recording, and only a recording is written over";
    return std::nullopt;
}

}  // namespace brakmor
