// Shared fixtures: a fresh machine on the headless host, and a scratch folder holding copies of
// the game's data files as the build made them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/program.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/scripted_run.h"

namespace brakmor::testing {

// A temporary folder that is the current folder while it lives.
class ScratchFolder {
public:
    explicit ScratchFolder(bool withData = true) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brakmor-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        if (withData) {
            for (const auto& entry : std::filesystem::directory_iterator(BRAKMOR_RUN_DIR)) {
                const auto name = entry.path().filename().string();
                if (name.ends_with(".dat") || name == "EGAVGA.BGI") {
                    std::filesystem::copy_file(entry.path(), path_ / name);
                }
            }
        }
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A fresh machine on a fresh headless host.
struct HeadlessMachine {
    HeadlessHost host;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(host);

    Machine& operator*() { return *machine; }
    Machine* operator->() { return machine.get(); }

    // Runs `body` as a program would run, with the console started; returns the exit status.
    template <typename Body>
    int Run(Body&& body) {
        return machine->runtime.Run([&] {
            machine->crt.Start();
            body();
        });
    }

    // The text row as it stands on the screen, trailing blanks removed.
    std::string Row(int row) const { return TextRow(machine->video, row); }
};

// Plays the real program flow on a HeadlessMachine (see ScriptedRun).
struct GameRun : ScriptedRun {
    int Play(HeadlessMachine& m, const std::string& prompt = "0") {
        return ScriptedRun::Play(m.host, *m, prompt);
    }
};

}  // namespace brakmor::testing
