// How the programs present their command lines: --version in each, --help named by the command
// and laid out in lines that never run together.
#include "hosts/support/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace brakmor {
namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

// The program's standard output (standard error to /dev/null) and exit status.
ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
    ProgramRun run;
    const std::string command = "'" + program + "' " + arguments + " 2>/dev/null </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CommandLine, EveryProgramTellsItsVersionAndNamesItselfByItsCommand) {
    struct Case {
        const char* path;
        const char* command;
        bool hasHelp;
    };
    const Case cases[] = {
        {BRAKMOR_PROGRAM, "brakmor", true},
        {BRAKMOR_RUNNER, "brakmor-run", true},
        {BRAKMOR_NOTES, "brakmor-notes", true},
        {BRAKMOR_MKDATA, "mkdata", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramRun version = RunProgram(c.path, "--version");
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(c.command) + " " + BRAKMOR_VERSION + "\n");
        if (!c.hasHelp) {
            continue;
        }
        const ProgramRun help = RunProgram(c.path, "--help");
        EXPECT_EQ(help.status, 0);
        // Started by its full path (as the launcher starts the game), it says its command.
        EXPECT_NE(help.out.find("Usage: " + std::string(c.command) + " [OPTIONS]"),
                  std::string::npos)
            << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        std::istringstream lines(help.out);
        bool inOptions = false;
        for (std::string line; std::getline(lines, line);) {
            if (line == "Options:" || line == "Positionals:") {
                inOptions = true;
            } else if (line.empty()) {
                inOptions = false;
            }
            if (inOptions) {
                EXPECT_LE(line.size(), static_cast<size_t>(kHelpWidth)) << line;
            }
            // What an option excludes or checks is said in words, not glued to its name.
            EXPECT_EQ(line.find("Excludes:"), std::string::npos) << line;
            EXPECT_EQ(line.find("Needs:"), std::string::npos) << line;
            EXPECT_EQ(line.find(" in ["), std::string::npos) << line;
        }
    }
}

TEST(CommandLine, WrapsTextAtBlanksWithinTheWidth) {
    struct Case {
        const char* text;
        size_t width;
        size_t indent;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short", 20, 4, "short\n"},
        {"one two three four", 10, 0, "one two\nthree four\n"},
        // Lines after the first are indented; the first stands behind what the caller wrote
        // in the indent's width, so each counts the indent in the width.
        {"one two three four", 14, 4, "one two\n    three four\n"},
        {"a word-too-long-for-any-line b", 10, 2, "a\n  word-too-long-for-any-line\n  b\n"},
        {"kept\n\nbreaks", 20, 2, "kept\n\n  breaks\n"},
        {"  blanks   between  ", 40, 0, "blanks between\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapText(c.text, c.width, c.indent), c.wrapped);
    }
}

}  // namespace
}  // namespace brakmor
