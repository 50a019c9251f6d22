// The screenshot key; see sdl_screenshot.h.
#include "hosts/sdl/sdl_screenshot.h"

#include <SDL.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "display/png_file.h"
#include "display/screen_image.h"
#include "hosts/sdl/sdl_process.h"
#include "hosts/sdl/sdl_video.h"
#include "runtime/cp437.h"
#include "runtime/file_service.h"

namespace brakmor {

std::string ScreenshotStem(const std::tm& localTime) {
    return TimeStampName("brakmor", localTime);
}

// Works in three stages: encode all pictures in memory, claim all the file names at once, then
// write. A failure in any stage returns a single line with the reason.
std::string SaveScreenshots(const std::filesystem::path& folder, const std::string& stem,
                            std::span<const ScreenPicture> pictures) {
    if (folder.empty()) {
        return "brakmor: cannot save a screenshot: no pictures folder (set XDG_PICTURES_DIR or "
               "HOME)\n";
    }
    const std::string cannot = "brakmor: cannot save a screenshot in " + folder.string() + ": ";
    // Every picture is made before any file is, so that a picture that cannot be made leaves
    // no file behind.
    std::vector<std::string> files;
    // Runs parallel to `files`: the same index picks the bytes, the ending and later the created
    // file. A 640x350 picture gets the ending "-640x350.png".
    std::vector<std::string> endings;
    for (const ScreenPicture& picture : pictures) {
        std::string problem;
        std::optional<std::string> file =
            EncodePng(picture.width, picture.height, picture.pixels, problem);
        if (!file) {
            return cannot + problem + "\n";
        }
        files.push_back(std::move(*file));
        endings.push_back("-" + std::to_string(picture.width) + "x" +
                          std::to_string(picture.height) + ".png");
    }
    // Made new or not at all, so that no earlier screenshot is overwritten.
    UniqueFiles made = CreateUniqueFiles(folder, stem, endings);
    if (made.failure) {
        return cannot + made.failure->reason() + "\n";
    }
    std::error_code error;
    // Stops at the first failure, which may leave later files created but still empty.
    for (size_t i = 0; i < files.size() && !error; ++i) {
        error = made.files[i]->Write(files[i]);
        // Closed even after a failed write. A close can itself report that data did not reach the
        // disk, but the write's error came first and is the one kept.
        const std::error_code closed = made.files[i]->Close();
        if (!error) {
            error = closed;
        }
    }
    if (error) {
        // The pictures count as one set, so files already written in full go too.
        for (const std::filesystem::path& path : made.paths) {
            RemoveFile(path);
        }
        return cannot + error.message() + "\n";
    }
    // ScreenshotNote searches for this wording followed by a blank, so the two texts must change
    // together.
    std::string line = "brakmor: screenshot saved:";
    for (const std::filesystem::path& path : made.paths) {
        line += " " + path.string();
    }
    return line + "\n";
}

std::string ScreenshotNote(const std::string& line, const char* home) {
    constexpr std::string_view kSaved = "brakmor: screenshot saved: ";
    const size_t saved = line.find(kSaved);
    // Searched for anywhere in the text, because TakeScreenshots may put a complaint about the
    // window's picture in front.
    if (saved == std::string::npos) {
        return "Kein Bildschirmfoto gespeichert (siehe Fehlerausgabe)";
    }
    const size_t from = saved + kSaved.size();
    const std::string first = line.substr(from, line.find_first_of(" \n", from) - from);
    std::string folder = std::filesystem::path(first).parent_path().string() + "/";
    const std::string homeFolder = home != nullptr ? std::string(home) : std::string();
    // The slash keeps a home of /home/ann from matching /home/anna. With that home,
    // /home/ann/Pictures/Brakmor/ becomes ~/Pictures/Brakmor/.
    if (!homeFolder.empty() && folder.starts_with(homeFolder + "/")) {
        folder = "~" + folder.substr(homeFolder.size());
    }
    return Utf8ToCp437("Bildschirmfoto in " + folder);
}

std::string TakeScreenshots(SdlVideo& video) {
    // Sized for both at once, since growing the vector later would invalidate the references taken
    // below.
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
        pictures.pop_back();
    } else if (window.width <= 0 || window.height <= 0) {
        // A capture can succeed with an empty picture. It is dropped here because SaveScreenshots
        // gives up on the whole set if one picture cannot be encoded.
        unread =
            "brakmor: the window is too small to show the picture: only the screen's own "
            "is saved\n";
        pictures.pop_back();
    }

    // With no pictures folder known, the empty path makes SaveScreenshots return its own message.
    const std::string line =
        unread + SaveScreenshots(
                     ScreenshotFolderPath(ProcessEnvironment()).value_or(std::filesystem::path()),
                     ScreenshotStem(LocalTimeNow()), pictures);
    WriteAll(STDERR_FILENO, line);
    return line;
}

}  // namespace brakmor
