// How every program of the project presents its command line: named by its command (not by the
// path it was started from), with --version, and a --help whose lines never run together: each
// option's name, its value and nothing else in the left column, the description wrapped at 80
// columns beside it or, after a long name, under it. What an option excludes or which range it
// checks is for its description to say in words.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace brakmor {

inline constexpr int kHelpWidth = 80;

// Names `app` `command`, gives it --version ("COMMAND VERSION") and the help layout above. Call
// before the options are added, so that --version is listed after --help.
void SetUpCommandLine(CLI::App& app, const std::string& command);

// "COMMAND VERSION", as --version prints it.
std::string VersionLine(const std::string& command);

// `text` broken at blanks into lines that end by column `width` when they begin at column
// `indent` (a longer word stands on a line of its own): every line but the first is indented
// by `indent` blanks, the first follows what the caller wrote in that width. Line breaks in
// `text` are kept, and each line ends with a line feed.
std::string WrapText(const std::string& text, size_t width, size_t indent);

}  // namespace brakmor
