// Recordings as files: reading one whole and bounded, and checking a path before a game is
// recorded to it. The file service (runtime/file_service.h) does the reading and writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/recording.h"

namespace brakmor {

// The largest file read as a recording, far above any game's (a key every tick of a game is
// well under a megabyte).
inline constexpr std::uintmax_t kMaxRecordingBytes = 16u << 20;

// Reads the named file; a file that cannot be read, one that is no regular file (a device, a
// pipe) and one larger than kMaxRecordingBytes are RecordingErrors too, read no further.
// Messages name the file `shownName`, or `path` when that is empty.
Recording ReadRecordingFile(const std::string& path, std::string_view shownName = {});

// Why a recording could not be written to `path`, or nothing if it can be as far as can be told
// before the game: `path` is no folder, it or the folder that is to hold it is writable, and a
// regular file there is empty or a recording already (a picture, say, is never written over).
// Checks only: whatever is at `path` stays as it is.
std::optional<std::string> RecordingPathProblem(const std::filesystem::path& path);

}  // namespace brakmor
