// The files of the player's settings and best games on a desktop: where they live (the XDG
// base directories), reading one whole and bounded, and replacing one whole, so that a program
// killed while writing leaves the old file or the new one, never half of either.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/file_service.h"

namespace brakmor {

// The text of a file. Nothing if it does not exist; otherwise the text, or in `problem` why it
// could not be read ("FILE: what"): not a regular file, larger than `maxBytes`, a read error.
struct FileText {
    bool exists = false;
    std::string text;
    std::string problem;  // empty: read whole
};
FileText ReadWholeFile(const std::filesystem::path& path, size_t maxBytes);

// Writes `text` to a new file beside `path` and renames it into place, making the folder if
// needed. Returns why it failed, or nothing. No fsync: a sound key held down writes the
// settings many times a second, on the game thread; a rename over the old file is what keeps a
// reader from ever seeing half a file.
std::optional<std::string> ReplaceFile(const std::filesystem::path& path, const std::string& text);

}  // namespace brakmor
