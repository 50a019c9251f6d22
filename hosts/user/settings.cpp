// The settings file's text; see settings.h.
#include "hosts/user/settings.h"

#include <algorithm>
#include <functional>
#include <set>

#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// Turns the settings file's text into a UserSettings and back, working on strings alone and
// leaving the file to its caller. One table, built in Kinds(), gives each setting's key, comment,
// reader and writer, and parsing, formatting, comparing and merging all walk it. ParseSettings
// collects the values and the lines worth carrying over; FormatSettings writes both out again.
// ChangedSettings names the keys that differ between two states, and TakeSettings copies just
// those keys, so a few changes can be merged into settings read afresh.
constexpr std::string_view kHeader[] = {
    "# Brakmor settings: one \"key = value\" a line; lines starting with # are comments.",
    "# The game writes this file whole when a setting changes and when it ends; an option on",
    "# the command line counts for its run only. Lines it cannot read are kept as comments.",
};
// Begins with '#', so the next ParseSettings takes a marked line for a comment of the user's: it
// is kept as it stands, neither marked twice nor reported again.
constexpr std::string_view kKeptMark = "# not understood, kept: ";

// Returns a view into the caller's text, empty when there is nothing but blanks. '\r' counts as a
// blank so that a file with Windows line ends reads the same.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The match is exact: "Yes" or "1" gives nothing, which YesNoSetting turns into a refusal.
std::optional<bool> YesNo(std::string_view text) {
    if (text == "yes") {
        return true;
    }
    if (text == "no") {
        return false;
    }
    return std::nullopt;
}

std::string YesNoText(bool value) {
    return value ? "yes" : "no";
}

// One setting: its key, the comment naming its values, and how its value is read and written.
// Read returns the expectation it failed, or nothing when the value was taken.
struct SettingKind {
    // Both views point at string literals, so a key handed out by ChangedSettings stays valid
    // after the call.
    std::string_view key;
    std::string_view comment;
    std::function<std::optional<std::string>(std::string_view, UserSettings&)> read;
    std::function<std::string(const UserSettings&)> write;
};

// Reader and writer capture the same member pointer, so both work on one field of whichever
// UserSettings they are given.
SettingKind YesNoSetting(std::string_view key, std::string_view comment,
                         bool UserSettings::*field) {
    return {key, comment,
            [field](std::string_view value, UserSettings& s) -> std::optional<std::string> {
                const auto on = YesNo(value);
                if (!on) {
                    return "yes or no";
                }
                s.*field = *on;
                return std::nullopt;
            },
            [field](const UserSettings& s) { return YesNoText(s.*field); }};
}

// `expected` is captured as a view and copied only when a value is refused, so it must be a
// literal or something else that outlives the table.
SettingKind NumberSetting(std::string_view key, std::string_view comment, int low, int high,
                          std::string_view expected, int UserSettings::*field) {
    return {key, comment,
            [=](std::string_view value, UserSettings& s) -> std::optional<std::string> {
                // A sign is allowed only where the range goes below zero; the ranges in Kinds()
                // start at 0 or 1, so there it is off.
                const auto number = ReadNumber<int>(value, low, high, {.sign = low < 0});
                if (!number) {
                    return std::string(expected);
                }
                s.*field = *number;
                return std::nullopt;
            },
            [field](const UserSettings& s) { return std::to_string(s.*field); }};
}

