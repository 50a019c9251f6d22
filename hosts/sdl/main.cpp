// Brakmor to play: opens the game window on the SDL host, builds the machine on it and runs
// the program; its exit status is the program's. --help prints the options and the controls
// and ends with 0. Options record a game or play one back; a recording that cannot be read or
// written is reported before the window opens, and so is a pace it cannot use; both end with 2.
// Every other argument is ignored. The window opens as the user's settings file says, and
// every finished game is kept in the recordings of the best games when it makes their table
// (session.h); --scores prints that table, --replay-best N plays one of its games.

// SDL's own entry point where the system has one (SDL2main on Windows): main is renamed
// SDL_main there and gets the command line in UTF-8.
#include <SDL_main.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game/machine.h"
#include "game/program.h"
#include "game/recording.h"
#include "game/recording_file.h"
#include "game/state_json.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/support/number_option.h"
#include "hosts/user/session.h"
#include "runtime/file_service.h"

namespace {

constexpr const char* kControls =
    "Type the accelerator at the prompt (0 is the standard speed) and Enter, read the mission,\n"
    "press a key. The clock runs down from 1000; 10000 points win.\n"
    "\n"
    "Keys:\n"
    "  a / d             steer left / right\n"
    "  w                 stop\n"
    "  Enter             fire\n"
    "  Esc               give up\n"
    "  in play also: left / right arrow steer, down arrow stops, Space fires, and A, D, W\n"
    "                    (Shift or Caps Lock) count as a, d, w (extra-keys = no turns these off)\n"
    "  F9 / F10          volume a step (10 %) down / up\n"
    "  F11               sound off and on (the music goes on silently)\n"
    "  P, F1, Pause      pause; any key or a click resumes (the key is not typed)\n"
    "  Alt+Enter         fullscreen on and off\n"
    "  PrintScreen, F12  screenshot\n"
    "  Ctrl+C, Ctrl+Break, closing the window: end at once, also while paused\n"
    "\n"
    "The game also pauses when its window loses the focus or is minimised, and when the\n"
    "gamepad in use is unplugged; coming back to the window alone does not resume.\n"
    "\n"
    "Gamepad (any number; the first one that moves is used):\n"
    "  D-pad or left stick left / right   steer (a / d); letting go stops (w)\n"
    "  B                                  stop (w)\n"
    "  A                                  fire (Enter)\n"
    "  Back / Select                      give up (Esc)\n"
    "  Start                              pause; any button resumes\n"
    "  at the prompt: A or Start          standard speed (0 and Enter)\n"
    "  mission text and result: any button goes on (Enter)\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/brakmor/settings.conf (else ~/.config/brakmor/settings.conf)\n"
    "keeps the window's size, place and display, fullscreen, the volume, mute, the pace and the\n"
    "extra keys; an option given here counts for this run only. Best games: the ten best\n"
    "finished games with their recordings in $XDG_DATA_HOME/brakmor/games (else\n"
    "~/.local/share/brakmor/games).\n";

constexpr int kUsageError = 2;

// The end of a run that only prints (the help, the table): 0 if all of it got to the standard
// output, else said, and 2.
int Printed() {
    if (brakmor::FlushStandardOutput()) {
        std::fprintf(stderr, "brakmor: cannot write to the standard output\n");
        return 2;
    }
    return 0;
}

// --scores: the table, or why it cannot be read (not an empty table: the games are there).
int PrintScores(const brakmor::BestGamesFolder& bestGames) {
    bool unreadable = false;
    const brakmor::BestGamesTable table = bestGames.Load(&unreadable);
    if (unreadable) {
        return 2;
    }
    std::fputs(brakmor::ScoresText(table, bestGames.folder()).c_str(), stdout);
    return Printed();
}

// What the command line asks of this run.
struct WindowOptions {
    std::string recordPath;
    std::string replayPath;
    std::optional<uint32_t> seed;
    bool printState = false;
    std::optional<int64_t> ticksPerSecond;  // chosen for this run
    std::optional<int> volume;
    bool mute = false;
    bool printScores = false;
    std::optional<int> replayBest;
};

// Reads the command line into `options`. Returns the status to end with when the run ends here
// (the help printed, an option refused), else nothing.
std::optional<int> ReadOptions(int argc, char** argv, WindowOptions& options) {
    CLI::App app{"Brakmor: stop the invasion fleet from your submarine."};
    app.footer(kControls);
    app.allow_extras();
    auto* recordOption = app.add_option("--record", options.recordPath,
                                        "Write a recording of the game to FILE as it is played")
                             ->option_text("FILE");
    app.add_option(
           "--replay", options.replayPath,
           "Play the recording FILE back; until the result the keyboard gives only Esc (give "
           "up), Ctrl+C, Alt+Enter, pause and screenshot")
        ->option_text("FILE")
        ->excludes(recordOption);
    app.add_option("--seed", options.seed,
                   "Play the fleet of the random seed N (0 to 4294967295, the number a "
                   "recording's seed line holds) instead of one from the time of day")
        ->type_name("N")
        ->check(brakmor::WholeNumberOption<uint32_t>(0, UINT32_MAX))
        ->excludes("--replay");
    app.add_flag("--state", options.printState,
                 "At the end print the final game state as one line of JSON, to compare a game "
                 "with its replay");
    int64_t ticksPerSecond = brakmor::kGameTicksPerSecond;
    app.add_option("--ticks-per-second", ticksPerSecond,
                   "The game's pace, " + std::to_string(brakmor::kMinGameTicksPerSecond) + " to " +
                       std::to_string(brakmor::kMaxGameTicksPerSecond) +
                       " game ticks a second; twice the display's refresh rate (120 on a 60 Hz "
                       "screen) moves everything evenly, and the whole game, clock included, "
                       "runs faster or slower with it")
        ->capture_default_str()
        ->check(brakmor::WholeNumberOption(brakmor::kMinGameTicksPerSecond,
                                           brakmor::kMaxGameTicksPerSecond))
        ->type_name("N");
    app.add_option("--volume", options.volume,
                   "The speaker's volume for this run, 0 to 100 per cent")
        ->check(brakmor::WholeNumberOption(0, 100))
        ->type_name("N");
    app.add_flag("--mute", options.mute, "Start with the sound off (F11 turns it on)");
    auto* scoresOption = app.add_flag("--scores", options.printScores,
                                      "Print the table of the ten best games and end");
    app.add_option("--replay-best", options.replayBest,
                   "Play back the N-th game of the best games' table (1 is the best)")
        ->check(brakmor::WholeNumberOption(1, static_cast<int>(brakmor::kBestGamesKept)))
        ->type_name("N")
        ->excludes(scoresOption)
        ->excludes("--replay")
        ->excludes(recordOption);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        app.exit(help);
        return Printed();
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "brakmor: %s\nRun brakmor --help for the options.\n", error.what());
        return kUsageError;
    }
    if (app.count("--ticks-per-second") != 0) {
        options.ticksPerSecond = ticksPerSecond;
    }
    // The game itself takes no arguments, so one it does not know is passed over; said aloud,
    // a mistyped option is not taken for a game that ignored it.
    for (const std::string& extra : app.remaining()) {
        std::fprintf(stderr, "brakmor: ignoring '%s' (brakmor --help lists the options)\n",
                     extra.c_str());
    }
    return std::nullopt;
}

