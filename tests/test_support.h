// Shared fixtures: a fresh machine on the headless host, and a scratch folder holding copies of
// the game's data files as the build made them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "game/program.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/scripted_run.h"

namespace brakmor::testing {

// The whole of a file as it is on disk ("" if it cannot be read).
inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` as the whole of a file, making its folder.
inline void Put(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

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

// A host that hands every call on to another, for tests that watch or add to a few of them.
class ForwardingHost : public Host {
public:
    explicit ForwardingHost(Host& inner) : inner_(inner) {}

    void AttachVideo(const Video& video) override { inner_.AttachVideo(video); }
    void Present() override { inner_.Present(); }
    void PumpInput(InputSink& sink) override { inner_.PumpInput(sink); }
    void WaitForInput(int64_t timeoutMicros) override { inner_.WaitForInput(timeoutMicros); }
    int64_t NowMicros() override { return inner_.NowMicros(); }
    void SleepUntil(int64_t deadlineMicros) override { inner_.SleepUntil(deadlineMicros); }
    TimeOfDay LocalTime() override { return inner_.LocalTime(); }
    void WriteStdout(std::string_view bytes) override { inner_.WriteStdout(bytes); }
    void WriteStderr(std::string_view bytes) override { inner_.WriteStderr(bytes); }
    void InstallBreakHandlers() override { inner_.InstallBreakHandlers(); }
    void RestoreBreakHandlers() override { inner_.RestoreBreakHandlers(); }
    void SpeakerOn(uint16_t divisor) override { inner_.SpeakerOn(divisor); }
    void SpeakerOff() override { inner_.SpeakerOff(); }
    void StartPeriodicTick(std::function<void()> tick) override {
        inner_.StartPeriodicTick(std::move(tick));
    }
    void StopPeriodicTick() override { inner_.StopPeriodicTick(); }

protected:
    Host& inner_;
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
