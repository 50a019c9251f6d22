// The desktop's files of settings and best games: the base folders, a whole replace and a
// bounded read.
#include "hosts/user/player_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brakmor {
namespace {

TEST(PlayerFiles, AFileIsReplacedWholeAndReadBoundedly) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "brakmor-player-files";
    std::filesystem::remove_all(folder);
    const auto path = folder / "sub" / "settings.conf";
    EXPECT_FALSE(ReadWholeFile(path, 100).exists);
    EXPECT_EQ(ReplaceFile(path, "volume = 5\n"), std::nullopt);
    EXPECT_EQ(ReplaceFile(path, "volume = 6\n"), std::nullopt);
    const FileText read = ReadWholeFile(path, 100);
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.text, "volume = 6\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left
    const FileText small = ReadWholeFile(path, 4);
    EXPECT_EQ(small.problem, path.string() + ": larger than 0 KiB, too large to be read");
    const FileText folderRead = ReadWholeFile(folder, 100);
    EXPECT_EQ(folderRead.problem, folder.string() + ": not a regular file");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brakmor
