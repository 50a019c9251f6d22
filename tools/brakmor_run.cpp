// brakmor-run: the real program flow on the headless host, on virtual time, as fast as the
// machine allows. It types the prompt line, answers the mission text's key wait with a blank
// and the final line with Enter, feeds keys by tick or plays a recording, and reports what the
// run left behind.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/recording.h"
#include "game/state_json.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/scripted_run.h"
#include "hosts/support/command_line.h"
#include "hosts/support/number_option.h"
#include "hosts/user/session.h"
#include "runtime/cp437.h"
#include "runtime/file_service.h"
#include "runtime/text_fields.h"
#include "tools/golden.h"

namespace {

using namespace brakmor;

// The data folder unless --data names one. Installed, the game's data lies where the install put
// it relative to the runner's own folder (BRAKMOR_INSTALLED_DATA, from the build), so the runner
// works from any folder; in the build's run folder there is none such and the current folder is
// the data folder, as the game's own.
std::string DefaultDataFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = self.parent_path() / BRAKMOR_INSTALLED_DATA;
        if (std::filesystem::is_directory(installed, error))
            return installed.lexically_normal().string();
    }
    return ".";
}

}  // namespace

int main(int argc, char** argv) {
    // Piped into head, the runner hears of the closed pipe as a failed write: it says so and ends
    // with its own status, as the window does, rather than dying of SIGPIPE without a word.
    KeepWritingPastClosedPipes();
    CLI::App app{
        "Runs Brakmor's real program flow on a headless host with virtual time. The prompt line "
        "and Enter are typed first, the mission text is answered with a blank and the final line "
        "with Enter; tick 1 is the first game tick. Exits with the program's exit status."};
    SetUpCommandLine(app, "brakmor-run");
    std::string prompt = "0";
    std::optional<uint32_t> seed;
    std::string keyScript;
    std::string recordPath;
    std::string replayPath;
    int32_t lastTick = 0;
    bool printState = false;
    bool traceState = false;
    bool printScreen = false;
    bool traceSpeaker = false;
    std::vector<std::string> pngRequests;
    std::string dataDir;
    std::string goldenPath;
    bool writeGolden = false;
    std::string goldenPictures;
    auto* promptOption = app.add_option("--prompt", prompt,
                                        "The line typed at the accelerator prompt; \\t types a Tab")
                             ->capture_default_str();
    auto* seedOption =
        app.add_option("--seed", seed, "The random seed, instead of one from the time of day")
            ->check(WholeNumberOption<uint32_t>(0, UINT32_MAX));
    auto* keysOption = app.add_option(
        "--keys", keyScript,
        "Keys by tick, e.g. '120:d 300:Enter 900:Esc'; names Enter, Esc, Backspace, Tab, Space, "
        "one character, ext:N for an extended key with scan code N, or code:N for the code N");
    app.add_option("--replay", replayPath,
                   "Play the recording FILE: its prompt line, seed and keys by tick. Not with "
                   "--prompt, --seed or --keys")
        ->option_text("FILE")
        ->excludes(promptOption)
        ->excludes(seedOption)
        ->excludes(keysOption);
    app.add_option("--record", recordPath, "Write a recording of the game to FILE")
        ->option_text("FILE");
    app.add_option("--ticks", lastTick, "Stop after this tick instead of playing to the end")
        ->check(WholeNumberOption<int32_t>(1, INT32_MAX, "a tick number of 1 or more"))
        ->type_name("TICK");
    app.add_flag("--state", printState, "Print the final GameState as one JSON object");
    app.add_flag(
        "--trace-state", traceState,
        "Print the GameState after every tick, one JSON object a line with \"tick\" first");
    app.add_flag("--screen", printScreen, "Print the text screen as 25 lines of UTF-8");
    app.add_flag("--trace-speaker", traceSpeaker, "Print every speaker change with its time");
    app.add_option("--png", pngRequests,
                   "TICK:FILE, a PNG of the screen after that tick (repeatable)");
    app.add_option("--data", dataDir,
                   "The folder of the data files (the installed game's when the runner is "
                   "installed, else the current folder)")
        // CLI11's own check reads the name in the system's narrow encoding, which on Windows
        // is not the UTF-8 the command line arrives in.
        ->check(CLI::Validator(
            [](std::string& text) {
                return KindOf(PathFromUtf8(text)) == PathKind::kFolder
                           ? std::string()
                           : "Directory does not exist: " + text;
            },
            "DIR"));
    auto* goldenOption = app.add_option(
        "--golden", goldenPath,
        "Compare the game with the golden file FILE: its screens at the ticks it names, its "
        "final state, its result screen and its speaker trace. Says what differs and exits with "
        "1 if anything does, with 0 if all is the same");
    goldenOption->option_text("FILE");
    app.add_flag("--write-golden", writeGolden,
                 "Write the --golden file from this game instead of comparing, keeping the "
                 "screen ticks of the file there")
        ->needs(goldenOption);
    app.add_option("--golden-pictures", goldenPictures,
                   "Where a golden comparison puts PNGs of the screens that differ (with "
                   "--golden)")
        ->option_text("DIR")
        ->needs(goldenOption);
    ScriptedRun run;
    std::map<int32_t, std::vector<std::string>> pictures;
    try {
        app.parse(argc, argv);
        run.AddKeys(ParseKeyScript(keyScript));
        for (const std::string& request : pngRequests) {
            const size_t colon = request.find(':');
            // The whole TICK must be a number: "40x:shot.png" is no tick 40.
            const auto tick = colon == std::string::npos
                                  ? NumberField<int32_t>{}
                                  : ReadNumber<int32_t>(request.substr(0, colon), 1, INT32_MAX);
            if (!tick || colon + 1 >= request.size()) {
                throw CLI::ValidationError("--png", "'" + request + "' is not TICK:FILE");
            }
            pictures[*tick].push_back(
                std::filesystem::absolute(PathFromUtf8(request.substr(colon + 1))).string());
        }
    } catch (const RecordingError& error) {
        return app.exit(CLI::ValidationError("--keys", error.what()));
    } catch (const CLI::Success& done) {  // --help, --version
        app.exit(done);
        if (FlushStandardOutput()) {
            std::cerr << "brakmor-run: cannot write to the standard output\n";
            return kOutputFailed;
        }
        return 0;
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    // Both files are named from the folder the runner was started in.
    RunSession session("brakmor-run");
    if ((!replayPath.empty() && !session.Replay(PathFromUtf8(replayPath))) ||
        (!recordPath.empty() && !session.Record(PathFromUtf8(recordPath)))) {
        return kRunRefused;
    }
    const Recording* replay = session.replay();
    run.replay = replay;
    run.recorder = session.options().recorder;
    // Its virtual clock keeps the recording's pace, so the speaker's times are the window's.
    session.SetPace(std::nullopt);
    run.ticksPerSecond = session.options().ticksPerSecond;
    std::optional<GoldenCheck> golden;
    if (!goldenPath.empty()) {
        golden.emplace(std::filesystem::absolute(PathFromUtf8(goldenPath)), writeGolden,
                       goldenPictures.empty()
                           ? std::filesystem::path()
                           : std::filesystem::absolute(PathFromUtf8(goldenPictures)));
        std::optional<int32_t> length;
        if (lastTick > 0)
            length = lastTick;
        else if (replay)
            length = replay->endTick;
        if (!golden->Load(length))
            return 2;
    }
    if (dataDir.empty())
        dataDir = DefaultDataFolder();
    std::error_code changeError;
    std::filesystem::current_path(PathFromUtf8(dataDir), changeError);
    if (changeError) {
        std::cerr << "brakmor-run: cannot change to " << dataDir << "\n";
        return 2;
    }

    HeadlessHost host;
    std::string promptKeys = Utf8ToCp437(prompt);
    for (size_t tab = promptKeys.find("\\t"); tab != std::string::npos;
         tab = promptKeys.find("\\t", tab))
        promptKeys.replace(tab, 2, "\t");
    auto machine = std::make_unique<Machine>(host);
    run.seed = seed;
    run.lastTick = lastTick;
    bool outputFailed = false;  // an output asked for could not be written
    run.afterTick = [&](Machine& m, int32_t tick) {
        if (golden)
            golden->AfterTick(m, host, tick);
        if (traceState) {
            std::cout << "{\"tick\":" << tick << "," << GameStateJson(m.game).substr(1) << "\n";
        }
        if (const auto wanted = pictures.find(tick); wanted != pictures.end()) {
            for (const std::string& path : wanted->second) {
                std::string error;
                if (!WriteScreenPng(m.video, path, error)) {
                    std::cerr << "brakmor-run: cannot write " << path << ": " << error << "\n";
                    outputFailed = true;
                }
            }
        }
    };
    const int status = run.Play(host, *machine, promptKeys);

    std::cout << host.stdoutText();
    std::cerr << host.stderrText();
    if (printState)
        std::cout << GameStateJson(machine->game) << "\n";
    if (printScreen)
        std::cout << TextScreenUtf8(machine->video);
    if (traceSpeaker) {
        for (const auto& change : host.speakerChanges()) {
            std::cout << "speaker " << change.micros << " "
                      << (change.divisor == 0 ? std::string("off") : std::to_string(change.divisor))
                      << "\n";
        }
    }
    const int result = golden ? golden->Finish(*machine, host, status, run.ticksPlayed) : status;
    if (FlushStandardOutput()) {
        std::cerr << "brakmor-run: cannot write to the standard output\n";
        outputFailed = true;
    }
    // A run that went well but lost what it was to write ends with the runner's own status.
    if (outputFailed)
        session.OutputFailed();
    return session.Finish(result);
}