// The game in the open window: the user's changes saved as they come, the place among the
// best games on the result screen, an error report shown where no terminal shows it. Returns
// the status to end with.
int PlayInWindow(brakmor::SdlHost& host, brakmor::RunSession& session,
                 brakmor::SettingsStore& settingsStore, const brakmor::UserSettings& runSettings,
                 bool printState) {
    // What the user changes is saved at once; what an option chose for the run is not.
    const auto hostSettings = [&] {
        brakmor::UserSettings now = runSettings;
        host.SaveCurrent(now);
        return now;
    };
    settingsStore.Opened(hostSettings(), host.placedAsSaved());
    host.onSettingsChange = [&] { settingsStore.Save(hostSettings()); };
    // The machine is large and lives on the heap; it goes before the host it runs on.
    auto machine = std::make_unique<brakmor::Machine>(host);
    host.onGraphicsClosed = [&] {
        const int place = session.GameEnded(machine->game, brakmor::LocalDateNow());
        if (place != 0) {
            host.KeepResultNote(brakmor::PlaceNote(place));
        }
    };
    const int status = brakmor::RunBrakmor(*machine, session.options());
    host.onGraphicsClosed = nullptr;  // the machine goes with this function
    settingsStore.Save(hostSettings());
    host.onSettingsChange = nullptr;
    if (printState && (std::printf("%s\n", brakmor::GameStateJson(machine->game).c_str()) < 0 ||
                       brakmor::FlushStandardOutput())) {
        std::fprintf(stderr, "brakmor: cannot write the state to the standard output\n");
        session.OutputFailed();
    }
    const int ending = session.Finish(status);
    // An error report on standard output is lost on a desktop that started the game from its
    // menu: shown in the window too, unless a terminal shows it already.
    constexpr int kBreakStatus = 255;
    if (status != 0 && status != kBreakStatus && !host.reportWritten().empty() &&
        ::isatty(STDOUT_FILENO) == 0) {
        host.ShowReport("Brakmor ended with status " + std::to_string(status) + ":\n\n" +
                        host.reportWritten());
    }
    return ending;
}

}  // namespace

