// The screenshot key; see sdl_screenshot.h.
#include "hosts/sdl/sdl_screenshot.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "display/png_file.h"
#include "display/screen_image.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_video.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

// Taken names tried before giving up: far more screenshots than anyone takes in a second.
constexpr int kMaxNameTries = 100;

std::filesystem::path HomeFolder(const char* home) {
    if (home != nullptr && *home != '\0') {
        return home;
    }
    // An unset or empty HOME falls back to the user database. The returned path copies the text,
    // so it does not matter that getpwuid may reuse its storage.
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && *user->pw_dir != '\0') {
        return user->pw_dir;
    }
    return {};
}

// The size is what keeps the pictures of one stem apart. Two of equal size would collide on every
// attempt in SaveScreenshots; TakeScreenshots avoids that, since a 4:3 picture is never 640x350.
std::string FileName(const std::string& stem, const ScreenPicture& picture) {
    return stem + "-" + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           ".png";
}

}  // namespace

std::filesystem::path ScreenshotFolder(const char* picturesDir, const char* home) {
    // A relative pictures folder is no folder at all to the desktop's conventions.
    if (picturesDir != nullptr && picturesDir[0] == '/') {
        return std::filesystem::path(picturesDir) / "Brakmor";
    }
    std::filesystem::path homeFolder = HomeFolder(home);
    if (homeFolder.empty()) {
        return {};
    }
    return homeFolder / "Pictures" / "Brakmor";
}

std::string ScreenshotStem(const std::tm& localTime) {
    // With a four-digit year the stem takes 25 characters, well inside the buffer.
    char stem[64];
    std::strftime(stem, sizeof stem, "brakmor-%Y-%m-%d-%H%M%S", &localTime);
    return stem;
}

// The pictures go out as a set: each attempt uses one name for all of them, and if one fails, the
// files made so far are removed before the next name is tried or the failure is reported.
std::string SaveScreenshots(const std::filesystem::path& folder, const std::string& stem,
                            std::span<const ScreenPicture> pictures) {
    if (folder.empty()) {
        return "brakmor: cannot save a screenshot: no pictures folder (set XDG_PICTURES_DIR or "
               "HOME)\n";
    }
    const std::string cannot = "brakmor: cannot save a screenshot in " + folder.string() + ": ";
    std::error_code error;
    // The error_code form reports a failure without throwing, and a folder that exists already is
    // no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return cannot + error.message() + "\n";
    }
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        std::vector<std::string> written;
        std::string problem;
        bool taken = false;
        for (const ScreenPicture& picture : pictures) {
            const std::string path = (folder / FileName(name, picture)).string();
            // "x": made new or not at all, so that no earlier screenshot is overwritten.
            std::FILE* file = std::fopen(path.c_str(), "wbx");
            if (file == nullptr) {
                taken = errno == EEXIST;
                problem = std::strerror(errno);
                break;
            }
            // Noted before the pixels are written, so that a half-written file is removed too. A
            // path that could not be opened stays out of the list: the file there may be an
            // earlier screenshot.
            written.push_back(path);
            bool ok = WritePng(file, picture.width, picture.height, picture.pixels, problem);
            // The file is closed even after a failed write. Closing flushes what is still
            // buffered, so a full disk may show only here; an earlier problem keeps its own
            // message.
            if (std::fclose(file) != 0 && ok) {
                problem = std::strerror(errno);
                ok = false;
            }
            if (!ok) {
                break;
            }
        }
        // The counts also match when the last picture's file was made but its writing failed; only
        // the message tells that case apart.
        if (written.size() == pictures.size() && problem.empty()) {
            std::string line = "brakmor: screenshot saved:";
            for (const std::string& path : written) {
                line += " " + path;
            }
            return line + "\n";
        }
        for (const std::string& path : written) {
            std::remove(path.c_str());
        }
        // Only a taken name is worth another try; a full disk or a missing permission would fail
        // again.
        if (!taken) {
            return cannot + problem + "\n";
        }
    }
    return cannot + "every name for " + stem + " is taken\n";
}

std::string ScreenshotNote(const std::string& line, const char* home) {
    constexpr std::string_view kSaved = "brakmor: screenshot saved: ";
    // Searched for rather than expected at the start, because TakeScreenshots may put a line about
    // the window's picture first.
    const size_t saved = line.find(kSaved);
    if (saved == std::string::npos) {
        return "Kein Bildschirmfoto gespeichert (siehe Fehlerausgabe)";
    }
    const size_t from = saved + kSaved.size();
    const std::string first = line.substr(from, line.find_first_of(" \n", from) - from);
    std::string folder = std::filesystem::path(first).parent_path().string() + "/";
    const std::string homeFolder = home != nullptr ? std::string(home) : std::string();
    // The slash keeps a home of /home/a from matching /home/ab. With home /home/a, the folder
    // /home/a/Pictures/Brakmor/ becomes ~/Pictures/Brakmor/.
    if (!homeFolder.empty() && folder.starts_with(homeFolder + "/")) {
        folder = "~" + folder.substr(homeFolder.size());
    }
    return Utf8ToCp437("Bildschirmfoto in " + folder);
}

std::string TakeScreenshots(SdlVideo& video) {
    std::vector<ScreenPicture> pictures(2);
    ScreenPicture& native = pictures[0];
    native.width = kScreenWidth;
    native.height = kScreenHeight;
    native.pixels.resize(kScreenPixels);
    if (const Video* shown = video.shownVideo()) {
        DrawScreenImage(*shown, std::span<Rgb, kScreenPixels>(native.pixels.data(), kScreenPixels));
    }
    ScreenPicture& window = pictures[1];
    std::string unread;
    // The native picture is worth having whatever becomes of the window's.
    if (!video.CaptureFrame(window.pixels, window.width, window.height)) {
        unread = std::string("brakmor: the window's picture cannot be read back: ") +
                 SDL_GetError() + "\n";
        // Dropped so that SaveScreenshots gets only the native picture; `window` refers to the
        // removed element and must not be used from here on.
        pictures.pop_back();
    } else if (window.width <= 0 || window.height <= 0) {
        unread =
            "brakmor: the window is too small to show the picture: only the screen's own "
            "is saved\n";
        pictures.pop_back();
    }

    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const std::string line =
        unread +
        SaveScreenshots(ScreenshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME")),
                        ScreenshotStem(local), pictures);
    WriteAll(STDERR_FILENO, line);
    return line;
}

}  // namespace brakmor
