// PNG files written by path: what is at the path before, and what stays there when a write fails.
#include "display/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::ScratchFolder;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsPng(const std::filesystem::path& path) {
    return FileText(path).starts_with("\x89PNG\r\n");
}

TEST(PngFile, ReplacesOnlyARegularFileAndOnlyOnceThePictureIsWhole) {
    ScratchFolder folder(false);
    const std::vector<Rgb> pixels(4 * 2);
    std::ofstream("old.png") << "old";
    std::ofstream("kept.png") << "keep";
    std::ofstream("real.png") << "real";
    std::filesystem::create_symlink("real.png", "link.png");
    // Device nodes of its own (null and full), so that a fault cannot touch the machine's.
    const bool devices = ::mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         ::mknod("full", S_IFCHR | 0666, makedev(1, 7)) == 0;
    struct Case {
        const char* path;
        int width;  // 3 does not match the pixels
        std::string error;
    };
    std::vector<Case> cases = {
        {"new.png", 4, ""},
        {"old.png", 4, ""},
        {"link.png", 4, ""},
        {"kept.png", 3, "the picture's size does not match its pixels"},
        {"no/such/folder/x.png", 4, "No such file or directory"},
    };
    if (devices) {
        cases.push_back({"null", 4, ""});
        cases.push_back({"full", 4, "No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(WritePng(c.path, c.width, 2, pixels, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(IsPng("new.png"));
    EXPECT_TRUE(IsPng("old.png"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.png"));
    EXPECT_TRUE(IsPng("real.png"));
    EXPECT_EQ(FileText("kept.png"), "keep");
    EXPECT_FALSE(std::filesystem::exists("no"));
    if (devices) {
        EXPECT_TRUE(std::filesystem::is_character_file("null"));
        EXPECT_TRUE(std::filesystem::is_character_file("full"));
    }
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, devices ? 7u : 5u);
}

}  // namespace
}  // namespace brakmor
