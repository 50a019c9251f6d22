// Where screenshots go on Windows: Brakmor in the user's Pictures folder, wherever the user has
// moved it (the known folder, not a path under the profile); see sdl_screenshot.h.
#include <shlobj.h>
#include <windows.h>

#include "hosts/sdl/sdl_screenshot.h"

namespace brakmor {

std::filesystem::path PicturesFolder() {
    PWSTR pictures = nullptr;
    std::filesystem::path folder;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures) == S_OK) {
        folder = std::filesystem::path(pictures) / L"Brakmor";
    }
    CoTaskMemFree(pictures);
    return folder;
}

}  // namespace brakmor
