// Where screenshots go on a desktop with the XDG conventions; see sdl_screenshot.h.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "hosts/sdl/sdl_screenshot.h"

namespace brakmor {
namespace {

std::filesystem::path HomeFolder(const char* home) {
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && *user->pw_dir != '\0') {
        return user->pw_dir;
    }
    return {};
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

std::filesystem::path PicturesFolder() {
    return ScreenshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"));
}

}  // namespace brakmor