// Built once, on the first call. The order here is the order of the file, and ParseSettings uses
// the index as a slot number. After a comment is reworded, the old wording in existing files no
// longer matches IsWrittenComment and is carried along as the user's own.
const std::vector<SettingKind>& Kinds() {
    static const std::vector<SettingKind> kinds = {
        {"window-size",
         "# The window's size in pixels, WIDTHxHEIGHT (320x240 to 16384x16384), or auto: fit the "
         "desktop",
         [](std::string_view value, UserSettings& s) -> std::optional<std::string> {
             if (value == "auto") {
                 s.windowWidth.reset();
                 s.windowHeight.reset();
                 return std::nullopt;
             }
             const size_t cross = value.find('x');
             // The test for a missing 'x' is needed: substr(0, npos) is the whole text, and npos +
             // 1 wraps to 0, so without it "800" would pass as 800x800.
             const auto width =
                 cross == std::string_view::npos
                     ? std::nullopt
                     : ReadNumber<int>(value.substr(0, cross), kMinSettingsWindowWidth,
                                       kMaxSettingsWindowSide)
                           .value;
             const auto height =
                 cross == std::string_view::npos
                     ? std::nullopt
                     : ReadNumber<int>(value.substr(cross + 1), kMinSettingsWindowHeight,
                                       kMaxSettingsWindowSide)
                           .value;
             // Both numbers must be good before either is stored, so a size is never half set.
             if (!width || !height) {
                 return "WIDTHxHEIGHT from 320x240 to 16384x16384, or auto";
             }
             s.windowWidth = width;
             s.windowHeight = height;
             return std::nullopt;
         },
         [](const UserSettings& s) {
             // A size with only one side set is written as auto.
             return s.windowWidth && s.windowHeight
                        ? std::to_string(*s.windowWidth) + "x" + std::to_string(*s.windowHeight)
                        : std::string("auto");
         }},
        {"window-position",
         "# Where the window's top left corner goes on the desktop, X,Y in pixels, or centred",
         [](std::string_view value, UserSettings& s) -> std::optional<std::string> {
             if (value == "centred") {
                 s.windowPosition.reset();
                 return std::nullopt;
             }
             const size_t comma = value.find(',');
             // Places up to 1048576 pixels either way are accepted; negative ones are needed for a
             // display left of or above the first.
             constexpr int kFar = 1 << 20;
             constexpr NumberRules kPlace{.sign = true, .blanks = true};  // "10, -20"
             // Guarded as in window-size: without the comma test "100" would be read as 100,100.
             const auto x =
                 comma == std::string_view::npos
                     ? std::nullopt
                     : ReadNumber<int>(value.substr(0, comma), -kFar, kFar, kPlace).value;
             const auto y =
                 comma == std::string_view::npos
                     ? std::nullopt
                     : ReadNumber<int>(value.substr(comma + 1), -kFar, kFar, kPlace).value;
             if (!x || !y) {
                 return "X,Y in pixels, or centred";
             }
             s.windowPosition = WindowPosition{*x, *y};
             return std::nullopt;
         },
         [](const UserSettings& s) {
             return s.windowPosition ? std::to_string(s.windowPosition->x) + "," +
                                           std::to_string(s.windowPosition->y)
                                     : std::string("centred");
         }},
        NumberSetting("display", "# The display the window opens on: 0 is the first, up to 63", 0,
                      kMaxSettingsDisplay, "a display number from 0 to 63", &UserSettings::display),
        YesNoSetting("fullscreen", "# Fullscreen (Alt+Enter switches): yes or no",
                     &UserSettings::fullscreen),
        NumberSetting("volume",
                      "# The speaker's volume in per cent (F9 quieter, F10 louder): 0 to 100", 0,
                      kMaxVolume, "a whole number from 0 to 100", &UserSettings::volume),
        YesNoSetting("mute", "# The speaker silenced (F11 switches): yes or no",
                     &UserSettings::muted),
        NumberSetting("ticks-per-second",
                      "# The game's pace in ticks a second: 1 to 1000 (100 is the standard pace)",
                      1, 1000, "a whole number from 1 to 1000", &UserSettings::ticksPerSecond),
        YesNoSetting(
            "extra-keys",
            "# In play the arrow keys steer and stop, Space fires and A, D, W count as a, d, w: "
            "yes or no",
            &UserSettings::extraKeys),
    };
    return kinds;
}

// Tells the comments FormatSettings writes itself from the user's. Without this, each rewrite
// would keep the old ones as well and the file would gain another copy every time. The line must
// come trimmed, since the match is exact.
bool IsWrittenComment(std::string_view line) {
    if (std::find(std::begin(kHeader), std::end(kHeader), line) != std::end(kHeader)) {
        return true;
    }
    const auto& kinds = Kinds();
    return std::any_of(kinds.begin(), kinds.end(),
                       [line](const SettingKind& kind) { return kind.comment == line; });
}

