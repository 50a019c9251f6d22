// The screenshot key's files: where they go, what they are called, what is in them, and what
// happens when they cannot be written. (The key itself in the real window: tests/e2e.)
#include "hosts/sdl/sdl_screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "runtime/file_service.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

// Makes pictures of known pixels, has SaveScreenshots write them into a scratch folder, and checks
// both the line it returns and what then lies on the disk. Stripes builds the pictures, ReadPng
// brings a written file back as a ScreenPicture for comparison, and FilesIn lists a folder so that
// a stray or missing file shows. The folder's path and the file stem are tested apart from the
// saving, with an invented environment and a fixed time, so neither the machine's variables nor
// its clock count. The tests that write have a scratch folder each and need no order among
// themselves.
ScreenPicture Stripes(int width, int height) {
    ScreenPicture picture{width, height, std::vector<Rgb>(size_t(width) * size_t(height))};
    // The index runs on over the row ends instead of starting anew in each row; the modulo keeps
    // it inside the palette for a picture of any size.
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = kEgaPalette[i % kEgaPalette.size()];
    }
    return picture;
}

// The PNG at `path` read back, or a picture of size 0 when it is no PNG.
ScreenPicture ReadPng(const fs::path& path) {
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call, or it refuses to start.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // Set only after the header is read, since that call fills in the file's own format. This asks
    // for three bytes a pixel, which Rgb must match in memory because libpng writes straight into
    // the vector.
    image.format = PNG_FORMAT_RGB;
    ScreenPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                          std::vector<Rgb>(size_t{image.width} * image.height)};
    // A row stride of 0 means rows packed without gaps, top row first, as ScreenPicture holds
    // them.
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    return picture;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, so an empty list alone does not prove that the folder exists.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order; the expected lists are written sorted.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ScreenshotFolder, IsBrakmorInThePicturesFolderElseInPicturesAtHome) {
    const fs::path fromUserDatabase = "/account/Pictures/Brakmor";
    // In picturesDir and home, nullptr stands for a variable that is not set and "" for one that
    // is set but empty.
    struct Case {
        const char* what;
        const char* picturesDir;
        const char* home;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"pictures folder set", "/data/Bilder", "/home/anna", "/data/Bilder/Brakmor"},
        {"pictures folder unset", nullptr, "/home/anna", "/home/anna/Pictures/Brakmor"},
        {"pictures folder empty", "", "/home/anna", "/home/anna/Pictures/Brakmor"},
        {"a relative pictures folder counts for nothing", "Bilder", "/home/anna",
         "/home/anna/Pictures/Brakmor"},
        {"no HOME: the user database's home", nullptr, nullptr, fromUserDatabase},
        {"empty HOME: the same", nullptr, "", fromUserDatabase},
    };
    for (const Case& c : cases) {
        const Environment environment = [&c](const char* name) -> std::optional<std::string> {
            const char* value = std::string_view(name) == "HOME"               ? c.home
                                : std::string_view(name) == "XDG_PICTURES_DIR" ? c.picturesDir
                                                                               : nullptr;
            // An empty value is passed on as a present, empty string, so it is
            // ScreenshotFolderPath that has to treat it like an unset one.
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        };
        EXPECT_EQ(ScreenshotFolderPath(environment, [] { return fs::path("/account"); }),
                  c.expected)
            << c.what;
    }
}

TEST(ScreenshotStem, IsTheLocalTimeToTheSecond) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026. The
    // single-digit fields show the zero padding: 7, 4 and 9 become 070409.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 4;
    when.tm_sec = 9;
    EXPECT_EQ(ScreenshotStem(when), "brakmor-2026-01-05-070409");
}

TEST(SaveScreenshots, WritesEachPictureAsAPngInAFolderItMakes) {
    ScratchFolder scratch(false);
    // Neither of these two levels is made here, so SaveScreenshots must create both.
    const fs::path folder = scratch.path() / "Bilder" / "Brakmor";
    const std::vector<ScreenPicture> pictures = {Stripes(640, 350), Stripes(960, 720)};

    const std::string line = SaveScreenshots(folder, "brakmor-x", pictures);

    const fs::path native = folder / "brakmor-x-640x350.png";
    const fs::path window = folder / "brakmor-x-960x720.png";
    EXPECT_EQ(line, "brakmor: screenshot saved: " + native.string() + " " + window.string() + "\n");
    for (size_t i = 0; i < pictures.size(); ++i) {
        const ScreenPicture read = ReadPng(i == 0 ? native : window);
        EXPECT_EQ(read.width, pictures[i].width);
        EXPECT_EQ(read.height, pictures[i].height);
        EXPECT_TRUE(read.pixels == pictures[i].pixels) << "picture " << i << " differs";
    }
}

TEST(SaveScreenshots, NeverReplacesAnEarlierScreenshot) {
    ScratchFolder scratch(false);
    const std::vector<ScreenPicture> first = {Stripes(640, 350)};
    const std::vector<ScreenPicture> second = {Stripes(4, 3)};
    SaveScreenshots(scratch.path(), "brakmor-x", first);
    // The same stem at another size: the name is free.
    const std::string other = SaveScreenshots(scratch.path(), "brakmor-x", second);
    // Again at that size: numbered.
    const std::string again = SaveScreenshots(scratch.path(), "brakmor-x", second);

    EXPECT_EQ(other, "brakmor: screenshot saved: " +
                         (scratch.path() / "brakmor-x-4x3.png").string() + "\n");
    EXPECT_EQ(again, "brakmor: screenshot saved: " +
                         (scratch.path() / "brakmor-x-2-4x3.png").string() + "\n");
    // The number goes between stem and size, so the numbered file sorts first: "2" comes before
    // "4".
    EXPECT_EQ(FilesIn(scratch.path()),
              (std::vector<std::string>{"brakmor-x-2-4x3.png", "brakmor-x-4x3.png",
                                        "brakmor-x-640x350.png"}));
    EXPECT_EQ(ReadPng(scratch.path() / "brakmor-x-640x350.png").width, 640);
}

TEST(SaveScreenshots, SaysWhyWhenTheFolderCannotBeWritten) {
    ScratchFolder scratch(false);
    // The temporary stream closes at the end of this statement, so the file is there before any
    // case runs.
    std::ofstream(scratch.path() / "file") << "not a folder";
    const std::vector<ScreenPicture> pictures = {Stripes(640, 350), Stripes(8, 6)};
    struct Case {
        const char* what;
        fs::path folder;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a file where a folder should be", scratch.path() / "file" / "Brakmor",
         "brakmor: cannot save a screenshot in " + (scratch.path() / "file" / "Brakmor").string() +
             ": Not a directory\n"},
        {"no folder at all", fs::path(),
         "brakmor: cannot save a screenshot: no pictures folder (set XDG_PICTURES_DIR or HOME)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveScreenshots(c.folder, "brakmor-x", pictures), c.expected) << c.what;
    }
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"file"});
}

TEST(SaveScreenshots, LeavesNoFileBehindWhenOnePictureFails) {
    ScratchFolder scratch(false);
    ScreenPicture broken = Stripes(8, 6);
    // 47 pixels are left where 8x6 needs 48. The sound picture stands first in the list, so it
    // must not remain on the disk when the second one fails.
    broken.pixels.pop_back();  // fewer pixels than its size says
    const std::vector<ScreenPicture> pictures = {Stripes(640, 350), broken};

    const std::string line = SaveScreenshots(scratch.path(), "brakmor-x", pictures);

    EXPECT_EQ(line, "brakmor: cannot save a screenshot in " + scratch.path().string() +
                        ": the picture's size does not match its pixels\n");
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace brakmor
