// The screenshot key (PrintScreen, F12): two PNGs of the screen as it is, one at the screen's
// own 640x350 and one exactly as the window shows it (its 4:3 picture at the window's size, the
// letterbox left out), saved under Brakmor/ in the user's pictures folder (the file service's
// ScreenshotFolderPath: XDG_PICTURES_DIR, user-dirs.dirs, else ~/Pictures). Standard error says
// where they went, or why they could not be saved; the game goes on either way and never sees
// the key. Game thread only.
#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "runtime/video.h"

namespace brakmor {

class SdlVideo;

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
};

// The name every file of one screenshot starts with: its local time, to the second, in the form
// of every file name the program makes (TimeStampName).
std::string ScreenshotStem(const std::tm& localTime);

// Saves each picture in `folder`, made if missing, as STEM-WIDTHxHEIGHT.png; no file is
// replaced, a taken name gets -2, -3 ... after the stem. Returns the line for standard error:
// the files written, or what stood in the way (and then no file is left behind).
std::string SaveScreenshots(const std::filesystem::path& folder, const std::string& stem,
                            std::span<const ScreenPicture> pictures);

// The key's work: both pictures of what `video` shows now, saved, and the line written to
// standard error, which is returned.
std::string TakeScreenshots(SdlVideo& video);

// What the window shows for a second after the key, in code page 437: the folder the pictures
// went to (the home folder as ~), or that they could not be saved.
std::string ScreenshotNote(const std::string& line, const char* home);

}  // namespace brakmor
