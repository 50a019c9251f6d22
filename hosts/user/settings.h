// The user's settings: what the window host keeps from one run to the next, in one small text
// file a person can read and edit. The text is parsed and written here, plainly, without any
// file or window system; the file service (runtime/file_service.h) reads and replaces the file.
//
// The file is "key = value" lines. Each setting is written under a comment naming its values;
// the user's own comment lines, and lines the reader could not use, are kept (the latter as
// comments) whenever the file is written anew, so an edit is never lost by the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

inline constexpr int kMinSettingsWindowWidth = 320;
inline constexpr int kMinSettingsWindowHeight = 240;
inline constexpr int kMaxSettingsWindowSide = 16384;
inline constexpr int kMaxSettingsDisplay = 63;
inline constexpr int kMaxVolume = 100;
// A settings file larger than this is not read (it cannot be one the game wrote); the game
// never writes a larger one.
inline constexpr size_t kMaxSettingsBytes = 64 * 1024;

struct WindowPosition {
    int x = 0;
    int y = 0;
    friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

struct UserSettings {
    // The window's inner size; nothing: a size that fits the desktop.
    std::optional<int> windowWidth;
    std::optional<int> windowHeight;
    std::optional<WindowPosition> windowPosition;  // nothing: centred
    int display = 0;                               // SDL's display index
    bool fullscreen = false;
    int volume = kMaxVolume;  // per cent
    bool muted = false;
    int ticksPerSecond = 100;
    // Arrows, Space and upper-case a/d/w play like the game's own keys.
    bool extraKeys = true;

    friend bool operator==(const UserSettings&, const UserSettings&) = default;
};

// A line the reader could not use: "FILE:LINE: what was expected".
struct SettingsProblem {
    int line = 0;
    std::string message;
};

struct ParsedSettings {
    UserSettings settings;
    std::vector<SettingsProblem> problems;
    // Lines to carry over into a rewritten file: the user's comments and, as comments, the
    // lines that could not be used.
    std::vector<std::string> keptLines;
};

// Reads the text of a settings file. Each bad line leaves its setting at the default and is
// reported; the others are kept. `fileName` only names the file in messages.
ParsedSettings ParseSettings(std::string_view text, std::string_view fileName);

// The whole file for `settings`, with the kept lines at its end: at most kMaxSettingsBytes, so
// kept lines that do not fit are left out, the last ones first, and counted in `leftOut`.
std::string FormatSettings(const UserSettings& settings, const std::vector<std::string>& keptLines,
                           size_t* leftOut = nullptr);

// The keys ("volume", "window-size", ...) whose values differ between `a` and `b`.
std::vector<std::string_view> ChangedSettings(const UserSettings& a, const UserSettings& b);
// `into`, with the values of `keys` taken from `from`.
void TakeSettings(UserSettings& into, const UserSettings& from,
                  const std::vector<std::string_view>& keys);
// The keys of where the window opens: its size, its place and its display.
inline constexpr std::string_view kWindowPlacementKeys[] = {"window-size", "window-position",
                                                            "display"};

}  // namespace brakmor