std::string KnownKeys() {
    std::string keys;
    for (const SettingKind& kind : Kinds()) {
        keys += keys.empty() ? "" : ", ";
        keys += kind.key;
    }
    return keys;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text, std::string_view fileName) {
    ParsedSettings parsed;
    // One slot for each entry of Kinds(): the line that set it, or 0 while no usable line has.
    std::vector<int> setOnLine(Kinds().size(), 0);
    LineReader lines(text, fileName);
    // Reports the line last read and keeps it as a comment: "colour = red" becomes "# not
    // understood, kept: colour = red". Callers pass the trimmed line, so outer blanks are not
    // kept.
    const auto problem = [&](std::string_view rawLine, const std::string& what) {
        parsed.problems.push_back({lines.lineNumber(), lines.Problem(what)});
        parsed.keptLines.push_back(std::string(kKeptMark) + std::string(rawLine));
    };
    std::string_view rawLine;
    while (lines.Next(rawLine)) {
        const std::string_view line = Trim(rawLine);
        // Blank lines are not carried over; FormatSettings puts in its own.
        if (line.empty()) {
            continue;
        }
        // Only a '#' at the start makes a comment. In "mute = yes # quiet" the value is "yes #
        // quiet", which is refused.
        if (line.front() == '#') {
            if (!IsWrittenComment(line)) {
                parsed.keptLines.emplace_back(line);
            }
            continue;
        }
        // The first '=' divides the line; a later one belongs to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem(line, "expected \"key = value\", found no '='; the line is passed over");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        const auto& kinds = Kinds();
        const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                       [key](const SettingKind& k) { return k.key == key; });
        if (kind == kinds.end()) {
            problem(line, "unknown setting '" + std::string(key) + "'; expected one of " +
                              KnownKeys() + "; the line is passed over");
            continue;
        }
        int& firstLine = setOnLine[static_cast<size_t>(kind - kinds.begin())];
        // The first usable line wins. A refused value leaves the slot at 0, so after a bad "mute =
        // maybe" a later "mute = yes" still counts.
        if (firstLine != 0) {
            problem(line, std::string(key) + " is set already on line " +
                              std::to_string(firstLine) +
                              ", which counts; this line is passed over");
            continue;
        }
        // A bad value leaves the default: it must not half-change the setting.
        UserSettings attempt = parsed.settings;
        if (auto expected = kind->read(value, attempt)) {
            problem(line, "'" + std::string(value) + "' is no value for " + std::string(key) +
                              ": expected " + *expected + "; " + std::string(key) +
                              " stays at its default");
            continue;
        }
        parsed.settings = attempt;
        firstLine = lines.lineNumber();
    }
    return parsed;
}

// Every setting is written, those at their defaults too, so the file always shows all the keys
// there are.
std::string FormatSettings(const UserSettings& settings, const std::vector<std::string>& keptLines,
                           size_t* leftOut) {
    std::string text;
    for (std::string_view line : kHeader) {
        text.append(line).append("\n");
    }
    for (const SettingKind& kind : Kinds()) {
        text.append("\n").append(kind.comment).append("\n");
        text.append(kind.key).append(" = ").append(kind.write(settings)).append("\n");
    }
    // The settings take a few hundred bytes; the kept lines, after a blank line, what is left.
    const size_t fit = LinesThatFit(keptLines, kMaxSettingsBytes - text.size() - 1);
    // The blank line is added only when a kept line follows; its byte is the 1 taken off above.
    if (fit > 0) {
        text.append("\n");
        for (size_t i = 0; i < fit; ++i) {
            text.append(keptLines[i]).append("\n");
        }
    }
    // With five kept lines of which three fit, this gives 2; it is set to 0 when all fit.
    if (leftOut != nullptr) {
        *leftOut = keptLines.size() - fit;
    }
    return text;
}

// Compares the values as the file would show them, so a difference the file cannot express is no
// change: a width without a height and no size at all are both "auto".
std::vector<std::string_view> ChangedSettings(const UserSettings& a, const UserSettings& b) {
    std::vector<std::string_view> keys;
    for (const SettingKind& kind : Kinds()) {
        if (kind.write(a) != kind.write(b)) {
            keys.push_back(kind.key);
        }
    }
    return keys;
}

// Settings not named in `keys` stay as they are in `into`, and a key not in the table is ignored.
// What the reader returns is dropped, so a value it refuses leaves the old one without a word.
void TakeSettings(UserSettings& into, const UserSettings& from,
                  const std::vector<std::string_view>& keys) {
    for (const SettingKind& kind : Kinds()) {
        if (std::find(keys.begin(), keys.end(), kind.key) != keys.end()) {
            // What one setting writes, it reads back: the value goes over as the file has it.
            kind.read(kind.write(from), into);
        }
    }
}

}  // namespace brakmor
