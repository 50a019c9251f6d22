// The end told to the player: the program's own report exactly as it wrote it, and a German
// line that names the file, the folder and what helps.
#include "hosts/user/end_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

TEST(EndReport, EachWayAGameEndsIsToldWithWhatHelps) {
    struct Case {
        const char* name;
        const char* removedFile;  // from the data folder, or null
        const char* prompt;
        int status;
        std::vector<std::string> advised;  // words the line must hold ("FOLDER": the folder)
    };
    const Case cases[] = {
        {"a picture missing",
         "Sub.dat",
         "0",
         2,
         {"Die Datei Sub.dat fehlt im Ordner FOLDER", "neu installieren"}},
        {"the driver missing",
         "EGAVGA.BGI",
         "0",
         1,
         {"Grafiktreiber EGAVGA.BGI fehlt im Ordner FOLDER", "neu installieren"}},
        {"letters at the prompt", nullptr, "abc", 106, {"eine ganze Zahl eingeben"}},
        {"a lone minus at the prompt", nullptr, "-", 106, {"eine ganze Zahl eingeben"}},
        {"a game played to its end", nullptr, "0", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        if (c.removedFile != nullptr) {
            std::filesystem::remove(c.removedFile);
        }
        HeadlessMachine m;
        GameRun run;
        run.keys.emplace(5, "\x1b");  // given up: the normal end
        ASSERT_EQ(run.Play(m, c.prompt), c.status);
        ASSERT_TRUE(m->runtime.ending().has_value());
        const EndReport told = ExplainEnd(*m->runtime.ending(), folder.path().string());
        // The report is what the program wrote, to the byte, less its line end.
        const std::string written = c.status == 1 ? m.host.stderrText() : m.host.stdoutText();
        if (c.status == 0) {
            EXPECT_EQ(told.report, "");
            EXPECT_EQ(told.advice, "");
            continue;
        }
        EXPECT_EQ(told.report + (c.status == 1 ? "\n" : "\r\n"), written);
        for (std::string words : c.advised) {
            if (const size_t at = words.find("FOLDER"); at != std::string::npos) {
                words.replace(at, 6, folder.path().string());
            }
            EXPECT_NE(told.advice.find(words), std::string::npos) << told.advice;
        }
    }
}

TEST(EndReport, EveryFileErrorNamesTheFileAndItsFolder) {
    for (int code : std::vector<int>{kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied,
                                     kDiskReadError, kOutOfMemory, 152}) {
        SCOPED_TRACE(code);
        const EndReport told =
            ExplainEnd(ProgramEnd{code, std::string("LoadImages, reading Bang.dat")}, "/data");
        EXPECT_EQ(told.report.rfind("Runtime error ", 0), 0u);
        EXPECT_NE(told.advice.find("Bang.dat"), std::string::npos) << told.advice;
        if (code != kOutOfMemory) {
            EXPECT_NE(told.advice.find("/data"), std::string::npos) << told.advice;
        }
    }
    // A break is no error: nothing to tell.
    const EndReport broken = ExplainEnd(ProgramEnd{255, std::nullopt}, "/data");
    EXPECT_EQ(broken.report, "");
    EXPECT_EQ(broken.advice, "");
}

}  // namespace
}  // namespace brakmor
