// Programs started as real processes by the tests: the program under test, the runner, or a
// helper that two tests start at once to race each other.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace brakmor::testing {

// Starts `program` with `arguments`, its standard input /dev/null and its output and error into
// the files named (made, or emptied); `environment` replaces the process's own. -1 if it could
// not be started.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& out, const std::filesystem::path& err,
                          char* const* environment = environ) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

// The exit status of a process started so; -1 for one that was never started or that a signal
// ended (a crash is no status a test expects).
inline int ExitStatusOf(pid_t pid) {
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brakmor::testing
