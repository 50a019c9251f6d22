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
    std::string Row(int row) const {
        std::string line;
        for (int column = 1; column <= kTextColumns; ++column) {
            line += static_cast<char>(machine->video.text.At(column, row).character);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
};

// Plays the real program flow on the headless host: types the prompt line and a blank for the
// mission text, hands keys over before the ticks they are given for, lets a test look after
// each tick, and stops after `lastTick` (0: play to the end, the final line answered by Enter).
class GameRun final : public TickObserver {
public:
    std::multimap<int32_t, std::string> keys;
    std::function<void(Machine&, int32_t)> beforeTick;
    std::function<void(Machine&, int32_t)> afterTick;
    int32_t lastTick = 0;
    int32_t ticksPlayed = 0;
    uint32_t seed = 1;
    std::string missionKey = " ";
    int64_t typedAtMicros = 0;  // when the prompt's answer and the mission key arrive
    HeadlessHost::WhenStarved whenStarved = HeadlessHost::WhenStarved::Enter;

    int Play(HeadlessMachine& m, const std::string& prompt = "0") {
        m.host.SetWhenStarved(whenStarved);
        m.host.TypeAt(typedAtMicros, prompt + "\r" + missionKey);
        host_ = &m.host;
        RunOptions options;
        options.observer = this;
        options.seed = seed;
        return RunBrakmor(*m, options);
    }

    void BeforeTick(Machine& machine, int32_t tick) override {
        const auto [first, last] = keys.equal_range(tick);
        for (auto it = first; it != last; ++it)
            host_->Type(it->second);
        if (beforeTick)
            beforeTick(machine, tick);
    }

    void AfterTick(Machine& machine, int32_t tick) override {
        ticksPlayed = tick;
        if (afterTick)
            afterTick(machine, tick);
        if (tick == lastTick)
            machine.runtime.Halt(0);
    }

private:
    HeadlessHost* host_ = nullptr;
};

}  // namespace brakmor::testing
