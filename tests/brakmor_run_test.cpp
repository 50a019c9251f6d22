// Where brakmor-run reads the game's data: installed, from the installed game's data folder
// whatever folder it is started in; elsewhere (the build's run folder) from the current folder;
// from --data when that is given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace brakmor {
namespace {

namespace fs = std::filesystem;

struct Ended {
    int status = -1;
    std::string out;
};

// Runs `runner` with `arguments` (shell words) in `folder`.
Ended RunIn(const fs::path& folder, const fs::path& runner, const std::string& arguments) {
    const std::string command = "cd '" + folder.string() + "' && '" + runner.string() + "' " +
                                arguments + " >'" + (folder / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ostringstream out;
    out << std::ifstream(folder / "out.txt").rdbuf();
    fs::remove(folder / "out.txt");
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.str()};
}

TEST(RunnerData, InstalledFromAnyFolderElseTheCurrentFolderOrTheOneNamed) {
    testing::ScratchFolder scratch(false);
    // An installed tree as `cmake --install` lays it out: the runner in its bin folder, the data
    // where the build says it is from there.
    const fs::path bin = scratch.path() / "prefix/bin";
    const fs::path data = bin / BRAKMOR_INSTALLED_DATA;
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::copy_file(BRAKMOR_RUNNER, bin / "brakmor-run");
    const fs::path lone = scratch.path() / "lone";
    fs::create_directories(lone);
    fs::copy_file(BRAKMOR_RUNNER, lone / "brakmor-run");
    for (const auto& entry : fs::directory_iterator(BRAKMOR_RUN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".dat") || name == "EGAVGA.BGI")
            fs::copy_file(entry.path(), data / name);
    }
    const fs::path elsewhere = scratch.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string givenUp = "--seed 1 --keys 1:Esc --state";
    const std::string missing = "Runtime error 002 at LoadImages, opening tanker.dat.\r\n";

    const Ended installed = RunIn(elsewhere, bin / "brakmor-run", givenUp);
    EXPECT_EQ(installed.status, 0) << installed.out;
    EXPECT_NE(installed.out.find("\"clock\":0.0}"), std::string::npos) << installed.out;
    // --data wins over the installed folder.
    const Ended named = RunIn(elsewhere, bin / "brakmor-run", "--data . " + givenUp);
    EXPECT_EQ(named.status, 2);
    EXPECT_TRUE(named.out.starts_with(missing)) << named.out;
    // Not installed: the current folder, empty here, full in the data folder.
    const Ended current = RunIn(elsewhere, lone / "brakmor-run", givenUp);
    EXPECT_EQ(current.status, 2);
    EXPECT_TRUE(current.out.starts_with(missing)) << current.out;
    EXPECT_EQ(RunIn(data, lone / "brakmor-run", givenUp).status, 0);
}

}  // namespace
}  // namespace brakmor