int main(int argc, char** argv) {
    WindowOptions options;
    if (const auto ended = ReadOptions(argc, argv, options)) {
        return *ended;
    }
    const brakmor::Environment environment = brakmor::ProcessEnvironment();
    brakmor::BestGamesFolder bestGames(brakmor::GamesFolderPath(environment));
    if ((options.printScores || options.replayBest) && !bestGames.available()) {
        std::fprintf(stderr, "brakmor: no home folder to keep the best games in\n");
        return 2;
    }
    if (options.printScores) {
        return PrintScores(bestGames);
    }
    brakmor::RunSession session("brakmor");
    if ((options.replayBest && !session.ReplayBest(bestGames, *options.replayBest)) ||
        (!options.replayPath.empty() &&
         !session.Replay(brakmor::PathFromUtf8(options.replayPath))) ||
        (!options.recordPath.empty() &&
         !session.Record(brakmor::PathFromUtf8(options.recordPath))) ||
        !session.KeepAmongBest(bestGames)) {
        return brakmor::kRunRefused;
    }
    session.SetSeed(options.seed);
    // The settings as the file has them; an option on the command line counts for this run.
    brakmor::SettingsStore settingsStore(brakmor::SettingsFilePath(environment));
    brakmor::UserSettings runSettings = settingsStore.saved();
    runSettings.volume = options.volume.value_or(runSettings.volume);
    runSettings.muted = runSettings.muted || options.mute;
    session.SetPace(options.ticksPerSecond, runSettings.ticksPerSecond);
    // Every path given has been read or made absolute by now.
    brakmor::EnterDataFolder();

    std::unique_ptr<brakmor::SdlHost> host;
    try {
        host = std::make_unique<brakmor::SdlHost>(runSettings);
    } catch (const brakmor::SdlHostError& error) {
        std::fprintf(stderr, "brakmor: %s\n%s", error.what(), brakmor::DisplayAdvice().c_str());
        return 1;
    }
    try {
        return PlayInWindow(*host, session, settingsStore, runSettings, options.printState);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brakmor: %s\n", error.what());
        return 1;
    }
}
